#pragma once

#include <QRegularExpression>
#include <QString>

// The name filter of a schema node. A text of at least two characters
// enclosed in "/" is a regular expression matched without regard to case;
// any other text is a substring looked for without regard to case; an
// empty text lets every name through.
class TSchemaFilter
{
public:
    // Raises EVelqError with the expression's error for an invalid one.
    explicit TSchemaFilter(const QString &sFilter);
    bool Match(const QString &sName) const;
    bool IsRegularExpression() const { return m_bRegex; }

private:
    bool m_bRegex = false;
    QString m_sUpper;
    QRegularExpression m_Regex;
};
