#pragma once

#include "sql/SqlFormatter.h"

#include <QStringList>

#include <memory>

class TERDocument;
class TKqExConnection;
class TTableList;
struct TKqOption;

// What the query builder offers from a catalog, with no window: the tables,
// views and synonyms of a connection or of an ER document, named as a
// statement would write them, and the layout of the SQL it hands back.
namespace QueryBuilderCatalog {

enum TQueryBuilderObjectKind
{
    qbkTables,
    qbkViews,
    qbkSynonyms,
};

// The connection's tables and views (system tables left out) of its current
// schema, or of every schema.
std::unique_ptr<TTableList> CreateConnectionTableList(TKqExConnection &Connection, bool bCurrentSchemaOnly);
// Every entity of the document (views and subtypes included): its physical
// name split at the first full stop into schema and table, views flagged.
std::unique_ptr<TTableList> CreateDocumentTableList(const TERDocument &Document);

// The names of one kind, in list order, without the products' own catalog
// schemas and tables; pConnection none: the names of a document. No list:
// no names.
QStringList ObjectNames(const TTableList *pList, TKqExConnection *pConnection, TQueryBuilderObjectKind Kind);

// The formatter's settings for the SQL the builder hands back: the user's
// format options, with the identifier quotes of the connection (double
// quotes in document mode) and none of the layout switches that would move
// comments, semicolons or JOIN conditions.
TSqlFormatOptions FormatOptions(const TKqOption &Option, TKqExConnection *pConnection);

} // namespace QueryBuilderCatalog
