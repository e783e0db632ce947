/*
 * Builds the DELETE, INSERT or UPDATE text for one changed row. Values go through Marker, which
 * binds them as it is called, so the calls must follow the order of the markers in the text. For
 * an update the SET values are therefore collected first and where() runs last.
 */
#include "db/connection/RowChangeStatement.h"

#include "core/DataSet.h"
#include "core/VelqError.h"

QString RowChangeStatement(TRowChange &Change, const QString &sTableName, const QStringList &ssKeys,
    const std::function<QString(const QString &sName)> &Quote,
    const std::function<QString(const QVariant &Value, TFieldType nType)> &Marker)
{
    const TDataSet &dataSet = Change.DataSet();
    const auto where = [&] {
        QStringList conditions;
        for (int i = 0; i < Change.FieldCount(); ++i) {
            const TField *field = dataSet.Fields(i);
            const bool bKey = ssKeys.isEmpty() ? !IsBlobFieldType(field->DataType())
                                               : ssKeys.contains(field->FieldName(), Qt::CaseInsensitive);
            if (!bKey)
                continue;
            const QVariant old = Change.OldValue(i);
            const QString sName = Quote(field->FieldName());
            // "= NULL" matches no row in SQL. A null value is tested by IS NULL instead and binds
            // nothing, since Marker is not called.
            conditions << (old.isNull() ? sName + QLatin1String(" IS NULL")
                                        : sName + QLatin1String(" = ") + Marker(old, field->DataType()));
        }
        // Without a condition the statement could not be limited to the one row.
        if (conditions.isEmpty())
            throw EVelqError(QStringLiteral("the row of %1 cannot be identified").arg(sTableName));
        return conditions.join(QLatin1String(" AND "));
    };

    if (Change.Kind() == ukDelete)
        return QLatin1String("DELETE FROM ") + sTableName + QLatin1String(" WHERE ") + where();
    QStringList names;
    QStringList markers;
    for (int i = 0; i < Change.FieldCount(); ++i) {
        if (!Change.IsChanged(i))
            continue;
        const TField *field = dataSet.Fields(i);
        names << Quote(field->FieldName());
        markers << Marker(Change.NewValue(i), field->DataType());
    }
    if (Change.Kind() == ukInsert) {
        // An insert with no value given still makes a row, by DEFAULT VALUES.
        return QLatin1String("INSERT INTO ") + sTableName
            + (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                               : QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1String(") VALUES (")
                        + markers.join(QLatin1String(", ")) + u')');
    }
    // Returns before where() runs, so nothing is bound for an unchanged row.
    if (names.isEmpty())
        return QString();
    QStringList sets;
    for (qsizetype i = 0; i < names.size(); ++i)
        sets << names.at(i) + QLatin1String(" = ") + markers.at(i);
    return QLatin1String("UPDATE ") + sTableName + QLatin1String(" SET ") + sets.join(QLatin1String(", "))
        + QLatin1String(" WHERE ") + where();
}
