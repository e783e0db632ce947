/*
 * Lists routines, foreign keys, constraints, triggers, storage engines and the catalog properties
 * of a single object. A method typically sends one catalog statement, walks through its rows and
 * adds an entry per object, gathering the columns of a key from consecutive rows. Catalog errors
 * are mostly written to the debug log instead of reaching the user; what follows differs by
 * method, from keeping the entries read so far to asking the base class or parsing SHOW CREATE
 * TABLE. Schema mode works with full names, while database mode fills in the selected database for
 * its queries and mostly leaves the schema of the entries empty.
 */
#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/MySqlCatalogText.h"
#include "settings/KqOption.h"
#include "sql/SqlScanner.h"

namespace {

// Writes a line such as "MySQL triggers : " and the message to the debug log and returns, so the
// caller's catch block goes on to its own fallback. sWhat must be Latin-1 text.
void LogCatalogError(TKqExConnection &Connection, const char *sWhat, const std::exception &e)
{
    Connection.Logger().WriteDebug(
        QLatin1String("MySQL ") + QLatin1String(sWhat) + QLatin1String(" : ") + ExceptionMessage(e));
}

// The full names of the storage engines that old servers abbreviate.
QString EngineName(const QString &sEngine)
{
    // The lookup is exact, case included: "MyI" gives MyISAM, while a name that is already full,
    // such as "InnoDB", is not in the table and comes back unchanged.
    static const QHash<QString, QString> kNames = {
        { QStringLiteral("MyI"), QStringLiteral("MyISAM") },
        { QStringLiteral("MEM"), QStringLiteral("MEMORY") },
        { QStringLiteral("Inn"), QStringLiteral("InnoDB") },
        { QStringLiteral("Ber"), QStringLiteral("BerkeleyDB") },
        { QStringLiteral("BLA"), QStringLiteral("BLACKHOLE") },
        { QStringLiteral("EXA"), QStringLiteral("EXAMPLE") },
        { QStringLiteral("ARC"), QStringLiteral("ARCHIVE") },
        { QStringLiteral("ndb"), QStringLiteral("ndbcluster") },
        { QStringLiteral("FED"), QStringLiteral("FEDERATED") },
        { QStringLiteral("MRG"), QStringLiteral("MRG_MYISAM") },
        { QStringLiteral("ISA"), QStringLiteral("ISAM") },
    };
    return kNames.value(sEngine, sEngine);
}

// The name and columns of a key line of SHOW CREATE TABLE ("PRIMARY KEY
// (`id`)", "UNIQUE KEY `uq` (`a`,`b`)") from behind its keyword on.
bool ReadKeyLine(const QString &sLine, qsizetype nFrom, QString &sName, QString &sColumns)
{
    // For "UNIQUE KEY `uq` (`a`,`b`)" and nFrom 11 the bracket is at 16: the five characters
    // between give the name uq, and the bracket's contents give a,b. A primary key has the bracket
    // right at nFrom 12, which leaves the name empty. Without a bracket the result is false and
    // both output texts stay untouched.
    const qsizetype nOpen = sLine.indexOf(u'(', nFrom);
    if (nOpen < 0)
        return false;
    sName = sLine.mid(nFrom, nOpen - nFrom).trimmed().remove(u'`');
    sColumns = BracketContents(sLine, int(nOpen) + 1, TSqlQuoteRules(false)).remove(u'`');
    return true;
}

} // namespace

// ---- Routines

