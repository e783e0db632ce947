/*
 * Builds catalog lists from the ER model, which it only reads. Column data starts in
 * ChosenAttributes, which picks the attribute set for both the column list and the name and
 * comment dictionaries; table lines and foreign keys each come from a walk over the document's
 * objects, sorted out by dynamic_cast. The data-type lists take a separate path: a connection is
 * mapped to a TRDBMSType by its vendor class and version, and that value selects a literal list,
 * which is then sorted. No state is kept between calls.
 */
#include "er/model/ERHelper.h"

#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL72.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <algorithm>
#include <optional>

namespace {

// The attributes the lists are made of.
QList<TERAttribute *> ChosenAttributes(const TEREntity &Entity, bool bOutputCommonColumn)
{
    // The copy holds plain pointers to the attributes, not clones, so the result is good only
    // while the attributes themselves live.
    const TERAttributeList &List = bOutputCommonColumn ? Entity.DDLAttributeList() : Entity.Attributes();
    return QList<TERAttribute *>(List.begin(), List.end());
}

// A referential action without its leading "ON DELETE" / "ON UPDATE".
QString RuleOf(const QString &sOption, QLatin1String prefix)
{
    // "ON DELETE CASCADE" loses the nine characters of the prefix and, trimmed, becomes "CASCADE";
    // a bare "ON DELETE" gives an empty rule. Text without the prefix comes back untouched, blanks
    // included.
    if (sOption.startsWith(prefix, Qt::CaseInsensitive))
        return sOption.mid(prefix.size()).trimmed();
    return sOption;
}

// Lines follow the order of the document's objects. The cast lets through entities and classes
// derived from them and drops the rest, such as relations.
QStringList TableLines(const TERDocument &Document, bool bComment)
{
    QStringList lines;
    for (const TERObject *Object : Document.Objects()) {
        if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
            lines.append(Entity->PName() + QLatin1Char('=') + (bComment ? Entity->Comment : Entity->LName()));
    }
    return lines;
}

// The one builder behind both column dictionaries; bComment decides whether the comment or the
// logical name is stored under the physical name.
std::unique_ptr<TCommentDictionary> ColumnDictionary(const TEREntity &Entity, bool bOutputCommonColumn, bool bComment)
{
    auto Dictionary = std::make_unique<TCommentDictionary>();
    for (const TERAttribute *Attribute : ChosenAttributes(Entity, bOutputCommonColumn))
        Dictionary->Put(Attribute->PName, bComment ? Attribute->Comment : Attribute->LName);
    return Dictionary;
}

QStringList Types(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *pszName : names)
        list.append(QString::fromLatin1(pszName));
    return list;
}

// The lists for SQL Server 2000 and 2005 differ only in how the character type is spelled, "CHAR"
// or "CHAR(1)", so the caller passes that entry in.
QStringList SQLServer2000Types(const char *pszChar)
{
    return Types({"BIGINT", "INT", "SMALLINT", "TINYINT", "BIT", "DECIMAL(10,0)", "NUMERIC(10,0)", "MONEY",
        "SMALLMONEY", "FLOAT", "REAL", "DATETIME", "SMALLDATETIME", pszChar, "TEXT", "VARCHAR(100)", "NCHAR(1)",
        "NTEXT", "NVARCHAR(100)", "BINARY", "VARBINARY", "IMAGE", "CURSOR", "TIMESTAMP", "SQL_VARIANT",
        "UNIQUEIDENTIFIER", "TABLE", "XML"});
}

} // namespace

// Works in two passes: the first adds the columns and finds the highest KeyIdx, the second gathers
// the key names by rising KeyIdx. With A at 1, B at 0 and C at -1, the key text is "B,A".
std::unique_ptr<TColumnList> TERHelper::CreateColumnList(const TEREntity &Entity, const TERDocument &Document,
    bool bOutputCommonColumn, bool bDecodeDomain, TRDBMSType rtRDBMSType)
{
    // Built only when decoding is asked for; otherwise rtRDBMSType is ignored and the stored type
    // text is passed on as it is.
    std::optional<TERDomainDecoder> Decoder;
    if (bDecodeDomain)
        Decoder.emplace(rtRDBMSType, true, true);
    auto List = std::make_unique<TColumnList>();
    const QList<TERAttribute *> attributes = ChosenAttributes(Entity, bOutputCommonColumn);
    // Starting at -1 keeps the key loop from running when no attribute has a KeyIdx of 0 or more,
    // which leaves the key text empty.
    int nMaxKey = -1;
    for (const TERAttribute *Attribute : attributes) {
        const QString sType = Decoder
            ? Decoder->DecodeType(&Document.DomainDictionary(), Attribute->DataType, Attribute->PName)
            : Attribute->DataType;
        List->AddColumnInfo(Attribute->PName, sType, ftUnknown, QString(), 0, 0, Attribute->NotNull,
            Attribute->DefaultValue, false, QString(), QString());
        nMaxKey = std::max(nMaxKey, Attribute->KeyIdx);
    }
    QStringList keys;
    // Gaps in the numbering add nothing, and attributes sharing a KeyIdx are all taken, in list
    // order.
    for (int nKey = 0; nKey <= nMaxKey; ++nKey) {
        for (const TERAttribute *Attribute : attributes) {
            if (Attribute->KeyIdx == nKey)
                keys.append(Attribute->PName);
        }
    }
    List->SetPrimaryKeys(keys.join(QLatin1Char(',')));
    return List;
}

