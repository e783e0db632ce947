/*
 * Keeps an upper-case, sorted list of SQL words and finds a word in it by binary search. Every
 * change of the contents ends in Assign, which brings the words into the case and order the search
 * relies on: the constructor and the reset feed it the built-in table, loading feeds it the lines
 * of a file. IndexOf compares through CompareFolded, whose order has to agree with the sort in
 * Assign. The shared instance is created inside its accessor and handed out by reference, so a
 * change made through it is seen by all its users.
 */
#include "sql/ReservedWordList.h"

#include "sql/SqlScanner.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

const QStringList &TReservedWordList::BuiltInWords()
{
    // Built once, on the first call, and returned by reference afterwards. A new word may stand
    // anywhere in the table, because Assign sorts and folds a copy before look-ups see it; only
    // direct readers of this list depend on its order.
    static const QStringList words { "ABSOLUTE", "ACTION", "ADD", "ADMIN", "AFTER", "AGGREGATE", "ALIAS", "ALL",
        "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "ARRAY", "AS", "ASC", "ASSERTION", "AT", "AUTHORIZATION", "BEFORE",
        "BEGIN", "BETWEEN", "BINARY", "BIT", "BLOB", "BOOLEAN", "BOTH", "BREADTH", "BY", "CALL", "CASCADE", "CASCADED",
        "CASE", "CAST", "CATALOG", "CHAR", "CHARACTER", "CHECK", "CLASS", "CLOB", "CLOSE", "COLLATE", "COLLATION",
        "COLUMN", "COMMENT", "COMMIT", "COMPLETION", "CONCURRENTLY", "CONNECT", "CONNECTION", "CONSTRAINT",
        "CONSTRAINTS", "CONSTRUCTOR", "CONTINUE", "CORRESPONDING", "CREATE", "CROSS", "CUBE", "CURRENT", "CURRENT_DATE",
        "CURRENT_PATH", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "CYCLE", "DATA",
        "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE",
        "DEPTH", "DEREF", "DESC", "DESCRIBE", "DESCRIPTOR", "DESTROY", "DESTRUCTOR", "DETERMINISTIC", "DIAGNOSTICS",
        "DICTIONARY", "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "DYNAMIC", "DYNAMIC_FUNCTION_CODE", "EACH",
        "ELSE", "END", "END-EXEC", "EQUALS", "ESCAPE", "EVERY", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS",
        "EXTERNAL", "FALSE", "FETCH", "FIRST", "FLOAT", "FOLLOWING", "FOR", "FOREIGN", "FOUND", "FREE", "FROM", "FULL",
        "FUNCTION", "GENERAL", "GET", "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "GROUPING", "HAVING", "HOST", "HOUR",
        "IDENTITY", "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDICATOR", "INITIALIZE", "INITIALLY", "INNER",
        "INOUT", "INPUT", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "ITERATE",
        "JOIN", "KEY", "LANGUAGE", "LARGE", "LAST", "LATERAL", "LEADING", "LEFT", "LESS", "LEVEL", "LIKE", "LIMIT",
        "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "LOCATOR", "MAP", "MATCH", "MATCHED", "MATERIALIZED", "MERGE", "MINUS",
        "MINUTE", "MODIFIES", "MODIFY", "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NCLOB", "NEW",
        "NEXT", "NO", "NONE", "NOT", "NULL", "NULLS", "NUMERIC", "OBJECT", "OF", "OFF", "OFFSET", "OLD", "ON", "ONLY",
        "OPEN", "OPERATION", "OPTION", "OR", "ORDER", "ORDINALITY", "OUT", "OUTER", "OUTPUT", "OVER", "PAD",
        "PARAMETER", "PARAMETERS", "PARTIAL", "PARTITION", "PATH", "POSTFIX", "PRECEDING", "PRECISION", "PREFIX",
        "PREORDER", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "RANGE", "READ",
        "READS", "REAL", "RECURSIVE", "REF", "REFERENCES", "REFERENCING", "RELATIVE", "REPLACE", "RESPECT", "RESTRICT",
        "RESULT", "RETURN", "RETURNED_LENGTH", "RETURNING", "RETURNS", "REVOKE", "RIGHT", "ROLE", "ROLLBACK", "ROLLUP",
        "ROUTINE", "ROW", "ROWS", "SAVEPOINT", "SCHEMA", "SCOPE", "SCROLL", "SEARCH", "SECOND", "SECTION", "SELECT",
        "SEQUENCE", "SESSION", "SESSION_USER", "SET", "SETS", "SIMILAR", "SIZE", "SMALLINT", "SOME", "SPACE",
        "SPECIFIC", "SPECIFICTYPE", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "START", "STATE", "STATEMENT",
        "STATIC", "STRUCTURE", "SYSTEM_USER", "TABLE", "TEMPORARY", "TERMINATE", "THAN", "THEN", "TIME", "TIMESTAMP",
        "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TRAILING", "TRANSACTION", "TRANSLATION", "TREAT", "TRIGGER", "TRUE",
        "TRUNCATE", "UNBOUNDED", "UNDER", "UNION", "UNIQUE", "UNKNOWN", "UNNEST", "UPDATE", "USAGE", "USER", "USING",
        "VALUE", "VALUES", "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WHILE", "WINDOW",
        "WITH", "WITHOUT", "WORK", "WRITE", "YEAR", "ZONE" };
    return words;
}