std::unique_ptr<TProcList> TDBVendorOp_MySQL::CreateProcedureList(TKqExConnection &Connection, const QString &sSchema)
{
    auto list = std::make_unique<TProcList>();
    try {
        // Schema mode filters by the schema asked for, and an empty one lets the routines of every
        // database through. Database mode ignores sSchema and uses the selected database.
        const QString sFilter = m_bUsingSchema ? sSchema : CurrentDatabase(Connection);
        // These three are declared outside both loops, so the comparison with the previous entry
        // carries over from the procedures to the functions.
        QString sLastDb;
        QString sLastName;
        bool bAny = false;
        for (const char *sSql : { "show procedure status", "show function status" }) {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QLatin1String(sSql));
            for (; !dataSet->Eof(); dataSet->Next()) {
                const TField *dbField = dataSet->FieldByName(QStringLiteral("Db"));
                const TField *nameField = dataSet->FieldByName(QStringLiteral("Name"));
                if (dbField->IsNull() || nameField->IsNull())
                    continue;
                const QString sDb = GetMySqlFieldText(*dbField);
                const QString sName = GetMySqlFieldText(*nameField);
                // The filter is applied here because both statements report the routines of the
                // whole server. The comparison is exact, so the schema must be spelled as the
                // server spells it.
                if (sName.isEmpty() || (!sFilter.isEmpty() && sFilter != sDb))
                    continue;
                // A procedure and a function of one name make one entry.
                if (bAny && sDb == sLastDb && sName == sLastName)
                    continue;
                bAny = true;
                sLastDb = sDb;
                sLastName = sName;
                if (m_bUsingSchema) {
                    list->AddProcInfo(Connection.SafedFullObjectName(sDb, sName), sDb, sName, QString(), ptProcedure,
                        true, QString(), QStringLiteral("?"));
                } else {
                    list->AddProcInfo(Connection.SafedFullObjectName(QString(), sName), QString(), sName, QString(),
                        ptProcedure, true, QString(), QStringLiteral("?"));
                }
            }
        }
    } catch (const std::exception &e) {
        // Entries added before the failure remain in the list that is returned, so a server that
        // knows one of the two statements can still contribute.
        LogCatalogError(Connection, "procedure list", e);
    }
    return list;
}

// ---- Foreign keys, constraints and triggers

