#pragma once

#include "er/model/ERDomain.h"

#include <QStringList>

#include <memory>
#include <optional>

class TColumnList;
class TCommentDictionary;
class TERDocument;
class TEREntity;
class TFKList;
class TIndexList;
class TKqExConnection;

// Turns entities and diagrams into the catalog lists of the connection
// layer, so that tools written for live databases serve ER documents too,
// and gives the data-type pick lists of each database type. Every list
// returned belongs to the caller.
class TERHelper
{
public:
    TERHelper() = delete;

    // bOutputCommonColumn: the DDL columns (enabled, then common ones);
    // otherwise every own attribute. With bDecodeDomain the types are
    // decoded for rtRDBMSType; an undefined domain raises the decoder's error.
    static std::unique_ptr<TColumnList> CreateColumnList(const TEREntity &Entity, const TERDocument &Document,
        bool bOutputCommonColumn, bool bDecodeDomain, TRDBMSType rtRDBMSType);
    // Physical name -> logical name, and physical name -> comment.
    static std::unique_ptr<TCommentDictionary> CreateColumnLNameList(const TEREntity &Entity, bool bOutputCommonColumn);
    static std::unique_ptr<TCommentDictionary> CreateColumnCommentList(const TEREntity &Entity, bool bOutputCommonColumn);
    // "PName=LName" and "PName=Comment" of every entity, view and subtype.
    static QStringList CreateTableLNameList(const TERDocument &Document);
    static QStringList CreateTableCommentList(const TERDocument &Document);
    static std::unique_ptr<TIndexList> CreateIndexList(const TEREntity &Entity);
    static std::unique_ptr<TFKList> CreateFkList(const TERDocument &Document);
    // The types of a database type, sorted without regard to case.
    static QStringList CreateDataTypes(TRDBMSType RDBMSType);
    // The list for the connected product; empty for products with none.
    static QStringList CreateDataTypes(TKqExConnection &Connection);
    // The diagram's database type of the connected product, if it has one.
    static std::optional<TRDBMSType> TypeOfConnection(TKqExConnection &Connection);
};
