#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One value of a web-database answer. Objects keep their members in the
// order of the text: the fields of a form and the options of a choice field
// are converted in that order (Qt's JSON object sorts its keys).
class TKintoneJson
{
public:
    enum TKind
    {
        jkNull,
        jkBool,
        jkNumber,
        jkString,
        jkArray,
        jkObject
    };
    using TMember = std::pair<QString, TKintoneJson>;

    // Deepest nesting of arrays and objects accepted.
    static constexpr int kMaxDepth = 200;

    // The value of a whole text; none when the text is no JSON value.
    static std::optional<TKintoneJson> Parse(const QByteArray &Text);

    TKind Kind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == jkNull; }
    bool IsString() const { return m_Kind == jkString; }
    bool IsArray() const { return m_Kind == jkArray; }
    bool IsObject() const { return m_Kind == jkObject; }

    // A string's text, a number as written, "true"/"false"; empty for null,
    // arrays and objects.
    QString Text() const;
    // True for true and for the text "true".
    bool IsTrue() const;

    // The member of an object, or none (also when this is no object).
    const TKintoneJson *Find(const QString &sKey) const;
    // The member at a dotted path ("referenceTable.relatedApp.app"), or none.
    const TKintoneJson *FindPath(const QString &sPath) const;
    const std::vector<TMember> &Members() const { return m_Members; }
    const std::vector<TKintoneJson> &Items() const { return m_Items; }

private:
    friend class TKintoneJsonParser;

    TKind m_Kind = jkNull;
    QString m_sText;
    std::vector<TMember> m_Members;
    std::vector<TKintoneJson> m_Items;
};
