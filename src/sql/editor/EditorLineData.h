#pragma once

#include <QByteArray>
#include <QString>

// The whole-line clipboard entry of the editor: n (32-bit little-endian), the
// line as n bytes of UTF-16LE, eight zero bytes. It rides beside text/plain.
inline constexpr const char *kEditorLineDataMime = "application/x-velq-editorlinedata";

QByteArray EncodeEditorLineData(const QString &sText);
// Reads only as far as whole UTF-16 units the entry holds, whatever its
// length field claims.
QString DecodeEditorLineData(const QByteArray &data);