std::unique_ptr<TCommentDictionary> TERHelper::CreateColumnLNameList(const TEREntity &Entity, bool bOutputCommonColumn)
{
    return ColumnDictionary(Entity, bOutputCommonColumn, false);
}

std::unique_ptr<TCommentDictionary> TERHelper::CreateColumnCommentList(const TEREntity &Entity, bool bOutputCommonColumn)
{
    return ColumnDictionary(Entity, bOutputCommonColumn, true);
}

QStringList TERHelper::CreateTableLNameList(const TERDocument &Document)
{
    return TableLines(Document, false);
}

QStringList TERHelper::CreateTableCommentList(const TERDocument &Document)
{
    return TableLines(Document, true);
}

std::unique_ptr<TIndexList> TERHelper::CreateIndexList(const TEREntity &Entity)
{
    auto List = std::make_unique<TIndexList>();
    for (int i = 0; i < Entity.IndexCount(); ++i) {
        const TERIndex *Index = Entity.GetIndex(i);
        // An entry such as "CODE DESC" is one descending column: split at
        // commas only, the sort word becoming the column's direction.
        TNamedList columns;
        // "CODE DESC, NAME" gives a descending CODE and an ascending NAME. The trim matters:
        // without it the blank after the comma would stay in the name.
        for (const QString &sRaw : ERColumnList::Split(Index->Attributes)) {
            const QString sEntry = sRaw.trimmed();
            // In "CODE DESC" the last blank is at 4, so the word is "DESC" and the name "CODE". A
            // last word that is neither ASC nor DESC belongs to the name, and the entry is kept
            // whole.
            const qsizetype nBlank = sEntry.lastIndexOf(u' ');
            const QString sWord = nBlank > 0 ? sEntry.mid(nBlank + 1) : QString();
            const bool bDesc = sWord.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            const bool bAsc = sWord.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0;
            const QString sName = bDesc || bAsc ? sEntry.left(nBlank).trimmed() : sEntry;
            columns.AddObject(sName, TIndexColumnProperties::Ordered(bDesc));
        }
        // Type 2 sets both flags, type 1 only the first of them, and other values neither.
        const std::shared_ptr<TIndexInfo> info
            = List->AddIndexInfo(Index->Name, columns, false, Index->Type == 1 || Index->Type == 2, Index->Type == 2);
        info->SetOption(Index->Option);
    }
    return List;
}

std::unique_ptr<TFKList> TERHelper::CreateFkList(const TERDocument &Document)
{
    auto List = std::make_unique<TFKList>();
    for (const TERObject *Object : Document.Objects()) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (!Relation)
            continue;
        // Side 1 of the relation is passed before side 2, and the rules go in without their "ON
        // DELETE" or "ON UPDATE" words.
        List->AddFkInfo(Relation->PName, QString(), Relation->EntityPName1(), Relation->Attributes1, QString(),
            Relation->EntityPName2(), Relation->Attributes2,
            RuleOf(Relation->FkOnDeleteOption, QLatin1String("ON DELETE")),
            RuleOf(Relation->FkOnUpdateOption, QLatin1String("ON UPDATE")));
    }
    return List;
}