std::unique_ptr<TFKList> TDBVendorOp_MySQL::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    // With the option off, or on servers before version 5, the answer is an empty list. The base
    // class is not asked in this case, only after a failed query.
    if (!GlobalOption().MySqlUsingForeignKey || GetRDBMSMajorVersionNo(Connection) < 5)
        return std::make_unique<TFKList>();
    try {
        QString sSql;
        if (m_bUsingSchema) {
            // REFERENTIAL_CONSTRAINTS supplies the delete and update rules, KEY_COLUMN_USAGE the
            // column pairs, one row per pair. The where clause must be there in any case, since
            // the conditions added below begin with "and".
            sSql = QStringLiteral(
                "select KCU.CONSTRAINT_SCHEMA, KCU.CONSTRAINT_NAME, KCU.ORDINAL_POSITION, KCU.TABLE_SCHEMA,"
                " KCU.TABLE_NAME, KCU.COLUMN_NAME, KCU.REFERENCED_TABLE_SCHEMA, KCU.REFERENCED_TABLE_NAME,"
                " KCU.REFERENCED_COLUMN_NAME, RC.DELETE_RULE, RC.UPDATE_RULE"
                " from information_schema.REFERENTIAL_CONSTRAINTS RC"
                " inner join INFORMATION_SCHEMA.KEY_COLUMN_USAGE KCU"
                " on RC.CONSTRAINT_CATALOG = KCU.CONSTRAINT_CATALOG and RC.CONSTRAINT_SCHEMA = KCU.CONSTRAINT_SCHEMA"
                " and RC.CONSTRAINT_NAME = KCU.CONSTRAINT_NAME"
                " where KCU.REFERENCED_TABLE_SCHEMA is not null");
            // Narrows one side of the relation to a table. An empty name leaves that side open, so
            // giving just the referenced table finds the keys pointing to it, and giving neither
            // table lists the keys of the whole server.
            const auto restrict = [&](const QString &sFullName, const char *sSchemaColumn, const char *sTableColumn) {
                if (sFullName.isEmpty())
                    return;
                QString sSchema;
                QString sTable;
                Connection.SepalateFullObjectName(sFullName, sSchema, sTable);
                sSql += QLatin1String(" and ") + QLatin1String(sSchemaColumn) + QLatin1String(" = ")
                    + QuoteSqlString(sSchema) + QLatin1String(" and ") + QLatin1String(sTableColumn)
                    + QLatin1String(" = ") + QuoteSqlString(sTable);
            };
            // The first call limits the referenced side, the second the side that holds the
            // foreign key. Both must run before the order by clause is appended, or their
            // conditions would end up behind it.
            restrict(sPkFullTableName, "KCU.REFERENCED_TABLE_SCHEMA", "KCU.REFERENCED_TABLE_NAME");
            restrict(sFkFullTableName, "KCU.TABLE_SCHEMA", "KCU.TABLE_NAME");
            sSql += QLatin1String(" order by KCU.CONSTRAINT_SCHEMA, KCU.CONSTRAINT_NAME, KCU.ORDINAL_POSITION");
        } else {
            // The connection filters the whole list of the database itself.
            sSql = QStringLiteral(
                "select '' as CONSTRAINT_SCHEMA, KCU.CONSTRAINT_NAME, KCU.ORDINAL_POSITION, '' as TABLE_SCHEMA,"
                " KCU.TABLE_NAME, KCU.COLUMN_NAME, '' as REFERENCED_TABLE_SCHEMA, KCU.REFERENCED_TABLE_NAME,"
                " KCU.REFERENCED_COLUMN_NAME, '' as DELETE_RULE, '' as UPDATE_RULE"
                " from INFORMATION_SCHEMA.KEY_COLUMN_USAGE KCU"
                " where KCU.TABLE_SCHEMA = database() and KCU.REFERENCED_TABLE_SCHEMA = database()"
                " order by KCU.CONSTRAINT_NAME, KCU.ORDINAL_POSITION");
        }
        // Both statements deliver the same column names, so one loop reads either. In database
        // mode the schemas and the two rules are empty texts chosen in the query, and the entries
        // carry them that way.
        auto list = std::make_unique<TFKList>();
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        const auto text = [&](const char *sName) {
            return MySqlPlainText(*dataSet, QLatin1String(sName));
        };
        QString sKey;
        std::unique_ptr<TFKInfo> pending;
        // Hands over the key gathered so far. It does nothing while there is none, which covers
        // the first row and an empty result.
        const auto addPending = [&] {
            if (pending) {
                list->AddFkInfo(pending->FkName, pending->PkSchemaName, pending->PkTableName, pending->PkColumns,
                    pending->FkSchemaName, pending->FkTableName, pending->FkColumns, pending->DeleteRule,
                    pending->UpdateRule);
            }
        };
        for (; !dataSet->Eof(); dataSet->Next()) {
            // The full constraint name identifies the key a row belongs to, so that constraints of
            // the same name in two schemas stay apart in schema mode.
            const QString sRowKey
                = Connection.SafedFullObjectName(text("CONSTRAINT_SCHEMA"), text("CONSTRAINT_NAME").trimmed());
            // A further column of the same key. For a key (a, b) that refers to (x, y), two rows
            // give FkColumns "a,b" and PkColumns "x,y"; the sort by ORDINAL_POSITION keeps the two
            // texts matching position by position.
            if (pending && sRowKey == sKey) {
                pending->PkColumns += u',' + text("REFERENCED_COLUMN_NAME");
                pending->FkColumns += u',' + text("COLUMN_NAME");
                continue;
            }
            // Another key begins, so the previous one is complete and has to be stored before
            // pending is replaced.
            addPending();
            sKey = sRowKey;
            pending = std::make_unique<TFKInfo>();
            pending->FkName = sRowKey;
            pending->PkSchemaName = text("REFERENCED_TABLE_SCHEMA").trimmed();
            pending->PkTableName = text("REFERENCED_TABLE_NAME").trimmed();
            pending->PkColumns = text("REFERENCED_COLUMN_NAME");
            pending->FkSchemaName = text("TABLE_SCHEMA").trimmed();
            pending->FkTableName = text("TABLE_NAME").trimmed();
            pending->FkColumns = text("COLUMN_NAME");
            pending->DeleteRule = text("DELETE_RULE").trimmed();
            pending->UpdateRule = text("UPDATE_RULE").trimmed();
        }
        // The loop stores a key when the next one starts, so the last key needs this call or it
        // would be lost.
        addPending();
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "foreign keys", e);
    }
    // Reached after an exception alone. The list built inside the try is gone by then, so nothing
    // from it mixes with what the base class finds.
    return TDBVendorOp::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

