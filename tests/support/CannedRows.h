#pragma once

#include "support/FakeVendorConnection.h"

#include <QVariantList>

#include <initializer_list>

// A result whose columns are all text; a null QVariant in a row is NULL.
inline TCannedResult TextRows(std::initializer_list<const char *> Columns, std::initializer_list<QVariantList> Rows)
{
    TCannedResult result;
    for (const char *sColumn : Columns)
        result.Column(QString::fromUtf8(sColumn));
    for (const QVariantList &row : Rows)
        result.Row(row);
    return result;
}

inline TCannedResult OneValue(const QString &sValue)
{
    return TextRows({ "v" }, { { sValue } });
}
