#pragma once

#include "db/connection/InternalDBProviderType.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TKqExParameters;

// The metadata the native providers build their catalog lists from. A
// listing holds rows of one metadata kind ("tables", "columns",
// "constraints", "constraintcolumns", "indexes", "indexcolumns",
// "procedures", "procedureparameters") as text columns named as the catalog
// standard names them (TABLE_SCHEMA, TABLE_NAME, ...), narrowed by name=value
// restrictions on those columns.

// One listing, read row by row by column name. NULL reads as empty text.
class TNativeMetaData
{
public:
    explicit TNativeMetaData(const QStringList &ssColumns = {});

    void AddRow(const QStringList &Values);
    qsizetype RowCount() const { return static_cast<qsizetype>(m_lstRows.size()); }

    bool Eof() const { return m_nRow >= RowCount(); }
    void Next() { ++m_nRow; }
    bool HasColumn(const QString &sColumn) const { return m_Columns.contains(sColumn); }
    // The value in the current row; raises EVelqError naming the column when
    // the listing has none of that name.
    QString Value(const QString &sColumn) const;

private:
    QHash<QString, int> m_Columns;
    std::vector<QStringList> m_lstRows;
    qsizetype m_nRow = 0;
};

// Where the listings of one driver connection come from.
class INativeMetaDataSource
{
public:
    virtual ~INativeMetaDataSource() = default;
    // The listing of a kind, narrowed by the restrictions (name=value lines;
    // an empty value narrows nothing; a value in double quotes is the name
    // inside them). Names are matched exactly. Raises for a kind the product
    // cannot list.
    virtual TNativeMetaData CreateMetaData(const QString &sKind, const QStringList &ssRestrictions) = 0;
};

// Runs one catalog query of the driver connection with its parameters.
using TNativeQueryRunner = std::function<std::unique_ptr<TDataSet>(const QString &sSql, TKqExParameters *Params)>;

// The listings of a native product family, read from its own catalog through
// the runner. Raises "no catalog metadata for this product" for a family
// without them.
std::unique_ptr<INativeMetaDataSource> CreateNativeMetaDataSource(
    TInternalDBProviderType ProviderType, TNativeQueryRunner Runner);
