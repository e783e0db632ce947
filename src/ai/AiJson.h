#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reads values of a provider's JSON answer by dotted paths with array
// indexes ("choices[0].delta.content").
namespace AiJson
{
// The object a body holds; an empty object for anything else.
QJsonObject ParseObject(const QByteArray &Body);
// The value at the path, or nothing when a step is missing (null counts as
// present).
std::optional<QJsonValue> Find(const QJsonValue &Root, const QString &sPath);
// The value at the path; raises EAiError naming the path when it is missing.
QJsonValue Get(const QJsonValue &Root, const QString &sPath);
// Text at the path; empty when missing or not text.
QString Text(const QJsonValue &Root, const QString &sPath);
// A token count: 0 when missing or not a number.
qint32 Int(const QJsonValue &Root, const QString &sPath);
} // namespace AiJson