// Lists primary key, unique and check constraints; foreign keys are left to CreateFkList. The
// entries carry the schema as the caller wrote it, possibly empty, and not the database that was
// filled in for the query.
std::unique_ptr<TConstraintList> TDBVendorOp_MySQL::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    try {
        // Database mode names tables without their database; in schema mode a
        // name without its schema finds nothing.
        const QString sQuerySchema = sSchema.isEmpty() && !m_bUsingSchema ? CurrentDatabase(Connection) : sSchema;
        // The left join keeps check constraints, which have no rows in KEY_COLUMN_USAGE. The sort
        // puts the rows of a constraint next to each other with its columns in key order, and the
        // loop depends on that to join them.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String(
                "select TC.CONSTRAINT_CATALOG, TC.TABLE_SCHEMA, TC.TABLE_NAME, TC.CONSTRAINT_NAME,"
                " TC.CONSTRAINT_TYPE, KCU.COLUMN_NAME, KCU.ORDINAL_POSITION as POSITION"
                " from information_schema.TABLE_CONSTRAINTS TC"
                " left join information_schema.KEY_COLUMN_USAGE KCU"
                " on TC.CONSTRAINT_SCHEMA = KCU.CONSTRAINT_SCHEMA and TC.CONSTRAINT_NAME = KCU.CONSTRAINT_NAME"
                " and TC.TABLE_SCHEMA = KCU.TABLE_SCHEMA and TC.TABLE_NAME = KCU.TABLE_NAME"
                " where TC.TABLE_SCHEMA = ")
            + QuoteSqlString(sQuerySchema) + QLatin1String(" and TC.TABLE_NAME = ") + QuoteSqlString(sTable)
            + QLatin1String(" and TC.CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE', 'CHECK')"
                            " order by TC.CONSTRAINT_CATALOG, TC.TABLE_SCHEMA, TC.TABLE_NAME, TC.CONSTRAINT_TYPE,"
                            " TC.CONSTRAINT_NAME, KCU.ORDINAL_POSITION, KCU.COLUMN_NAME"));
        auto list = std::make_unique<TConstraintList>();
        std::shared_ptr<TConstraintInfo> last;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = MySqlPlainText(*dataSet, QStringLiteral("CONSTRAINT_NAME"));
            const QString sType = MySqlPlainText(*dataSet, QStringLiteral("CONSTRAINT_TYPE"));
            // A check constraint is complete with its one row. Its condition is not part of the
            // query, so the contents stay empty.
            if (sType == QLatin1String("CHECK")) {
                last = list->AddConstraintInfo(sName, sType, sSchema, sTable, QString());
                continue;
            }
            const TField *position = dataSet->FieldByName(QStringLiteral("POSITION"));
            const QString sColumn = MySqlPlainText(*dataSet, QStringLiteral("COLUMN_NAME"));
            // Position 1 starts an entry and higher ones extend it: a key on (a, b) has "a" after
            // the first row and "a,b" after the second. A row without a position stands for
            // itself, and the test of last keeps the else branch from using a null pointer.
            if (position->IsNull() || position->AsInteger() == 1 || !last)
                last = list->AddConstraintInfo(sName, sType, sSchema, sTable, sColumn);
            else
                last->ConstraintContents += u',' + sColumn;
        }
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "constraints", e);
    }
    // Used when the catalog query or the reading of its rows fails. A table that simply has no
    // constraints returns its empty list above and does not come here.
    return CreateConstraintList_OLD(Connection, sFullTableName);
}

