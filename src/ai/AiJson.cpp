/*
 * Looks up values in parsed JSON by a dotted path. Find does the walking; Get, Text and Int differ
 * only in what they make of a missing or wrongly typed value: an exception, an empty text or 0.
 */
#include "ai/AiJson.h"

#include "ai/AiAssistant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace AiJson
{
QJsonObject ParseObject(const QByteArray &Body)
{
    // A body that fails to parse gives a null document, so it ends as an empty object just like an
    // array does.
    const QJsonDocument doc = QJsonDocument::fromJson(Body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

std::optional<QJsonValue> Find(const QJsonValue &Root, const QString &sPath)
{
    // Splits a step into a name and its indexes: "choices[0]" gives "choices" and "[0]". A
    // malformed step such as "a[x]" does not match and ends the search.
    static const QRegularExpression step(QStringLiteral("^([^\\[]*)((?:\\[\\d+\\])*)$"));
    static const QRegularExpression index(QStringLiteral("\\[(\\d+)\\]"));
    QJsonValue value = Root;
    for (const QString &sStep : sPath.split(QLatin1Char('.'))) {
        const QRegularExpressionMatch m = step.match(sStep);
        if (!m.hasMatch())
            return std::nullopt;
        const QString sName = m.captured(1);
        // A step may consist of indexes alone, as in "[0].id" on an array root; the value then
        // stays where it is.
        if (!sName.isEmpty()) {
            if (!value.isObject() || !value.toObject().contains(sName))
                return std::nullopt;
            value = value.toObject().value(sName);
        }
        auto it = index.globalMatch(m.captured(2));
        while (it.hasNext()) {
            const int n = it.next().captured(1).toInt();
            if (!value.isArray() || n >= value.toArray().size())
                return std::nullopt;
            value = value.toArray().at(n);
        }
    }
    return value;
}

QJsonValue Get(const QJsonValue &Root, const QString &sPath)
{
    const std::optional<QJsonValue> value = Find(Root, sPath);
    if (!value)
        throw EAiError(QStringLiteral("Value not found: %1").arg(sPath));
    return *value;
}

QString Text(const QJsonValue &Root, const QString &sPath)
{
    const std::optional<QJsonValue> value = Find(Root, sPath);
    // Missing, null and non-text values all look the same to the caller; use Find or Get where
    // that matters.
    return value && value->isString() ? value->toString() : QString();
}

qint32 Int(const QJsonValue &Root, const QString &sPath)
{
    const std::optional<QJsonValue> value = Find(Root, sPath);
    return value && value->isDouble() ? qint32(value->toDouble()) : 0;
}
} // namespace AiJson