TReservedWordList::TReservedWordList()
{
    // Goes through Assign so that the list is sorted from the start; the binary search could miss
    // words in an unsorted one.
    ResetToBuiltIn();
}

// Orders an upper-case entry against a word folded on the fly, so that
// look-ups (one per token while formatting or colouring) allocate nothing.
static int CompareFolded(QStringView entry, QStringView word)
{
    // The common length bounds the loop, so neither view is read past its end.
    const qsizetype n = std::min(entry.size(), word.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Only the searched word is folded. The entry has to be upper-case already, or a
        // lower-case letter in it could never match.
        const char16_t c = AsciiUpperChar(word[i].unicode());
        // Code units are compared as plain numbers, the same order QString's less-than gives the
        // sort in Assign. A locale-aware comparison here would break the binary search.
        if (entry[i].unicode() != c)
            return entry[i].unicode() < c ? -1 : 1;
    }
    // When one is a prefix of the other, the shorter sorts first: the entry "ROW" and the word
    // "rows" agree over three units, then 3 < 4 gives -1.
    return entry.size() == word.size() ? 0 : (entry.size() < word.size() ? -1 : 1);
}

int TReservedWordList::IndexOf(QStringView sWord) const
{
    // The search stops at the first entry not below the word, which may be a larger neighbour or
    // the end of the list, so the next line tests for both. With the built-in words "rowz" stops
    // at "SAVEPOINT" and gives -1. An empty word gives -1 too, as no entry is empty.
    const auto it = std::lower_bound(m_ssWords.cbegin(), m_ssWords.cend(), sWord,
        [](const QString &entry, QStringView word) { return CompareFolded(entry, word) < 0; });
    return (it != m_ssWords.cend() && CompareFolded(*it, sWord) == 0) ? int(it - m_ssWords.cbegin()) : -1;
}

void TReservedWordList::Assign(const QStringList &ssWords)
{
    // Collected aside and moved in at the end, so the argument may even be the list's own Words().
    QStringList words;
    words.reserve(ssWords.size());
    for (const QString &w : ssWords) {
        // Trimming and folding have to precede the sort and the removal of repeats: " select" and
        // "SELECT" become equal here and one of them is dropped below.
        const QString word = AsciiUpperCase(w.trimmed());
        if (!word.isEmpty())
            words.append(word);
    }
    // std::unique drops only adjacent repeats, so the sort has to come first.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    m_ssWords = std::move(words);
}

void TReservedWordList::ResetToBuiltIn()
{
    Assign(BuiltInWords());
}

bool TReservedWordList::LoadFromFile(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    QStringList words;
    QString line;
    while (in.readLineInto(&line))
        words.append(line);
    // The loop above also ends when reading fails, not just at the end of the data, so both the
    // stream and the file are asked before the words are accepted.
    if (in.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        return false;
    // Reached only after a complete read, which is what keeps the former words on failure. An
    // empty file does get here and leaves an empty list.
    Assign(words);
    return true;
}

TReservedWordList &GetReservedWords()
{
    static TReservedWordList list;
    return list;
}