std::unique_ptr<TConstraintList> TDBVendorOp_MySQL::CreateConstraintList_OLD(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // Goes through the CREATE TABLE text line by line and picks out the key lines. It depends on
    // the server printing one key per line, as SHOW CREATE TABLE does. Check constraints are not
    // looked for.
    auto list = std::make_unique<TConstraintList>();
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("show create table ") + SafedSqlObjectName(Connection, sFullTableName));
        if (dataSet->Eof())
            return list;
        for (const QString &sRawLine : SplitTextLines(MySqlFieldText(*dataSet, QStringLiteral("Create Table")))) {
            // SkipBlanks counts positions from 1 and mid from 0, hence the 1 passed in and the 1
            // taken off. The server indents these lines by two blanks: the first other character
            // is at position 3, and mid(2) starts with it.
            const QString sLine = sRawLine.mid(SkipBlanks(sRawLine, 1, true) - 1);
            QString sName;
            QString sColumns;
            // The numbers 12 and 11 are the lengths of the two keywords with their trailing blank
            // and must change along with them. Since the keyword has to open the line, column
            // lines, which open with a backquoted name, and plain KEY lines are passed over.
            if (sLine.startsWith(QLatin1String("PRIMARY KEY ")) && ReadKeyLine(sLine, 12, sName, sColumns)) {
                // MySQL prints no name for the primary key, and PRIMARY is the one its catalog
                // reports, so both ways of reading constraints agree.
                list->AddConstraintInfo(sName.isEmpty() ? QStringLiteral("PRIMARY") : sName,
                    QStringLiteral("PRIMARY KEY"), sSchema, sTable, sColumns);
            } else if (sLine.startsWith(QLatin1String("UNIQUE KEY ")) && ReadKeyLine(sLine, 11, sName, sColumns)) {
                list->AddConstraintInfo(sName, QStringLiteral("UNIQUE"), sSchema, sTable, sColumns);
            }
        }
    } catch (const std::exception &e) {
        // The error ends here, as this is already the fallback: the caller gets the keys found up
        // to that point, possibly none.
        LogCatalogError(Connection, "constraints from the table source", e);
    }
    return list;
}

std::unique_ptr<TTriggerList> TDBVendorOp_MySQL::CreateTriggerList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // Finds the triggers by the table they belong to, not by their own names. If the query or the
    // reading fails, the partly filled list is dropped and the base class is asked instead.
    try {
        QString sSchema;
        QString sTable;
        // Database mode names tables without their database; in schema mode a
        // name without its schema finds nothing.
        SplitFullName(Connection, sFullTableName, sSchema, sTable, !m_bUsingSchema);
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select * from information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA=")
            + QuoteSqlString(sSchema) + QLatin1String(" and EVENT_OBJECT_TABLE = ") + QuoteSqlString(sTable));
        auto list = std::make_unique<TTriggerList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const auto text = [&](const char *sName) {
                return MySqlPlainText(*dataSet, QLatin1String(sName));
            };
            // The event is tested by containment, so a text that names several events would set
            // several of the three flags below.
            const QString sEvent = text("EVENT_MANIPULATION");
            // The trigger's schema is filled in database mode too, unlike that of routines,
            // because it is taken from the row whatever the mode.
            list->AddTrigger(Connection.SafedFullObjectName(text("TRIGGER_SCHEMA"), text("TRIGGER_NAME")),
                text("TRIGGER_SCHEMA"), text("TRIGGER_NAME"), text("EVENT_OBJECT_SCHEMA"), text("EVENT_OBJECT_TABLE"),
                QString(), QString(), sEvent.contains(QLatin1String("INSERT")),
                sEvent.contains(QLatin1String("UPDATE")), sEvent.contains(QLatin1String("DELETE")),
                TriggerTimingOf(text("ACTION_ORIENTATION"), text("ACTION_TIMING")), true, false, QString(), false);
        }
        return list;
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "triggers", e);
    }
    return TDBVendorOp::CreateTriggerList(Connection, sFullTableName);
}

// ---- Other objects

std::unique_ptr<TDBObjectList> TDBVendorOp_MySQL::CreateAdminObjectList(TKqExConnection &Connection)
{
    // The base class supplies the list to start from, and the engines are added to its entries.
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateAdminObjectList(Connection);
    // This statement is sent ahead of the try block, so its failure reaches the caller. An error
    // while the rows are read is logged, and the engines added until then are kept.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(QStringLiteral("show engines"));
    try {
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sEngine = EngineName(MySqlFieldText(*dataSet, QStringLiteral("Engine")));
            // Folded to upper case so that the comparison does not depend on the server's
            // spelling. Other values, such as YES, get no remark.
            const QString sSupport = AsciiUpperCase(MySqlFieldText(*dataSet, QStringLiteral("Support")));
            QString sComment;
            if (sSupport == QLatin1String("NO"))
                sComment = QStringLiteral("(未サポート)");
            else if (sSupport == QLatin1String("DEFAULT"))
                sComment = QStringLiteral("(デフォルト)");
            // An engine has no schema, so its name serves as the full name as well. The type text
            // ENGINE is the one CreateExtendPropertyList tests for, where the engine's name
            // arrives as the full table name.
            list->AddObjectInfo(sEngine, QString(), sEngine, QStringLiteral("ENGINE"), sComment);
        }
    } catch (const std::exception &e) {
        LogCatalogError(Connection, "engine list", e);
    }
    return list;
}

