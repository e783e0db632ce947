#pragma once

#include "core/FieldType.h"
#include "db/connection/DBCommentMode.h"
#include "er/generate/EREstimateRelation.h"
#include "er/model/ERDomain.h"

#include <QString>
#include <QSizeF>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCommentDictionary;
class TERDocument;
class TKqExConnection;
class TTableList;

// What the catalog says of the chosen tables, read before anything is built
// so a failed or cancelled read builds nothing.
struct TERCatalogColumn
{
    QString Name;
    QString DataType;
    TFieldType NDataType = ftUnknown;
    int nSize = 0;
    bool NotNull = false;
    QString DefaultValue;
    QString LName;
    QString Comment;
};

struct TERCatalogIndex
{
    QString Name;
    bool PrimaryKey = false;
    bool Unique = false;
    bool UniqueConstraint = false;
    // Column names joined by ","; the model's column list, with " desc"
    // marks and expressions in parentheses.
    QString Columns;
    QString ColumnsWithProperties;
    QString Option;
};

struct TERCatalogTable
{
    QString SchemaName;
    QString ObjectName;
    bool View = false;
    bool MaterializedView = false;
    bool Synonym = false;
    QString LName;
    QString Comment;
    QString Source;
    QString PrimaryKey;
    std::vector<TERCatalogColumn> Columns;
    std::vector<TERCatalogIndex> Indexes;

    // schema "." object, or the object alone without a schema.
    QString PhysicalName() const;
    QStringList ColumnNames() const;
};

struct TERCatalogForeignKey
{
    QString PkSchemaName;
    QString PkTableName;
    QString PkColumns;
    QString FkSchemaName;
    QString FkTableName;
    QString FkColumns;
};

struct TERCatalogSnapshot
{
    // The diagram type of the connected product, when it is one of them.
    std::optional<TRDBMSType> RDBMSType;
    std::vector<TERCatalogTable> Tables;
    std::vector<TERCatalogForeignKey> ForeignKeys;
};

// A column's position in a primary key's list of names, -1 for none: the
// name itself, else a name in another letter case that no column of the
// table has exactly.
int ERKeyPosition(const QStringList &Keys, const QString &sColumn, const QStringList &Columns);

// A view's query from its catalog source: from the earlier of its first
// SELECT and WITH, so the CREATE head goes and common table expressions stay.
QString ERViewQuery(const QString &sSource);

// The data type written for a column whose type the product leaves unnamed
// (a type text beginning with "(").
QString FieldTypeToBuiltinDomain(TFieldType FieldType, int nSize);

// Which entries of the connection's table list are offered.
struct TERListupOptions
{
    bool bTable = true;
    bool bView = true;
    bool bSynonym = false;
    bool bPartition = false;
};

// The full names of the entries that pass the kind, schema and text filters,
// in list order. A filter between slashes is a case-insensitive regular
// expression over name, tab, logical name; an invalid one lists nothing.
QStringList ERListupTables(const TTableList &List, const QString &sSchema, const QString &sFilter,
    const TCommentDictionary *LNames, const TERListupOptions &Options);

// Reads the chosen tables through the connection's catalog calls, holding
// the connection's busy reservation for the whole read.
class TERCatalogReader
{
public:
    explicit TERCatalogReader(TKqExConnection &Connection);

    TDBCommentMode CommentMode = cmLNameAndComment;
    // Off: the connection's ER document is detached for the read, so names
    // and comments come from the database; it is back on every path.
    bool bUseERFile = true;
    // After each table: tables done, tables chosen.
    std::function<void(int nDone, int nTotal)> OnProgress;
    // Checked before each table; set from another thread to stop.
    const std::atomic<bool> *CancelFlag = nullptr;

    // Full names as the table list keys them; null when cancelled. Busy
    // connection and catalog errors other than foreign-key and index reads
    // are raised.
    std::optional<TERCatalogSnapshot> Read(const TTableList &List, const QStringList &FullNames);

    // Every table of a schema (views and materialized views with bViews),
    // read afresh: the connection's caches are emptied first. Every catalog
    // error is raised, those of foreign keys and indexes included. A
    // materialized view is read both as a view and as a table. Null when
    // cancelled.
    std::optional<TERCatalogSnapshot> ReadSchema(const QString &sSchema, bool bViews);

private:
    void ReadViewSource(TERCatalogTable &Table, const QString &sFullName);
    // Key, columns with their names and comments, indexes. bStrict: no
    // fallback to the plain column list and index errors raised.
    void ReadTable(TERCatalogTable &Table, const QString &sFullName, bool bStrict);
    void CacheSchemaColumns(const TERCatalogSnapshot &Snapshot);

    TKqExConnection &m_Connection;
};

class TEREntity;

// Places the boxes of new entities on the document's current page, in rows.
// Where the program can measure text (it runs with a display), each box is
// placed by the size it is drawn at: a box goes after the previous one with
// a gap, a row that would pass the right bound (the first page's width less
// 100) starts below the highest box of the row before, so that no box
// overlaps another; a diagram that passes the bottom bound starts at the top
// again. Without measuring, boxes stand 300 apart and rows 400.
// A new diagram starts at (50, 50); ERAfterLastRow starts below every object
// already on the page (where nothing can be measured, at (50, 50) with both
// bounds at 1900).
class TERBoxGrid
{
public:
    enum TStart
    {
        bsNewDiagram,
        bsAfterLastRow
    };

    explicit TERBoxGrid(TERDocument &Document, TStart Start = bsNewDiagram);
    ~TERBoxGrid();
    TERBoxGrid(const TERBoxGrid &) = delete;
    TERBoxGrid &operator=(const TERBoxGrid &) = delete;

    // The entity belongs to the document (added or about to be); its
    // attributes decide its size.
    void Place(TEREntity &Entity);

private:
    class TMeasure;
    // The size of the entity's box at (nX, nY), in logical units.
    QSizeF MeasuredSize(TEREntity &Entity, int nX, int nY) const;

    TERDocument &m_Document;
    std::unique_ptr<TMeasure> m_Measure;
    int m_nRight = 0;
    int m_nBottom = 0;
    int m_nTop = 50;
    int m_nX = 50;
    int m_nY = 50;
    int m_nRowHeight = 0;
};

struct TERReverseOptions
{
    // Keep the schema in entity names.
    bool bUseSchema = false;
    bool bRelationFromFk = true;
    TColor RelationFromFkColor = 0;
    bool bEstimateRelation = false;
    TColor EstimateRelationColor = 0;
};

// Builds entities, views, indexes and relationships of a snapshot into a
// document, laid out on a grid within the first page.
class TERReverse
{
public:
    TERReverseOptions Options;
    void SetRandomSource(TERRandomSource Random) {m_Random = std::move(Random);}

    void Build(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const;

private:
    TERRandomSource m_Random = DefaultERRandomSource();
};
