#pragma once

#include <QString>

// Text work of the SQL editor's Edit-menu conversions, kept apart from the
// widget: line sorting, a line list turned into quoted literals, the case of
// keywords and names, and compound-word styles (snake, Pascal, camel).

// Casing of one kind of word in ConvertKeywordIdentifierCaseText.
enum TFormatCaseOption
{
    coNoproc,
    coUpperCase,
    coLowerCase
};

enum TCompoundWordCase
{
    cwcLowerSnakeCase,
    cwcUpperSnakeCase,
    cwcPascalCase,
    cwcCamelCase
};

// The lines of a text split at CR LF, CR or LF, sorted ordinally with ASCII
// letters compared without case (descending: the ascending order reversed),
// each followed by sEol, the last one too. A final line break adds no empty
// line.
QString SortTextLines(const QString &sText, bool bDescending, const QString &sEol = QStringLiteral("\r\n"));

// The lines of a text as one comma-separated list of string literals: a line
// already written as '...' stays, any other non-empty line gets its single
// quotes doubled and is enclosed in single quotes, an empty line stays empty.
QString LinesToCommaLiteral(const QString &sText);

// Re-cases reserved words and other plain names of a SQL text; strings,
// quoted names, numbers, symbols, blanks and comments are copied unchanged.
// Case changes touch ASCII letters only.
QString ConvertKeywordIdentifierCaseText(
    const QString &sText, TFormatCaseOption KeywordCasing, TFormatCaseOption IdentifierCasing);

// One compound word in another style. Leading and trailing underscores stand
// unchanged around the result; the rest is read as snake style when it holds
// an underscore or has no lower-case letter, else as camel or Pascal style,
// whose words begin at the capitals A-Z.
QString ConvertCompoundWord(const QString &sText, TCompoundWordCase Casing);
// ConvertCompoundWord on every plain name of a SQL text that is no reserved
// word; everything else is copied unchanged.
QString ConvertCompoundWordText(const QString &sText, TCompoundWordCase Casing);