// Turns the catalog row of one object into "label=value" lines, one per column, in the order the
// server delivers them. The set of lines therefore follows the server version.
QStringList TDBVendorOp_MySQL::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType)
{
    QStringList ssLines;
    try {
        // Servers up to version 4 have no information_schema, so no lines are given for them,
        // engines included.
        if (GetRDBMSMajorVersionNo(Connection) <= 4)
            return ssLines;
        QString sSchema;
        QString sName;
        SplitFullName(Connection, sFullTableName, sSchema, sName, true);
        // The two pieces go between the column names, which differ by object type. For the table
        // items in shop they make up: TABLE_SCHEMA = 'shop' and TABLE_NAME = 'items'.
        const QString sWhere = QLatin1String(" = ") + QuoteSqlString(sSchema) + QLatin1String(" and ");
        const QString sNameLiteral = QLatin1String(" = ") + QuoteSqlString(sName);
        QString sSql;
        // The type must match one of these upper-case words exactly; another one ends the method
        // with an empty list and without a statement.
        if (sObjectType == QLatin1String("TABLE")) {
            sSql = QLatin1String("select * from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA") + sWhere
                + QLatin1String("TABLE_NAME") + sNameLiteral;
        } else if (sObjectType == QLatin1String("VIEW")) {
            sSql = QLatin1String("select * from INFORMATION_SCHEMA.VIEWS where TABLE_SCHEMA") + sWhere
                + QLatin1String("TABLE_NAME") + sNameLiteral;
        } else if (sObjectType == QLatin1String("PROCEDURE")) {
            // ROUTINE_TYPE is not tested, which fits the routine list, where functions appear as
            // procedures too.
            sSql = QLatin1String("select * from INFORMATION_SCHEMA.ROUTINES where ROUTINE_SCHEMA") + sWhere
                + QLatin1String("ROUTINE_NAME") + sNameLiteral;
        } else if (sObjectType == QLatin1String("INDEX")) {
            sSql = QLatin1String("select * from INFORMATION_SCHEMA.STATISTICS where TABLE_SCHEMA") + sWhere
                + QLatin1String("TABLE_NAME") + sNameLiteral;
        } else if (sObjectType == QLatin1String("TRIGGER")) {
            sSql = QLatin1String("select * from INFORMATION_SCHEMA.TRIGGERS where TRIGGER_SCHEMA") + sWhere
                + QLatin1String("TRIGGER_NAME") + sNameLiteral;
        } else if (sObjectType == QLatin1String("ENGINE")) {
            // This statement returns the engines together, so the wanted one is looked up in the
            // rows below.
            sSql = QStringLiteral("show engines");
        } else {
            return ssLines;
        }
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        if (sObjectType == QLatin1String("ENGINE")) {
            // Moves on to the row of the engine, ignoring the case of ASCII letters, and leaves
            // the result set on it for the loop that prints the fields.
            while (
                !dataSet->Eof() && !SameTextAscii(MySqlFieldText(*dataSet, QStringLiteral("Engine")), sFullTableName))
                dataSet->Next();
            // An engine that is not found gives no lines at all. For the other types a query
            // without rows still prints the labels, with nothing behind the equals sign.
            if (dataSet->Eof())
                return ssLines;
        }
        // Prints the current row, which is the first one for the types other than ENGINE; further
        // rows of the result are not read.
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField &field = *dataSet->Fields(i);
            ssLines << field.DisplayLabel() + u'=' + (dataSet->Eof() ? QString() : GetMySqlFieldText(field));
        }
    } catch (const std::exception &e) {
        // Lines collected before the error are still returned.
        LogCatalogError(Connection, "object properties", e);
    }
    return ssLines;
}
