/*
 * Packs a line of text into a length-prefixed byte array and reads it back, in little-endian order
 * on every machine.
 */
#include "sql/editor/EditorLineData.h"

#include <QtEndian>

QByteArray EncodeEditorLineData(const QString &sText)
{
    const quint32 n = quint32(sText.size() * 2);
    // Four length bytes plus eight closing zeros, which the fill supplies.
    QByteArray data(int(n) + 12, '\0');
    qToLittleEndian<quint32>(n, data.data());
    for (qsizetype i = 0; i < sText.size(); ++i)
        qToLittleEndian<quint16>(sText[i].unicode(), data.data() + 4 + 2 * i);
    return data;
}

QString DecodeEditorLineData(const QByteArray &data)
{
    if (data.size() < 4)
        return QString();
    const quint32 n = qFromLittleEndian<quint32>(data.constData());
    // A claimed 10 with 7 bytes present gives 6, three units.
    const qsizetype nBytes = qMin<qsizetype>(qsizetype(n), data.size() - 4) & ~qsizetype(1);
    QString s(nBytes / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 4 + 2 * i));
    return s;
}
