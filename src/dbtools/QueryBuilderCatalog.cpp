/*
 * Lists the tables, views or synonyms of a connection or an ER document by name and prepares the
 * SQL layout that goes with them. One of the two creators makes the table list; ObjectNames then
 * passes each entry through the kind test, the skip test and the naming step. The connection
 * pointer picks the mode: null means document names, to which no product rule applies.
 * FormatOptions stands apart from the lists but reads the same pointer for its quotes. Nothing is
 * kept between calls.
 */
#include "dbtools/QueryBuilderCatalog.h"

#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "editor/SqlQueryFormat.h"
#include "er/model/ERDocument.h"
#include "er/model/ERView.h"
#include "settings/KqOption.h"

namespace QueryBuilderCatalog {

namespace {

// False for a null connection or one without a vendor object, so callers can pass document mode's
// null straight in.
bool IsFamily(TKqExConnection *pConnection, TDBVendorFamily Family)
{
    return pConnection && pConnection->VendorOp() && pConnection->VendorOp()->VendorFamily() == Family;
}

// The server's own objects, which a query never needs. Names compare case
// sensitively, as the catalog spells them.
bool IsSkipped(const TTableInfo &Info, TKqExConnection *pConnection, TQueryBuilderObjectKind Kind)
{
    static const QStringList kOracleSchemas { QStringLiteral("SYS"), QStringLiteral("SYSTEM"),
        QStringLiteral("CTXSYS"), QStringLiteral("MDSYS"), QStringLiteral("TSMSYS") };
    static const QStringList kDboTables { QStringLiteral("MSreplication_options"), QStringLiteral("spt_fallback_db"),
        QStringLiteral("spt_fallback_dev"), QStringLiteral("spt_fallback_usg"), QStringLiteral("spt_monitor"),
        QStringLiteral("sysmatrixageforget") };
    if (IsFamily(pConnection, dvfOracle) && kOracleSchemas.contains(Info.SchemaName))
        return true;
    // This rule goes by the schema name alone, without a family test, so it holds for document
    // entities as well.
    if (Info.SchemaName != QLatin1String("dbo"))
        return false;
    if (Kind == qbkTables)
        return kDboTables.contains(Info.TableName);
    return Info.TableName == QLatin1String("spt_values");
}

// The synonym flag wins over the view flag: an entry with both is listed as a synonym only, so no
// entry appears under two kinds.
bool IsOfKind(const TTableInfo &Info, TQueryBuilderObjectKind Kind)
{
    switch (Kind) {
    case qbkTables:
        return !Info.IsView() && !Info.IsSynonym();
    case qbkViews:
        return Info.IsView() && !Info.IsSynonym();
    case qbkSynonyms:
        return Info.IsSynonym();
    }
    return false;
}

// The tests run from the special cases to the general one, so their order matters. Schema HR and
// table EMP give HR.EMP for a synonym, "HR"."EMP" in document mode, and otherwise the connection's
// own spelling.
QString NameOf(const TTableInfo &Info, TKqExConnection *pConnection, TQueryBuilderObjectKind Kind)
{
    // Without a schema the name goes out bare, with no quotes, in either mode.
    if (Info.SchemaName.isEmpty())
        return Info.TableName;
    if (Kind == qbkSynonyms)
        return Info.SchemaName + u'.' + Info.TableName;
    if (!pConnection)
        return u'"' + Info.SchemaName + QStringLiteral("\".\"") + Info.TableName + u'"';
    // The server's one-row table reads only with the name quoted this way.
    if (IsFamily(pConnection, dvfMySQL) && Info.SchemaName + u'.' + Info.TableName == QLatin1String("mysql.dual"))
        return QStringLiteral("mysql.`dual`");
    return pConnection->SafedFullObjectName(Info.SchemaName, Info.TableName);
}

} // namespace

std::unique_ptr<TTableList> CreateConnectionTableList(TKqExConnection &Connection, bool bCurrentSchemaOnly)
{
    // The empty string stands for every schema.
    const QString sSchema = bCurrentSchemaOnly ? Connection.GetCurrentSchema() : QString();
    return Connection.CreateTableList(sSchema, false, true);
}

std::unique_ptr<TTableList> CreateDocumentTableList(const TERDocument &Document)
{
    auto list = std::make_unique<TTableList>();
    for (int i = 0; i < Document.Count(); ++i) {
        // Objects of the document that are not entities fail the cast and are passed over.
        const auto *pEntity = dynamic_cast<const TEREntity *>(Document.GetObj(i));
        if (!pEntity)
            continue;
        const QString &sName = pEntity->PName();
        // Only the first full stop splits: "HR.EMP.X" becomes schema HR and table EMP.X, while
        // "EMP" has no stop (-1) and gets an empty schema.
        const qsizetype nDot = sName.indexOf(u'.');
        const QString sSchema = nDot < 0 ? QString() : sName.left(nDot);
        const QString sTable = nDot < 0 ? sName : sName.mid(nDot + 1);
        list->AddTableInfo(sName, sSchema, sTable, dynamic_cast<const TERView *>(pEntity) != nullptr, false, false,
            false, true);
    }
    return list;
}

QStringList ObjectNames(const TTableList *pList, TKqExConnection *pConnection, TQueryBuilderObjectKind Kind)
{
    QStringList ssNames;
    if (!pList)
        return ssNames;
    for (qsizetype i = 0; i < pList->Count(); ++i) {
        const std::shared_ptr<TTableInfo> pInfo = pList->GetTableInfo(i);
        // The null test must come first, since the other two dereference the entry.
        if (pInfo && IsOfKind(*pInfo, Kind) && !IsSkipped(*pInfo, pConnection, Kind))
            ssNames << NameOf(*pInfo, pConnection, Kind);
    }
    return ssNames;
}

TSqlFormatOptions FormatOptions(const TKqOption &Option, TKqExConnection *pConnection)
{
    // The editor's layout of the options, less its switches and with the
    // builder's quotes.
    TSqlFormatOptions o = SqlFormatOptionsOf(Option, pConnection);
    // From here on the assignments override what SqlFormatOptionsOf filled in, so they must stay
    // after that call.
    o.m_nLineCommentColumn = Option.SqlFormatLineCommentPosition;
    o.m_bAlignColumn = false;
    o.m_bNoSpaceAfterComment = false;
    o.m_bBlockCommentOwnLine = false;
    o.m_bSemicolonOwnLine = false;
    o.m_bJoinOnLineEnd = false;
    o.m_QuoteRules.bBackSlashEscape = false;
    // Double quotes are the default. They remain without a connection and for one whose opening
    // quote is neither a bracket nor a back quote.
    o.m_QuoteKind = sqkDoubleQuote;
    if (pConnection) {
        const QString sQuote = pConnection->QuoteCharStart();
        if (sQuote == QLatin1String("["))
            o.m_QuoteKind = sqkBracket;
        else if (sQuote == QLatin1String("`"))
            o.m_QuoteKind = sqkBackQuote;
    }
    return o;
}

} // namespace QueryBuilderCatalog
