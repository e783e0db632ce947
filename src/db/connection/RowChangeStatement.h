#pragma once

#include "core/FieldType.h"
#include "core/RowWriter.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The statement that writes one row change of a result of one table: UPDATE
// of the changed columns, INSERT of the columns given a value, DELETE. The
// row is found by its key columns (every column that is no large object when
// ssKeys is empty), NULL keys by IS NULL. Quote gives a column name as the
// statement writes it; Marker binds a value and gives its marker text.
// Returns an empty text for an update that changes nothing; raises when the
// row cannot be identified.
QString RowChangeStatement(TRowChange &Change, const QString &sTableName, const QStringList &ssKeys,
    const std::function<QString(const QString &sName)> &Quote,
    const std::function<QString(const QVariant &Value, TFieldType nType)> &Marker);
