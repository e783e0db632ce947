/*
 * Gives the tests a function that turns the type words of a CSV analysis into column types of the
 * MySQL or PostgreSQL family. The first character decides the path: a star raises an error, a word
 * without a mark passes through, and an @ word is looked up in the family's map. Errors name both
 * the word and the column.
 */
#pragma once

#include "core/VelqError.h"
#include "transfer/CsvCreateTable.h"

#include <QMap>
#include <QRegularExpression>

namespace velqtest {

// The type words of the analysis as the MySQL and PostgreSQL families write
// them, as the ER domain decoder does.
inline TCsvTypeDecoder TestDecoder(bool bPostgreSQL)
{
    // The flag is captured by value, so the decoder can be kept after this call returns.
    return [bPostgreSQL](const QString &sType, const QString &sColumn) -> QString {
        if (sType.startsWith(u'*'))
            throw EVelqError(QStringLiteral("ユーザー定義ドメイン [%1] が見つかりません。: %2").arg(sType.mid(1), sColumn));
        if (!sType.startsWith(u'@'))
            return sType;
        // Group 1 is the upper-case word, group 2 an optional part in parentheses. A lower-case
        // word doesn't match and raises the error below.
        static const QRegularExpression word(QStringLiteral("^@([A-Z]+)(\\(.*\\))?$"));
        const QRegularExpressionMatch match = word.match(sType);
        const QMap<QString, QString> mysql { { QStringLiteral("INT"), QStringLiteral("INT") },
            { QStringLiteral("DECIMAL"), QStringLiteral("DECIMAL") }, { QStringLiteral("DOUBLE"), QStringLiteral("DOUBLE") },
            { QStringLiteral("DATETIME"), QStringLiteral("DATETIME") }, { QStringLiteral("DATE"), QStringLiteral("DATE") },
            { QStringLiteral("TIME"), QStringLiteral("TIME") }, { QStringLiteral("BOOLEAN"), QStringLiteral("BOOLEAN") },
            { QStringLiteral("VARCHAR"), QStringLiteral("VARCHAR") } };
        const QMap<QString, QString> postgres { { QStringLiteral("INT"), QStringLiteral("integer") },
            { QStringLiteral("DECIMAL"), QStringLiteral("numeric") },
            { QStringLiteral("DOUBLE"), QStringLiteral("double precision") },
            { QStringLiteral("DATETIME"), QStringLiteral("timestamp") }, { QStringLiteral("DATE"), QStringLiteral("date") },
            { QStringLiteral("TIME"), QStringLiteral("time") }, { QStringLiteral("BOOLEAN"), QStringLiteral("BOOLEAN") },
            { QStringLiteral("VARCHAR"), QStringLiteral("character varying") } };
        const QMap<QString, QString> &types = bPostgreSQL ? postgres : mysql;
        if (!match.hasMatch() || !types.contains(match.captured(1)))
            throw EVelqError(QStringLiteral("デフォルトドメイン [%1] が見つかりません。: %2").arg(sType.mid(1), sColumn));
        // @DECIMAL(10,2) becomes numeric(10,2) for PostgreSQL; @INT has no second group and
        // becomes plain integer.
        return types.value(match.captured(1)) + match.captured(2);
    };
}

} // namespace velqtest
