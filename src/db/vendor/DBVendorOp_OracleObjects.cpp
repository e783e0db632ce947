/*
 * Turns dictionary rows into the lists behind the database tree and the details of a table or
 * routine. Where several rows describe one object, such as the columns of a key or index, they are
 * folded into one entry, which works because the statement's order by keeps them together.
 * Failures are met in different ways: foreign keys, constraints, routines and triggers fall back
 * to TDBVendorOp, indexes and properties keep what was read so far, and some readers let the
 * exception pass. Both routine parameter readers first settle the name in ResolveRoutineName and
 * then share ArgumentStatement and AddArgumentRow.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/PublicSynonymList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/OracleSupport.h"
#include "sql/SqlScanner.h"

#include <algorithm>

// Indexes, keys, constraints, routines, triggers, synonyms, comments and the
// object lists of the database tree, read from the data dictionary.

namespace {

// Leaves a debug line for an exception that the caller has decided to survive. sWhat says what the
// user gets instead, and the exception's own text follows it.
void LogSwallowed(TKqExConnection &Connection, const char *sWhat, const std::exception &e)
{
    Connection.Logger().WriteDebug(
        QLatin1String("Oracle: ") + QLatin1String(sWhat) + QLatin1String(": ") + ExceptionMessage(e));
}

// The position of a key row; NULL reads as nNull.
int Position(const TDataSet &DataSet, const char *sName, int nNull)
{
    // The caller's choice of nNull decides what a row without a position means: the foreign keys
    // pass 0, so it does not start a key, while the constraints pass 1, so it does.
    return OracleInt(DataSet, QLatin1String(sName), nNull);
}

} // namespace

// ---- Indexes, foreign keys and constraints

std::unique_ptr<TIndexList> TDBVendorOp_Oracle::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    SplitOracleName(*this, Connection, sFullTableName, true, sSchema, sTable);
    // Servers before version 9 are left to the general implementation.
    if (GetRDBMSMajorVersionNo(Connection) < 9)
        return TDBVendorOp::CreateIndexList(Connection, sFullTableName);
    const QString sPrefix = OraclePrefix(Connection);
    // The primary key's index is looked up by itself because the main statement joins only unique
    // constraints. The name of the index is read, not that of the constraint, as the two may
    // differ. This runs before the try, so a failure here reaches the caller.
    QString sPkIndex;
    {
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
            QLatin1String("select INDEX_NAME from ") + sPrefix
                + QLatin1String("_CONSTRAINTS where CONSTRAINT_TYPE = 'P' and OWNER = :pSchemaName and TABLE_NAME = "
                                ":pTableName"),
            { SchemaBind(sSchema), TableBind(sTable) });
        if (!dataSet->Eof())
            sPkIndex = OracleText(*dataSet, QStringLiteral("INDEX_NAME"));
    }

    auto list = std::make_unique<TIndexList>();
    try {
        // The left joins keep plain indexes, which have neither a unique constraint nor a column
        // expression. The order by is needed twice over: index name groups the rows for the loop
        // below, and column position gives the order in which the index holds its columns.
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
            QLatin1String("select   IC.INDEX_NAME   , IC.COLUMN_NAME   , IE.COLUMN_EXPRESSION   , IC.DESCEND   , "
                          "I.UNIQUENESS   , C.CONSTRAINT_NAME from   ")
                + sPrefix + QLatin1String("_INDEXES I   inner join ") + sPrefix
                + QLatin1String("_IND_COLUMNS IC     on IC.INDEX_OWNER = I.OWNER     and IC.INDEX_NAME = I.INDEX_NAME "
                                "  left join ")
                + sPrefix
                + QLatin1String("_CONSTRAINTS C     on C.OWNER = I.OWNER     and C.INDEX_NAME = I.INDEX_NAME     and "
                                "C.CONSTRAINT_TYPE = 'U'   left join ")
                + sPrefix
                + QLatin1String("_IND_EXPRESSIONS IE     on IE.INDEX_OWNER = IC.INDEX_OWNER     and IE.INDEX_NAME = "
                                "IC.INDEX_NAME     and IE.COLUMN_POSITION = IC.COLUMN_POSITION where   I.TABLE_OWNER "
                                "= :pSchemaName   and I.TABLE_NAME = :pTableName order by   I.INDEX_NAME   , "
                                "IC.COLUMN_POSITION "),
            { SchemaBind(sSchema), TableBind(sTable) });
        std::shared_ptr<TIndexInfo> current;
        QString sLastIndex;
        for (; !dataSet->Eof(); dataSet->Next()) {
            auto properties = std::make_shared<TIndexColumnProperties>();
            // The direction belongs to the single column, so a new properties object is made per
            // row; one index can mix ascending and descending columns.
            properties->IsDescending = SameTextAscii(OracleText(*dataSet, QStringLiteral("DESCEND")), u"DESC");
            QString sColumn = OracleText(*dataSet, QStringLiteral("COLUMN_NAME"));
            // Filled for columns that are computed, and for descending ones, where COLUMN_NAME
            // holds a name made by the system. Whenever there is an expression it replaces that
            // name.
            const QString sExpression = OracleText(*dataSet, QStringLiteral("COLUMN_EXPRESSION"));
            if (!sExpression.isEmpty()) {
                // A descending column is stored as its name in double quotes.
                sColumn = sExpression;
                // Exactly two quotes, at both ends, mean a bare column: "NAME" becomes NAME.
                // UPPER("NAME") does not start with a quote and stays whole, and "A"||"B" stays
                // whole too, because it holds four quotes.
                if (sExpression.size() >= 2 && sExpression.startsWith(u'"') && sExpression.endsWith(u'"')
                    && sExpression.count(u'"') == 2)
                    sColumn = sExpression.mid(1, sExpression.size() - 2);
            }
            const QString sIndex = OracleText(*dataSet, QStringLiteral("INDEX_NAME"));
            // A change of name opens a new index. Later rows of the same index add a column and
            // nothing else, since uniqueness and the constraint are the same on all its rows.
            if (!current || sIndex != sLastIndex) {
                current = list->AddIndexInfo(sIndex, QString(), false,
                    OracleText(*dataSet, QStringLiteral("UNIQUENESS")) == QLatin1String("UNIQUE"),
                    !OracleText(*dataSet, QStringLiteral("CONSTRAINT_NAME")).isEmpty());
                sLastIndex = sIndex;
            }
            current->ColumnList().AddObject(sColumn, properties);
        }
        // Done after the loop, when the list is complete. With no primary key the name is empty
        // and the order stays as read.
        if (!sPkIndex.isEmpty()) {
            TNamedList &indexes = list->IndexList();
            for (qsizetype i = 0; i < indexes.Count(); ++i) {
                if (indexes.Strings(i) != sPkIndex)
                    continue;
                // The flag is set before the move, because afterwards position i holds a different
                // index.
                list->GetIndexInfo(i)->SetIsPrimaryKey(true);
                if (i > 0)
                    indexes.Move(i, 0);
                // One index at most serves the primary key, and after the move the positions have
                // shifted, so the search ends here.
                break;
            }
        }
    } catch (const std::exception &e) {
        // The list lives outside the try, so the indexes added before the failure are still
        // returned. The step that marks the primary key is skipped in that case.
        LogSwallowed(Connection, "indexes read so far", e);
    }
    return list;
}

// Lists foreign keys by the referenced table, by the referencing table, or by both. An exception
// on the way leads to the general implementation; a result that is merely empty is returned as it
// is.
std::unique_ptr<TFKList> TDBVendorOp_Oracle::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    try {
        const QString sPrefix = OraclePrefix(Connection);
        // A foreign key (type R) is joined to the key it refers to, then both sides to their
        // columns. The match on POSITION pairs the columns: without it a key over two columns
        // would give four rows instead of two, with wrong pairs among them.
        QStringList ssLines = { QStringLiteral("select"), QStringLiteral("  FK.OWNER"),
            QStringLiteral("  , FK.CONSTRAINT_NAME"), QStringLiteral("  , FK.OWNER        as FK_SCHEMA_NAME"),
            QStringLiteral("  , FK.TABLE_NAME   as FK_TABLE_NAME"),
            QStringLiteral("  , FKC.COLUMN_NAME as FK_COLUMN_NAME"),
            QStringLiteral("  , PK.OWNER        as PK_SCHEMA_NAME"),
            QStringLiteral("  , PK.TABLE_NAME   as PK_TABLE_NAME"),
            QStringLiteral("  , PKC.COLUMN_NAME as PK_COLUMN_NAME"),
            QStringLiteral("  , FK.DELETE_RULE  as DELETE_RULE"), QStringLiteral("  , FKC.POSITION    as POSITION"),
            QStringLiteral("from"), QLatin1String("  ") + sPrefix + QLatin1String("_CONSTRAINTS FK "),
            QLatin1String("  left join ") + sPrefix + QLatin1String("_CONSTRAINTS PK "),
            QStringLiteral("    on PK.OWNER = FK.R_OWNER "),
            QStringLiteral("    and PK.CONSTRAINT_NAME = FK.R_CONSTRAINT_NAME "),
            QLatin1String("  left join ") + sPrefix + QLatin1String("_CONS_COLUMNS FKC "),
            QStringLiteral("    on FKC.OWNER = FK.OWNER "),
            QStringLiteral("    and FKC.CONSTRAINT_NAME = FK.CONSTRAINT_NAME "),
            QLatin1String("  left join ") + sPrefix + QLatin1String("_CONS_COLUMNS PKC "),
            QStringLiteral("    on PKC.OWNER = FK.R_OWNER "),
            QStringLiteral("    and PKC.CONSTRAINT_NAME = FK.R_CONSTRAINT_NAME "),
            QStringLiteral("    and PKC.POSITION = FKC.POSITION "), QStringLiteral("where"),
            QStringLiteral("  FK.CONSTRAINT_TYPE = 'R'") };
        QString sSql = ssLines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
        // An empty name adds nothing, so passing just one of the two names limits that side alone.
        // The text is appended to a finished where clause, which is why the fragment starts with "
        // and".
        const auto filter = [&](const QString &sFullName, const char *sSide) {
            if (sFullName.isEmpty())
                return;
            QString sSchema;
            QString sTable;
            Connection.SepalateFullObjectName(sFullName, sSchema, sTable);
            sSql += QLatin1String(" and ") + QLatin1String(sSide) + QLatin1String(".OWNER = ") + QuoteSqlString(sSchema)
                + QLatin1String(" and ") + QLatin1String(sSide) + QLatin1String(".TABLE_NAME = ")
                + QuoteSqlString(sTable) + u' ';
        };
        // With both names given, the result holds the keys between these two tables. With neither,
        // the foreign keys of the whole view are read.
        filter(sPkFullTableName, "PK");
        filter(sFkFullTableName, "FK");
        // The loop needs the columns of one constraint next to each other and in position order,
        // since it appends to the entry added last.
        sSql += QLatin1String("order by\r\n  FK.OWNER, FK.CONSTRAINT_NAME, FKC.POSITION\r\n");

        auto list = std::make_unique<TFKList>();
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, sSql);
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sPkColumn = OracleText(*dataSet, QStringLiteral("PK_COLUMN_NAME"));
            const QString sFkColumn = OracleText(*dataSet, QStringLiteral("FK_COLUMN_NAME"));
            // Position 1 opens a new foreign key, and later positions extend it. Constraint names
            // are not compared, as the sort order already settles where a key begins.
            if (Position(*dataSet, "POSITION", 0) == 1) {
                QString sDeleteRule = OracleText(*dataSet, QStringLiteral("DELETE_RULE"));
                // NO ACTION is the rule Oracle applies when none is given, so it is stored as
                // empty; CASCADE and SET NULL are kept as they are.
                if (sDeleteRule == QLatin1String("NO ACTION"))
                    sDeleteRule.clear();
                list->AddFkInfo(OracleText(*dataSet, QStringLiteral("CONSTRAINT_NAME")),
                    OracleText(*dataSet, QStringLiteral("PK_SCHEMA_NAME")),
                    OracleText(*dataSet, QStringLiteral("PK_TABLE_NAME")), sPkColumn,
                    OracleText(*dataSet, QStringLiteral("FK_SCHEMA_NAME")),
                    OracleText(*dataSet, QStringLiteral("FK_TABLE_NAME")), sFkColumn, sDeleteRule, QString());
                continue;
            }
            // A first row with a position other than 1, or without one, has no entry to extend.
            // The throw is caught below and sends the caller to the general implementation.
            if (list->Count() == 0)
                throw EVelqError(QStringLiteral("a key column before its key"));
            const std::shared_ptr<TFKInfo> last = list->GetFkInfo(list->Count() - 1);
            // The pointer refers to the object in the list, so the change lands there. Both
            // strings grow together, which keeps the nth column of one matched to the nth of the
            // other: "ID,LINE" against "ORDER_ID,ORDER_LINE".
            last->PkColumns += u',' + sPkColumn;
            last->FkColumns += u',' + sFkColumn;
        }
        return list;
    } catch (const std::exception &e) {
        LogSwallowed(Connection, "foreign keys from the driver", e);
    }
    // Reached after an exception, since the normal path returns from inside the try.
    return TDBVendorOp::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

// Lists primary keys, unique keys and checks of one table. Foreign keys are left to CreateFkList.
std::unique_ptr<TConstraintList> TDBVendorOp_Oracle::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    try {
        QString sSchema;
        QString sTable;
        SplitOracleName(*this, Connection, sFullTableName, false, sSchema, sTable);
        const QString sPrefix = OraclePrefix(Connection);
        // The decode ranks the types 1, 2 and 3, so the primary key comes first, then unique keys,
        // then checks. Constraint name and position follow, because the loop appends key columns
        // to the key opened last.
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
            QLatin1String(
                "select  C.OWNER   , C.TABLE_NAME   , C.CONSTRAINT_NAME   , C.CONSTRAINT_TYPE   , CC.POSITION "
                "  , CC.COLUMN_NAME   , C.SEARCH_CONDITION as DEFINITION from    ")
                + sPrefix + QLatin1String("_CONSTRAINTS C    , ") + sPrefix
                + QLatin1String("_CONS_COLUMNS CC where   CC.OWNER = C.OWNER   and CC.CONSTRAINT_NAME = "
                                "C.CONSTRAINT_NAME   and CC.TABLE_NAME = C.TABLE_NAME   and C.CONSTRAINT_TYPE in "
                                "('P', 'U', 'C')   and C.OWNER = :pSchemaName   and C.TABLE_NAME = :pTableName order "
                                "by   decode(C.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 'C', 3, C.CONSTRAINT_TYPE), "
                                "C.CONSTRAINT_NAME, CC.POSITION "),
            { SchemaBind(sSchema), TableBind(sTable) });
        auto list = std::make_unique<TConstraintList>();
        std::shared_ptr<TConstraintInfo> key;
        QString sPrevious;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = OracleText(*dataSet, QStringLiteral("CONSTRAINT_NAME"));
            const QString sType = OracleText(*dataSet, QStringLiteral("CONSTRAINT_TYPE"));
            if (sType == QLatin1String("P") || sType == QLatin1String("U")) {
                const QString sColumn = OracleText(*dataSet, QStringLiteral("COLUMN_NAME"));
                // A missing position counts as 1 and so opens a key of its own.
                if (Position(*dataSet, "POSITION", 1) == 1) {
                    key = list->AddConstraintInfo(sName,
                        sType == QLatin1String("P") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE"), sSchema,
                        sTable, sColumn);
                } else {
                    // Guards the append against a null pointer when the rows start in the middle
                    // of a key. The throw ends in the fallback below.
                    if (!key)
                        throw EVelqError(QStringLiteral("a key column before its key"));
                    // key still points at the entry in the list, so a second column turns "A" into
                    // "A,B" there.
                    key->ConstraintContents += u',' + sColumn;
                }
            } else if (sType == QLatin1String("C") && sName != sPrevious) {
                // A check over two columns comes back as two rows with the same condition, and
                // comparing with the previous name keeps the first. NOT NULL columns appear here
                // too, because Oracle stores them as checks.
                list->AddConstraintInfo(sName, QStringLiteral("CHECK"), sSchema, sTable,
                    OracleText(*dataSet, QStringLiteral("DEFINITION")));
            }
            // Set on every row, keys included, so that the comparison is with the row directly
            // before.
            sPrevious = sName;
        }
        return list;
    } catch (const std::exception &e) {
        LogSwallowed(Connection, "constraints from the driver", e);
    }
    return TDBVendorOp::CreateConstraintList(Connection, sFullTableName);
}

// ---- Routines and their parameters

std::unique_ptr<TProcList> TDBVendorOp_Oracle::CreateProcedureList(TKqExConnection &Connection, const QString &sSchema)
{
    // Gathers standalone routines and package members from up to three views in one statement and
    // keeps the first row per full name. After an exception the general implementation takes over.
    try {
        const QString sPrefix = OraclePrefix(Connection);
        const bool bSchema = !sSchema.isEmpty();
        // The first branch works from argument rows. Position 0 is a function's return value,
        // which is how functions are told from procedures and where the result type comes from.
        // SEQUENCE = 1 picks one row per routine or overload, and an empty data type covers
        // routines without arguments.
        QString sSql
            = QLatin1String(
                  "select * from ( select distinct   A.OWNER as SCHEMA_NAME   , case when A.PACKAGE_NAME is not "
                  "null     then A.PACKAGE_NAME     else A.OBJECT_NAME     end as OBJECT_NAME   , case when "
                  "A.PACKAGE_NAME is not null     then A.OBJECT_NAME     else null     end as SUB_OBJECT_NAME  "
                  " , case     when A.POSITION = 0     then 'FUNCTION'     else 'PROCEDURE'     end as "
                  "OBJECT_TYPE   , 1 as VALID   , case     when A.POSITION = 0     then A.DATA_TYPE     else "
                  "null     end as RESULT_TYPE   , 0 as ORDER_TAG   , OVERLOAD as OVERLOAD from   ")
            + sPrefix
            + QLatin1String("_ARGUMENTS A where   A.DATA_LEVEL = 0   and (A.SEQUENCE = 1 or A.DATA_TYPE is null) ");
        if (bSchema)
            sSql += QLatin1String("  and A.OWNER = :pSchemaName ");
        // Adds standalone routines by object, including those with no argument row. The branches
        // of the union must keep the same eight columns in the same order, as the loop reads by
        // position.
        sSql += QLatin1String(
                    "union all select   O.OWNER   , O.OBJECT_NAME   , NULL   , O.OBJECT_TYPE   , case     when "
                    "O.STATUS = 'VALID'     then 1     else 0     end as VALID   , NULL   , 1 as ORDER_TAG   , "
                    "NULL as OVERLOAD from   ")
            + sPrefix + QLatin1String("_OBJECTS O where   O.OBJECT_TYPE in ('FUNCTION', 'PROCEDURE') ");
        if (bSchema)
            sSql += QLatin1String("  and O.OWNER = :pSchemaName ");
        // The third branch finds package members by name. Its OBJECT_TYPE is PACKAGE, which the
        // loop takes for a procedure; a packaged function still comes out right because its
        // argument row has the lower ORDER_TAG and is met first.
        if (GetRDBMSMajorVersionNo(Connection) >= 11) {
            sSql += QLatin1String(
                        "union all select   P.OWNER   , P.OBJECT_NAME   , P.PROCEDURE_NAME   , P.OBJECT_TYPE   "
                        ", 1   , null   , 2   , P.OVERLOAD from   ")
                + sPrefix
                + QLatin1String("_PROCEDURES P where   P.OBJECT_TYPE = 'PACKAGE'   and P.PROCEDURE_NAME is not null ");
            if (bSchema)
                sSql += QLatin1String("  and P.OWNER = :pSchemaName ");
        }
        // ORDER_TAG sorts 0, 1, 2 within one name, so the row that knows the result type stands
        // before the plainer ones that the loop then skips.
        sSql += QLatin1String(") A order by   SCHEMA_NAME, OBJECT_NAME, SUB_OBJECT_NAME, ORDER_TAG, OVERLOAD ");

        auto list = std::make_unique<TProcList>();
        // One bind serves the :pSchemaName placeholder in all branches that carry it.
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, sSql, { SchemaBind(sSchema) });
        QString sPrevious;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sOwner = OracleText(*dataSet, 0);
            const QString sSubObject = OracleText(*dataSet, 2);
            // A member is named with its package: PKG and RUN give "PKG.RUN".
            // CreateExtendPropertyList splits such a name at the dot again.
            const QString sName = OracleText(*dataSet, 1) + (sSubObject.isEmpty() ? QString() : u'.' + sSubObject);
            const QString sFullName = Connection.SafedFullObjectName(sOwner, sName);
            // Drops repeats of the same routine from the other branches, and further overloads as
            // well, so an overloaded routine is listed once, with the overload value of its first
            // row.
            if (sFullName == sPrevious)
                continue;
            sPrevious = sFullName;
            // Anything other than "0" counts as valid, and a type other than FUNCTION counts as a
            // procedure.
            list->AddProcInfo(sFullName, sOwner, sName, OracleText(*dataSet, 7),
                OracleText(*dataSet, 3) == QLatin1String("FUNCTION") ? ptFunction : ptProcedure,
                OracleText(*dataSet, 4).trimmed() != QLatin1String("0"), OracleText(*dataSet, 5), QStringLiteral("?"));
        }
        return list;
    } catch (const std::exception &e) {
        LogSwallowed(Connection, "routines from the driver", e);
    }
    return TDBVendorOp::CreateProcedureList(Connection, sSchema);
}

// Sorts a name of one to three parts into schema, package and member. Callers depend on one
// convention: for a standalone routine sPackage holds the routine's own name and sMember is empty.
// The schema may still be empty at the end if no lookup finds the routine.
TDBVendorOp_Oracle::TRoutineName TDBVendorOp_Oracle::ResolveRoutineName(
    TKqExConnection &Connection, const QString &sFullProcedureName)
{
    TRoutineName name;
    QString sRest;
    Connection.SepalateFullObjectName(sFullProcedureName, name.sSchema, sRest);
    Connection.SepalateFullObjectName(sRest, name.sPackage, name.sMember);
    // A single part left after the schema lands in sMember. Moving it to sPackage sets up the
    // convention for standalone routines, which the steps below test for.
    if (name.sPackage.isEmpty() && !name.sMember.isEmpty())
        std::swap(name.sPackage, name.sMember);
    // Upper case on this side goes with Upper() around the dictionary columns below, so the
    // comparison ignores case.
    name.sSchema = AsciiUpperCase(name.sSchema);
    name.sPackage = AsciiUpperCase(name.sPackage);
    name.sMember = AsciiUpperCase(name.sMember);
    const QString sPrefix = OraclePrefix(Connection);

    // schema.routine or package.member: a schema owns objects.
    if (!name.sSchema.isEmpty() && !name.sPackage.isEmpty() && name.sMember.isEmpty()
        && Connection
                .Query1(QLatin1String("select count(*) from ") + sPrefix + QLatin1String("_OBJECTS where OWNER = ")
                    + QuoteSqlString(name.sSchema))
                .trimmed()
            == QLatin1String("0")) {
        // The first part owns no objects, so it must be a package. PKG.RUN was read as schema PKG
        // and routine RUN; it now becomes package PKG with member RUN and no schema. The member is
        // copied first, because the next line overwrites sPackage.
        name.sMember = name.sPackage;
        name.sPackage = name.sSchema;
        name.sSchema.clear();
    }
    // Without a schema, the current one is tried first. The query just has to find a row, as the
    // object id itself is not used.
    if (name.sSchema.isEmpty()) {
        const QString sCurrent = Connection.GetCurrentSchema();
        QString sSql = QLatin1String("select distinct OBJECT_ID from ") + sPrefix
            + QLatin1String("_ARGUMENTS where Upper(OWNER) = ") + QuoteSqlString(sCurrent);
        // A member is searched by package and routine name. A standalone routine must have no
        // package, or a member of the same name would match.
        if (!name.sMember.isEmpty())
            sSql += QLatin1String(" and Upper(PACKAGE_NAME) = ") + QuoteSqlString(name.sPackage)
                + QLatin1String(" and Upper(OBJECT_NAME) = ") + QuoteSqlString(name.sMember) + u' ';
        else
            sSql += QLatin1String(" and PACKAGE_NAME is null         and Upper(OBJECT_NAME) = ")
                + QuoteSqlString(name.sPackage) + u' ';
        // Left empty when nothing is found, which lets the search go on to the public synonyms.
        if (!OpenOracleCatalog(Connection, sSql)->Eof())
            name.sSchema = AsciiUpperCase(sCurrent);
    }
    // The synonym stands for the package or the standalone routine, so schema and sPackage are
    // replaced by its target while sMember stays as given. For DBMS_OUTPUT.PUT_LINE it is
    // DBMS_OUTPUT that is looked up.
    if (name.sSchema.isEmpty()) {
        const std::unique_ptr<TDataSet> synonym = OpenOracleCatalog(Connection,
            QLatin1String("select TABLE_OWNER, TABLE_NAME from ") + sPrefix
                + QLatin1String("_SYNONYMS where OWNER='PUBLIC' and Upper(SYNONYM_NAME)=")
                + QuoteSqlString(name.sPackage));
        if (!synonym->Eof()) {
            name.sSchema = AsciiUpperCase(OracleText(*synonym, QStringLiteral("TABLE_OWNER")));
            name.sPackage = AsciiUpperCase(OracleText(*synonym, QStringLiteral("TABLE_NAME")));
        }
    }
    return name;
}

// Builds the argument query for a name from ResolveRoutineName, either for the first overload or
// for all of them. AddArgumentRow reads the fields by name, so their names must stay the same in
// both forms.
QString TDBVendorOp_Oracle::ArgumentStatement(TKqExConnection &Connection, const TRoutineName &Name, bool bAllOverloads)
{
    const bool bMember = !Name.sMember.isEmpty();
    QString sSql = bAllOverloads && bMember
        ? QStringLiteral("select   ARGUMENT_NAME   , PLS_TYPE   , DATA_TYPE   , IN_OUT ")
        : QStringLiteral("select   ARGUMENT_NAME   , PLS_TYPE   , DATA_TYPE   , IN_OUT   , IN_OUT ");
    // DEFAULTED is read from version 11 on. For older servers the literal N reports every argument
    // as having no default.
    sSql += GetRDBMSMajorVersionNo(Connection) >= 11 ? QLatin1String("  , DEFAULTED ")
                                                     : QLatin1String("  , 'N' as DEFAULTED ");
    // A routine without overloads has NULL here and is numbered 1, so its rows form one group.
    sSql += QLatin1String(
        "  , case     when OVERLOAD is not null     then TO_NUMBER(OVERLOAD)     else 1     end OVERLOAD ");
    // The untouched value travels beside the number: the number separates the groups, while this
    // one becomes the overload id and stays empty for a routine that is not overloaded.
    if (bAllOverloads)
        sSql += QLatin1String("  , OVERLOAD as OVERLOADID ");
    sSql += QLatin1String("from   ") + OraclePrefix(Connection)
        + QLatin1String("_ARGUMENTS A where   Upper(A.OWNER) = ") + QuoteSqlString(Name.sSchema) + u' ';
    // The empty package name in the second form keeps members of packages out when a standalone
    // routine has the same name.
    if (bMember)
        sSql += QLatin1String("  and Upper(A.PACKAGE_NAME) = ") + QuoteSqlString(Name.sPackage)
            + QLatin1String("   and Upper(A.OBJECT_NAME) = ") + QuoteSqlString(Name.sMember) + u' ';
    else
        sSql += QLatin1String("  and A.PACKAGE_NAME is null   and Upper(A.OBJECT_NAME) = ")
            + QuoteSqlString(Name.sPackage) + u' ';
    // Narrows the result to one signature: NULL matches a routine without overloads, and 1 the
    // first of several. Without this the parameters of different overloads would run together in
    // one list.
    if (!bAllOverloads) {
        sSql += QLatin1String("  and (A.OVERLOAD is null or A.OVERLOAD = 1) ");
        // Level 0 holds the arguments themselves; deeper levels describe the parts of composite
        // types.
        if (bMember)
            sSql += QLatin1String("  and A.DATA_LEVEL = 0 ");
    }
    // The row that stands for a routine without arguments has no data type and is dropped, so such
    // a routine yields no parameters. Sorting by overload and position keeps each signature
    // together, with a function's return value at position 0 in front.
    return sSql + QLatin1String("  and A.DATA_TYPE is not null order by   A.OVERLOAD   , A.POSITION ");
}

void TDBVendorOp_Oracle::AddArgumentRow(TSPParamList &List, const TDataSet &Row)
{
    QString sName = OracleText(Row, QStringLiteral("ARGUMENT_NAME"));
    QString sType = OracleText(Row, QStringLiteral("PLS_TYPE"));
    // The PL/SQL type name is preferred, and the SQL data type steps in where there is none.
    if (sType.isEmpty())
        sType = OracleText(Row, QStringLiteral("DATA_TYPE"));
    const QString sInOut = OracleText(Row, QStringLiteral("IN_OUT"));
    // Stays unknown for a direction text other than the three tested below.
    TParamDirection direction = pdUnknown;
    if (sInOut == QLatin1String("IN")) {
        direction = pdInput;
    } else if (sInOut == QLatin1String("OUT")) {
        direction = pdOutput;
        // An OUT argument without a name is a function's return value. It gets the name Result, so
        // that the caller has something to show and bind.
        if (sName.isEmpty()) {
            sName = QStringLiteral("Result");
            direction = pdReturnValue;
        }
    } else if (sInOut == QLatin1String("IN/OUT")) {
        direction = pdInputOutput;
    }
    List.AddParamInfo(sName, FieldTypeNameToFieldType(sType), sType, direction,
        OracleText(Row, QStringLiteral("DEFAULTED")) == QLatin1String("Y"));
}

// Here the general implementation goes first and the dictionary is asked when it finds no
// parameters, the reverse of the other routines' fallback. The same list object is then filled, so
// a routine without parameters gives an empty list, not null.
std::unique_ptr<TSPParamList> TDBVendorOp_Oracle::CreateProcedureParameterList(
    TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId)
{
    std::unique_ptr<TSPParamList> list
        = TDBVendorOp::CreateProcedureParameterList(Connection, sFullProcedureName, sOverloadId);
    if (list->Count() > 0)
        return list;
    const TRoutineName name = ResolveRoutineName(Connection, sFullProcedureName);
    // Passing false limits the query to one signature, as this method returns a single list.
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, ArgumentStatement(Connection, name, false));
    for (; !dataSet->Eof(); dataSet->Next())
        AddArgumentRow(*list, *dataSet);
    return list;
}

// Gives one parameter list per overload, read straight from the dictionary without asking the
// general implementation first.
std::unique_ptr<TSPParamListOverloads> TDBVendorOp_Oracle::CreateProcedureParameterListAll(
    TKqExConnection &Connection, const QString &sFullProcedureName)
{
    const TRoutineName name = ResolveRoutineName(Connection, sFullProcedureName);
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, ArgumentStatement(Connection, name, true));
    auto overloads = std::make_unique<TSPParamListOverloads>();
    std::shared_ptr<TSPParamList> current;
    QString sLastOverload;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sOverload = OracleText(*dataSet, QStringLiteral("OVERLOAD"));
        // Starts a list when the overload number changes, which works because the statement sorts
        // by overload. The test on current covers the first row.
        if (!current || sOverload != sLastOverload) {
            current = std::make_shared<TSPParamList>();
            current->SetOverloadId(OracleText(*dataSet, QStringLiteral("OVERLOADID")));
            // Appended before its rows are read. The collection shares the pointer, so the
            // arguments added below still reach it.
            overloads->Items().append(current);
            sLastOverload = sOverload;
        }
        AddArgumentRow(*current, *dataSet);
    }
    // The result holds at least one list. A routine without parameters, or one that was not found,
    // gives a single empty list, so callers can take the first without checking.
    if (overloads->Count() == 0)
        overloads->Items().append(std::make_shared<TSPParamList>());
    return overloads;
}

// ---- Triggers, synonyms and comments

std::unique_ptr<TTriggerList> TDBVendorOp_Oracle::CreateTriggerList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // The rows are collected inside the try. When an exception occurs, the partial list is dropped
    // and the general implementation answers instead.
    try {
        QString sSchema;
        QString sTable;
        SplitOracleName(*this, Connection, sFullTableName, false, sSchema, sTable);
        auto list = std::make_unique<TTriggerList>();
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
            QLatin1String("select   OWNER   , TRIGGER_NAME   , TRIGGER_TYPE   , TRIGGERING_EVENT   , TABLE_OWNER   , "
                          "TABLE_NAME   , BASE_OBJECT_TYPE   , COLUMN_NAME   , WHEN_CLAUSE   , STATUS from ")
                + OraclePrefix(Connection)
                + QLatin1String("_TRIGGERS where   TABLE_OWNER = :pSchemaName and TABLE_NAME = :pTableName order by   "
                                "TABLE_OWNER, TABLE_NAME, OWNER, TRIGGER_NAME "),
            { SchemaBind(sSchema), TableBind(sTable) });
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sOwner = OracleText(*dataSet, QStringLiteral("OWNER"));
            const QString sName = OracleText(*dataSet, QStringLiteral("TRIGGER_NAME"));
            // Upper case lets the searches below use plain text comparison. The event can name
            // several actions: INSERT OR UPDATE sets both of these flags and leaves DELETE off.
            const QString sEvent = AsciiUpperCase(OracleText(*dataSet, QStringLiteral("TRIGGERING_EVENT")));
            const QString sType = AsciiUpperCase(OracleText(*dataSet, QStringLiteral("TRIGGER_TYPE")));
            // The timing is found by searching within the type text, since it may hold more than
            // the timing. BEFORE EACH ROW gives ttBeforeRow and AFTER STATEMENT gives
            // ttAfterStatement; a text that fits no test stays ttUnknown.
            TTriggerTiming timing = ttUnknown;
            if (sType.contains(QLatin1String("BEFORE EVENT")) || sType.contains(QLatin1String("BEFORE STATEMENT")))
                timing = ttBeforeStatement;
            else if (sType.contains(QLatin1String("AFTER EVENT")) || sType.contains(QLatin1String("AFTER STATEMENT")))
                timing = ttAfterStatement;
            else if (sType.contains(QLatin1String("BEFORE EACH ROW")))
                timing = ttBeforeRow;
            else if (sType.contains(QLatin1String("AFTER EACH ROW")))
                timing = ttAfterRow;
            else if (sType.contains(QLatin1String("INSTEAD OF")))
                timing = ttInsteadOf;
            else if (sType.contains(QLatin1String("COMPOUND")))
                timing = ttCompound;
            // A trigger can belong to another owner than its table, so its full name is built from
            // OWNER, while TABLE_OWNER is passed on separately.
            list->AddTrigger(Connection.SafedFullObjectName(sOwner, sName), sOwner, sName,
                OracleText(*dataSet, QStringLiteral("TABLE_OWNER")), OracleText(*dataSet, QStringLiteral("TABLE_NAME")),
                OracleText(*dataSet, QStringLiteral("BASE_OBJECT_TYPE")),
                OracleText(*dataSet, QStringLiteral("COLUMN_NAME")), sEvent.contains(QLatin1String("INSERT")),
                sEvent.contains(QLatin1String("UPDATE")), sEvent.contains(QLatin1String("DELETE")), timing,
                OracleText(*dataSet, QStringLiteral("STATUS")) == QLatin1String("ENABLED"), true,
                OracleText(*dataSet, QStringLiteral("WHEN_CLAUSE")), false);
        }
        return list;
    } catch (const std::exception &e) {
        LogSwallowed(Connection, "no triggers listed", e);
    }
    return TDBVendorOp::CreateTriggerList(Connection, sFullTableName);
}

// Adds to the list the general implementation returns. Synonyms over a database link are left out,
// as their targets lie in another database. An exception here goes to the caller.
std::unique_ptr<TPublicSynonymList> TDBVendorOp_Oracle::CreatePublicSynonymList(TKqExConnection &Connection)
{
    std::unique_ptr<TPublicSynonymList> list = TDBVendorOp::CreatePublicSynonymList(Connection);
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
        QLatin1String("select SYNONYM_NAME, TABLE_OWNER, TABLE_NAME from ") + OraclePrefix(Connection)
            + QLatin1String("_SYNONYMS where OWNER = 'PUBLIC' and DB_LINK is null"));
    for (; !dataSet->Eof(); dataSet->Next())
        list->AddSynonym(OracleText(*dataSet, QStringLiteral("SYNONYM_NAME")),
            Connection.SafedFullObjectName(OracleText(*dataSet, QStringLiteral("TABLE_OWNER")),
                OracleText(*dataSet, QStringLiteral("TABLE_NAME"))));
    return list;
}

// Maps full object names to comments, for one schema or for all owners but SYS when the schema is
// empty.
std::unique_ptr<TCommentDictionary> TDBVendorOp_Oracle::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    auto comments = std::make_unique<TCommentDictionary>();
    const QString sPrefix = OraclePrefix(Connection);
    // The fragment ends in " and " because a further condition follows it in the statement. It is
    // empty when no schema is given, and the where clause still holds.
    const QString sOwner = sSchema.isEmpty() ? QString() : QStringLiteral("OWNER = :pSchemaName and ");
    // One reader for both views. sNameColumn serves as the selected column and again as the name
    // of the field to read, so the two cannot drift apart.
    const auto read = [&](const char *sView, const char *sNameColumn) {
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
            QLatin1String("select OWNER, ") + QLatin1String(sNameColumn) + QLatin1String(", COMMENTS from ") + sPrefix
                + QLatin1String(sView) + QLatin1String(" where ") + sOwner
                + QLatin1String("COMMENTS is not NULL and OWNER <> 'SYS' "),
            { SchemaBind(sSchema) });
        for (; !dataSet->Eof(); dataSet->Next())
            comments->Put(Connection.SafedFullObjectName(OracleText(*dataSet, QStringLiteral("OWNER")),
                              OracleText(*dataSet, QLatin1String(sNameColumn))),
                OracleText(*dataSet, QStringLiteral("COMMENTS")));
    };
    // Must run before the second read, because the later entry under the same name is the one
    // meant to last. A failure here is not caught and reaches the caller.
    read("_TAB_COMMENTS", "TABLE_NAME");
    // A materialized view's own comment stands over its table's.
    try {
        // This read has a try of its own, so a server or user without the view still gets the
        // table comments gathered above.
        read("_MVIEW_COMMENTS", "MVIEW_NAME");
    } catch (const std::exception &e) {
        LogSwallowed(Connection, "materialized views without comments", e);
    }
    return comments;
}

// Follows the same synonym path as CreateTableColumnDetailList, so a synonym shows the column
// comments of the table behind it.
std::unique_ptr<TCommentDictionary> TDBVendorOp_Oracle::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    SplitOracleName(*this, Connection, sFullTableName, true, sSchema, sTable);
    const QString sPrefix = OraclePrefix(Connection);
    const QString sComments = QLatin1String("select COLUMN_NAME, COMMENTS from ") + sPrefix
        + QLatin1String(
            "_COL_COMMENTS where COMMENTS is not null and OWNER = :pSchemaName and TABLE_NAME = :pTableName");
    auto comments = std::make_unique<TCommentDictionary>();
    std::unique_ptr<TDataSet> dataSet
        = OpenOracleCatalog(Connection, sComments + u' ', { SchemaBind(sSchema), TableBind(sTable) });
    // An empty result has two causes that look alike here: the name is a synonym, or the table has
    // no column comments. In the second case the lookups below usually find nothing either, and
    // the dictionary comes back empty.
    if (dataSet->Eof()) {
        const QString sSynonyms = QLatin1String("select TABLE_OWNER, TABLE_NAME from ") + sPrefix
            + QLatin1String("_SYNONYMS where OWNER = ");
        // The owner's own synonym is tried before a public one, in the order in which Oracle
        // itself resolves a name.
        std::unique_ptr<TDataSet> synonym = OpenOracleCatalog(Connection,
            sSynonyms + QLatin1String(":pSchemaName and SYNONYM_NAME = :pTableName and DB_LINK is null"),
            { SchemaBind(sSchema), TableBind(sTable) });
        if (synonym->Eof())
            synonym = OpenOracleCatalog(Connection,
                sSynonyms + QLatin1String("'PUBLIC' and SYNONYM_NAME = :pTableName and DB_LINK is null"),
                { SchemaBind(sSchema), TableBind(sTable) });
        if (synonym->Eof())
            return comments;
        // Replaces the dataset, so the loop below reads either the table asked for or the
        // synonym's target. One step is taken; a synonym of a synonym is not followed further.
        dataSet = OpenOracleCatalog(Connection, sComments,
            { SchemaBind(OracleText(*synonym, QStringLiteral("TABLE_OWNER"))),
                TableBind(OracleText(*synonym, QStringLiteral("TABLE_NAME"))) });
    }
    for (; !dataSet->Eof(); dataSet->Next())
        comments->Put(
            OracleText(*dataSet, QStringLiteral("COLUMN_NAME")), OracleText(*dataSet, QStringLiteral("COMMENTS")));
    return comments;
}

// ---- Object lists of the database tree

std::unique_ptr<TDBObjectList> TDBVendorOp_Oracle::CreateObjectList(TKqExConnection &Connection, const QString &sSchema)
{
    // Holds a row between reading and sorting. The objects and the database links come from
    // separate statements and have to be sorted together before they enter the list.
    struct TRow
    {
        QString sOwner;
        QString sName;
        QString sType;
    };
    std::vector<TRow> rows;
    // Reads by field name, so a statement passed in must offer OWNER, OBJECT_NAME and OBJECT_TYPE,
    // if need be through an alias.
    const auto read = [&rows](TDataSet &DataSet) {
        for (; !DataSet.Eof(); DataSet.Next())
            rows.push_back(
                { OracleText(DataSet, QStringLiteral("OWNER")), OracleText(DataSet, QStringLiteral("OBJECT_NAME")),
                    OracleText(DataSet, QStringLiteral("OBJECT_TYPE")) });
    };
    const QString sPrefix = OraclePrefix(Connection);
    // The types left out here have lists of their own, and database links are read separately
    // below. The dataset is a temporary that lives until the end of this statement, long enough
    // for read to finish with it.
    read(*OpenOracleCatalog(Connection,
        QLatin1String("select OWNER, OBJECT_NAME, OBJECT_TYPE from ") + sPrefix + QLatin1String("_OBJECTS where ")
            + (sSchema.isEmpty() ? QString() : QStringLiteral("OWNER = :pSchemaName and "))
            + QLatin1String("OBJECT_TYPE not in ('TABLE', 'VIEW', 'SYNONYM', 'PROCEDURE', 'FUNCTION', 'DATABASE LINK') "
                            "order by OBJECT_TYPE, OWNER, OBJECT_NAME"),
        { SchemaBind(sSchema) }));

    // Links are read from the DBA view where the user may, so that public
    // links show too.
    const QString sLinks = QStringLiteral("select OWNER, DB_LINK as OBJECT_NAME, 'DATABASE LINK' as OBJECT_TYPE from ");
    // Written as a literal and kept apart from the view name, so both link statements below can
    // use the same clause.
    const QString sWhere
        = sSchema.isEmpty() ? QString() : QLatin1String(" where OWNER = '") + DoubleSingleQuotes(sSchema) + u'\'';
    // Declared outside the try so that whichever statement succeeds can fill it.
    std::unique_ptr<TDataSet> links;
    try {
        links = OpenOracleCatalog(Connection, sLinks + QLatin1String("DBA_DB_LINKS") + sWhere);
    } catch (const std::exception &e) {
        LogSwallowed(Connection, "links of the user's view", e);
        // This second attempt is not guarded: if it fails as well, the exception ends the whole
        // method.
        links = OpenOracleCatalog(Connection, sLinks + sPrefix + QLatin1String("_DB_LINKS") + sWhere);
    }
    read(*links);

    // Sorts by type, then name, then owner. The database's order cannot be kept, as it puts the
    // owner before the name and the links were added at the end. A stable sort leaves rows that
    // compare equal in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        // A result other than zero decides the order; zero moves on to the next field.
        if (const int n = DictionaryCompareStr(a.sType, b.sType))
            return n < 0;
        if (const int n = DictionaryCompareStr(a.sName, b.sName))
            return n < 0;
        return DictionaryCompareStr(a.sOwner, b.sOwner) < 0;
    });
    // The rows are appended after whatever the general implementation already put in the list, and
    // keep their sorted order.
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateObjectList(Connection, sSchema);
    for (const TRow &row : rows)
        list->AddObjectInfo(
            Connection.SafedFullObjectName(row.sOwner, row.sName), row.sOwner, row.sName, row.sType, QString());
    return list;
}

// Adds the objects that belong to the database as a whole and have no owner: users, tablespaces,
// roles and the server's files.
std::unique_ptr<TDBObjectList> TDBVendorOp_Oracle::CreateAdminObjectList(TKqExConnection &Connection)
{
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateAdminObjectList(Connection);
    // The type names given here are the ones CreateExtendPropertyList tests to choose its view.
    // Renaming one in a single place would send that kind of object to the wrong query.
    const QString statements[] = {
        QStringLiteral("select USERNAME as OBJECT_NAME, 'USER' as OBJECT_TYPE from DBA_USERS order by USERNAME"),
        QStringLiteral("select TABLESPACE_NAME as OBJECT_NAME, 'TABLE SPACE' as OBJECT_TYPE from DBA_TABLESPACES order "
                       "by TABLESPACE_NAME"),
        QStringLiteral("select ROLE as OBJECT_NAME, 'ROLE' as OBJECT_TYPE from DBA_ROLES order by ROLE"),
        QStringLiteral("select FILE_NAME as OBJECT_NAME, 'DATA FILE' as OBJECT_TYPE from DBA_DATA_FILES order by "
                       "FILE_NAME"),
        QStringLiteral("select NAME as OBJECT_NAME, 'CONTROL FILE' as OBJECT_TYPE from V$CONTROLFILE order by NAME"),
        QStringLiteral("select MEMBER as OBJECT_NAME, 'LOG FILE' as OBJECT_TYPE from V$LOGFILE order by \"GROUP#\", "
                       "MEMBER"),
    };
    for (const QString &sSql : statements) {
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, sSql);
        // An error while rows are fetched costs the rest of this one kind; the loop then goes on
        // with the next statement. An error while opening the statement is outside the try and
        // ends the method.
        try {
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sName = OracleText(*dataSet, QStringLiteral("OBJECT_NAME"));
                // There is no owner, so the name serves as the full name too and the owner is left
                // empty.
                list->AddObjectInfo(
                    sName, QString(), sName, OracleText(*dataSet, QStringLiteral("OBJECT_TYPE")), QString());
            }
        } catch (const std::exception &e) {
            LogSwallowed(Connection, "administration objects read so far", e);
        }
    }
    return list;
}

// Gives the dictionary row of one object as lines of the form label=value. The object type chooses
// the statement, and the loop at the end works from the fields that come back, so a view's columns
// need no list here.
QStringList TDBVendorOp_Oracle::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType)
{
    QStringList ssLines;
    try {
        QString sOwner;
        QString sName;
        SplitOracleName(
            *this, Connection, sFullTableName, sObjectType != QLatin1String("DATABASE LINK"), sOwner, sName);
        const QString sPrefix = OraclePrefix(Connection);
        // These values go into the statements as literals, so they are prepared once here; the
        // surrounding quotes are added where they are used.
        const QString sQuotedOwner = DoubleSingleQuotes(sOwner);
        const QString sQuotedName = DoubleSingleQuotes(sName);
        const QString sQuotedFull = DoubleSingleQuotes(sFullTableName);
        // "select * from <prefix>_<view> where <owner column>='owner' and <name column>='name'"
        const auto byOwner = [&](const char *sView, const char *sOwnerColumn, const char *sNameColumn) {
            return QLatin1String("select * from ") + sPrefix + QLatin1String(sView) + QLatin1String(" where ")
                + QLatin1String(sOwnerColumn) + QLatin1String("='") + sQuotedOwner + QLatin1String("' and ")
                + QLatin1String(sNameColumn) + QLatin1String("='") + sQuotedName + u'\'';
        };
        // For objects without an owner. The name is compared whole, not in its split form, because
        // a file name such as users01.dbf has a dot that belongs to it.
        const auto byFullName = [&](const char *sSource, const char *sColumn) {
            return QLatin1String("select * from ") + QLatin1String(sSource) + QLatin1String(" where ")
                + QLatin1String(sColumn) + QLatin1String("='") + sQuotedFull + u'\'';
        };
        // Without the scheduler views, jobs, programs, schedules and windows pass their branches
        // by and end in the last one, which reads _OBJECTS.
        const bool bScheduler = IsSchedulerDictionaryAvailable(Connection);
        QString sSql;
        if (sObjectType == QLatin1String("PROCEDURE")) {
            // A dot marks a package member as named by CreateProcedureList: PKG.RUN is looked up
            // as object PKG with procedure RUN. Without a dot, the row wanted is the one whose
            // procedure name is empty. The halves are cut from the raw name and then quoted one by
            // one.
            const qsizetype nDot = sName.indexOf(u'.');
            sSql = nDot >= 0
                ? QLatin1String("select * from ") + sPrefix + QLatin1String("_PROCEDURES where OWNER='") + sQuotedOwner
                    + QLatin1String("' and OBJECT_NAME='") + DoubleSingleQuotes(sName.left(nDot))
                    + QLatin1String("' and PROCEDURE_NAME ='") + DoubleSingleQuotes(sName.mid(nDot + 1))
                    + QLatin1String("' ")
                : byOwner("_PROCEDURES", "OWNER", "OBJECT_NAME") + QLatin1String(" and PROCEDURE_NAME is null");
        } else if (sObjectType == QLatin1String("USER")) {
            sSql = byFullName("DBA_USERS", "USERNAME");
        } else if (sObjectType == QLatin1String("TABLE SPACE")) {
            sSql = byFullName("DBA_TABLESPACES", "TABLESPACE_NAME");
        } else if (sObjectType == QLatin1String("ROLE")) {
            sSql = byFullName("DBA_ROLES", "ROLE");
        } else if (sObjectType == QLatin1String("DATA FILE")) {
            sSql = byFullName("DBA_DATA_FILES", "FILE_NAME");
        } else if (sObjectType == QLatin1String("CONTROL FILE")) {
            sSql = byFullName("V$CONTROLFILE", "NAME");
        } else if (sObjectType == QLatin1String("LOG FILE")) {
            sSql = byFullName("V$LOGFILE", "MEMBER");
        } else if (sObjectType == QLatin1String("DATABASE LINK")) {
            // A link without an owner is taken for a public one.
            sSql = sOwner.isEmpty() ? QLatin1String("select * from ") + sPrefix
                    + QLatin1String("_DB_LINKS where OWNER='PUBLIC' and DB_LINK='") + sQuotedName + u'\''
                                    : byOwner("_DB_LINKS", "OWNER", "DB_LINK");
        } else if (bScheduler && sObjectType == QLatin1String("JOB")) {
            sSql
                = QLatin1String(
                      "select   JOB_CREATOR   , OWNER   , CLIENT_ID   , JOB_NAME   , COMMENTS   , FLAGS   , GLOBAL_UID "
                      "  , PROGRAM_OWNER   , PROGRAM_NAME   , JOB_TYPE   , JOB_ACTION   , NUMBER_OF_ARGUMENTS   , "
                      "SCHEDULE_OWNER   , SCHEDULE_NAME   , START_DATE   , REPEAT_INTERVAL   , END_DATE   , JOB_CLASS  "
                      " , ENABLED   , AUTO_DROP   , RESTARTABLE   , STATE   , JOB_PRIORITY   , RUN_COUNT   , MAX_RUNS  "
                      " , FAILURE_COUNT   , MAX_FAILURES   , RETRY_COUNT   , LAST_START_DATE   , LAST_RUN_DURATION   , "
                      "NEXT_RUN_DATE   , SCHEDULE_LIMIT   , MAX_RUN_DURATION   , LOGGING_LEVEL   , "
                      "STOP_ON_WINDOW_CLOSE   , INSTANCE_STICKINESS   , SYSTEM   , JOB_WEIGHT   , NLS_ENV   , SOURCE  "
                      " , DESTINATION   , JOB_SUBNAME   , SCHEDULE_TYPE   , EVENT_QUEUE_OWNER   , EVENT_QUEUE_NAME   , "
                      "EVENT_QUEUE_AGENT   , EVENT_CONDITION   , EVENT_RULE   , RAISE_EVENTS from   ")
                + sPrefix + QLatin1String("_SCHEDULER_JOBS where   OWNER = '") + sQuotedOwner
                + QLatin1String("'  and JOB_NAME = '") + sQuotedName + u'\'';
        } else if (bScheduler && sObjectType == QLatin1String("PROGRAM")) {
            sSql = QLatin1String("select   OWNER   , COMMENTS   , PROGRAM_NAME   , PROGRAM_TYPE   , PROGRAM_ACTION   , "
                                 "NUMBER_OF_ARGUMENTS   , ENABLED   , DETACHED from   ")
                + sPrefix + QLatin1String("_SCHEDULER_PROGRAMS where   OWNER = '") + sQuotedOwner
                + QLatin1String("'  and PROGRAM_NAME = '") + sQuotedName + u'\'';
        } else if (bScheduler && sObjectType == QLatin1String("SCHEDULE")) {
            sSql = QLatin1String("select   OWNER   , schedule_name   , start_date   , repeat_interval   , end_date   , "
                                 "comments from   ")
                + sPrefix + QLatin1String("_SCHEDULER_SCHEDULES where   OWNER = '") + sQuotedOwner
                + QLatin1String("'  and schedule_name = '") + sQuotedName + u'\'';
        } else if (bScheduler && sObjectType == QLatin1String("WINDOW") && sOwner == QLatin1String("SYS")) {
            // This statement has no owner condition; the branch makes up for it by accepting
            // windows of SYS alone, and others go to _OBJECTS. The duration is an interval, which
            // TO_CHAR turns into text.
            sSql = QLatin1String("select   WINDOW_NAME   , RESOURCE_PLAN   , SCHEDULE_OWNER   , SCHEDULE_NAME   , "
                                 "START_DATE   , REPEAT_INTERVAL   , END_DATE   , TO_CHAR(DURATION) as DURATION   , "
                                 "WINDOW_PRIORITY   , NEXT_START_DATE   , LAST_START_DATE   , ENABLED   , ACTIVE   , "
                                 "COMMENTS from   ")
                + sPrefix + QLatin1String("_SCHEDULER_WINDOWS where   WINDOW_NAME = '") + sQuotedName + u'\'';
        } else if (sObjectType == QLatin1String("TABLE")) {
            sSql = byOwner("_TABLES", "OWNER", "TABLE_NAME");
        } else if (sObjectType == QLatin1String("VIEW")) {
            sSql = byOwner("_VIEWS", "OWNER", "VIEW_NAME");
        } else if (sObjectType == QLatin1String("SYNONYM")) {
            sSql = byOwner("_SYNONYMS", "OWNER", "SYNONYM_NAME");
        } else if (sObjectType == QLatin1String("INDEX")) {
            sSql = byOwner("_INDEXES", "OWNER", "INDEX_NAME");
        } else if (sObjectType == QLatin1String("LIBRARY")) {
            sSql = byOwner("_LIBRARIES", "OWNER", "LIBRARY_NAME");
        } else if (sObjectType == QLatin1String("TRIGGER")) {
            sSql = byOwner("_TRIGGERS", "OWNER", "TRIGGER_NAME");
        } else if (sObjectType == QLatin1String("SEQUENCE")) {
            // Sequences name their owner column differently, which is why byOwner takes that
            // column as a parameter.
            sSql = byOwner("_SEQUENCES", "SEQUENCE_OWNER", "SEQUENCE_NAME");
        } else {
            // Catches the types without a branch of their own, packages and functions among them.
            sSql = byOwner("_OBJECTS", "OWNER", "OBJECT_NAME");
        }

        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, sSql);
        // Without a row the fields are still known, so the labels are listed with empty values,
        // such as "STATUS=". Only the first row is used.
        const bool bRow = !dataSet->Eof();
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField *field = dataSet->Fields(i);
            // The row test comes first, so no value is asked for when the result is empty. NULL
            // shows as an empty value.
            QString sValue = bRow && !field->IsNull() ? field->AsString() : QString();
            // Older servers keep the password's hash in DBA_USERS.
            if (SameTextAscii(field->FieldName(), u"PASSWORD") && !sValue.isEmpty())
                sValue = QStringLiteral("********");
            ssLines << field->DisplayLabel() + u'=' + sValue;
        }
    } catch (const std::exception &e) {
        // The lines live outside the try, so a failure part of the way through still returns those
        // already built.
        LogSwallowed(Connection, "properties read so far", e);
    }
    return ssLines;
}