// A value without a case here leaves the list empty.
QStringList TERHelper::CreateDataTypes(TRDBMSType RDBMSType)
{
    QStringList list;
    switch (RDBMSType) {
    case rtOracle:
        list = Types({"VARCHAR2(100)", "NVARCHAR2(100)", "CHAR(1)", "NCHAR(1)", "NUMBER(10,0)", "BINARY_FLOAT",
            "BINARY_DOUBLE", "DATE", "TIMESTAMP", "RAW", "LONG RAW", "BFILE", "BLOB", "LONG", "CLOB", "NCLOB",
            "XMLType"});
        break;
    case rtDB2:
        list = Types({"BIGINT", "BFILE", "BLOB", "CHAR(1)", "CLOB", "DATE", "DECIMAL(10,0)", "DOUBLE", "INTEGER",
            "LONG RAW", "LONG VARCHAR", "NCLOB", "RAW", "REAL", "SMALLINT", "TIME", "TIMESTAMP", "VARCHAR"});
        break;
    case rtSQLServer2000: list = SQLServer2000Types("CHAR"); break;
    case rtSQLServer2005: list = SQLServer2000Types("CHAR(1)"); break;
    case rtSQLServer2008:
    case rtSQLServer2016:
        list = Types({"BIGINT", "INT", "SMALLINT", "TINYINT", "BIT", "DECIMAL(10,0)", "NUMERIC(10,0)", "MONEY",
            "SMALLMONEY", "FLOAT", "REAL", "DATE", "TIME", "DATETIME", "DATETIME2", "DATETIMEOFFSET", "SMALLDATETIME",
            "CHAR(1)", "TEXT", "VARCHAR(100)", "NCHAR(1)", "NTEXT", "NVARCHAR(100)", "BINARY", "VARBINARY", "IMAGE",
            "CURSOR", "TIMESTAMP", "SQL_VARIANT", "UNIQUEIDENTIFIER", "TABLE", "XML", "HIERARCHYID", "GEOMETRY",
            "GEOGRAPHY"});
        break;
    case rtMySQL:
        list = Types({"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "BIGINT", "DECIMAL(10,0)", "FLOAT", "DOUBLE", "DATE",
            "DATETIME", "TIMESTAMP", "TIME", "YEAR", "CHAR(1)", "VARCHAR(100)", "BINARY", "VARBINARY", "TINYBLOB",
            "BLOB", "MEDIUMBLOB", "LONGBLOB", "TINYTEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT", "ENUM", "SET"});
        break;
    case rtPostgreSQL:
        // "bit varying" is the type; the word "varying" alone is none.
        list = Types({"smallint", "integer", "bigint", "decimal(10,0)", "numeric(10,0)", "real", "double precision",
            "serial", "bigserial", "money", "varchar(100)", "char(1)", "text", "bytea", "timestamp",
            "timestamp with time zone", "date", "time", "time with time zone", "interval", "boolean", "enum", "point",
            "line", "lseg", "box", "path", "polygon", "circle", "cidr", "inet", "macaddr", "bit", "bit varying",
            "tsvector", "uuid", "xml"});
        break;
    }
    // Sorting here means new types may be added anywhere in the literals above.
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return AnsiCompareText(a, b) < 0; });
    return list;
}

// Decides by the class of the vendor object, not by a product name. No vendor object, or one of
// another class, gives no type.
std::optional<TRDBMSType> TERHelper::TypeOfConnection(TKqExConnection &Connection)
{
    TDBVendorOp *Vendor = Connection.VendorOp();
    if (!Vendor)
        return std::nullopt;
    if (dynamic_cast<TDBVendorOp_Oracle *>(Vendor))
        return rtOracle;
    if (dynamic_cast<TDBVendorOp_DB2 *>(Vendor))
        return rtDB2;
    if (dynamic_cast<TDBVendorOp_SQLServer *>(Vendor)) {
        // Versions without a type of their own go to a neighbour: anything below 8 counts as 2000,
        // and 11 or later, say 13, as 2016.
        const int nMajor = Vendor->GetRDBMSMajorVersionNo(Connection);
        if (nMajor <= 8)
            return rtSQLServer2000;
        if (nMajor == 9)
            return rtSQLServer2005;
        if (nMajor == 10)
            return rtSQLServer2008;
        return rtSQLServer2016;
    }
    if (dynamic_cast<TDBVendorOp_MySQL *>(Vendor))
        return rtMySQL;
    if (dynamic_cast<TDBVendorOp_PostgreSQL *>(Vendor) || dynamic_cast<TDBVendorOp_PostgreSQL72 *>(Vendor))
        return rtPostgreSQL;
    return std::nullopt;
}

QStringList TERHelper::CreateDataTypes(TKqExConnection &Connection)
{
    const std::optional<TRDBMSType> Type = TypeOfConnection(Connection);
    return Type ? CreateDataTypes(*Type) : QStringList();
}
