/*
 * Turns the catalog's privilege rows for a table into TDesignGrant records, and those into GRANT
 * statements appended to a list of source lines. AddGrants drives the work: ReadGrants picks one
 * reader by product, the reader appends its records, and GrantStatement joins the parts of each
 * record into text. The grantee and the option text are stored ready for use in SQL, while the
 * column name is stored plain and quoted only when the statement is built. A product without a
 * reader gives an empty list and so no statements.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_PostgreSQL72.h"
#include "dbtools/DesignTableRun.h"

#include <QSet>

// The privileges held on the old table, read from the catalog and written as
// GRANT statements for the rebuilt table.

namespace {

// A grantee or column in double quotes; PUBLIC stays the keyword.
QString Dq(const QString &sName)
{
    if (sName.compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("PUBLIC");
    // The copy is needed because replace() changes the string in place. A name such as a"b comes
    // out as "a""b".
    QString s = sName;
    return u'"' + s.replace(u'"', QLatin1String("\"\"")) + u'"';
}

// A column of the row, right-trimmed; empty when the catalog has no such
// column (Oracle's column privileges have no HIERARCHY).
QString Text(const TDataSet &Rows, const QString &sField)
{
    const TField *Field = Rows.FindField(sField);
    // The readers use "select *", so a field is looked up by name and may be absent. An absent
    // field then reads like an empty one.
    if (!Field)
        return QString();
    QString s = Field->AsString();
    // Fixed-width catalog columns come back padded with blanks. Left in, the blanks would end up
    // inside the double quotes and name another grantee. The empty test has to come first because
    // back() needs at least one character.
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

bool IsYes(const QString &s)
{
    // An empty text counts as no, so a column the catalog lacks never adds an option.
    return s.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// Reads the privileges of one table, with one method per product family. It keeps references to
// the connection and to the caller's list, so both must outlive it. Records go straight into that
// list, which means that rows read before an exception stay there.
class TGrantReader
{
public:
    TGrantReader(TKqExConnection &Connection, const QString &sOrgFullTableName, QList<TDesignGrant> &Grants)
        : c(Connection)
        , O(sOrgFullTableName)
        , out(Grants)
    {
        // Splits the full name into the schema and table parts that the queries compare with. The
        // schema may be empty, a case MySQL() handles itself.
        c.SepalateFullObjectName(O, s, t);
    }

    void Oracle();
    void DB2();
    void PostgreSQL();
    void MySQL();

private:
    // Schema and table are compared as string values in the catalog queries, so they are quoted as
    // literals here and not as identifiers.
    QString Lit(const QString &sValue) const { return c.VendorOp()->QuoteSqlString(sValue); }
    // Calls Row once for each row of the query, with the data set placed on that row. Row must not
    // move the data set. An empty result makes no call, and an exception from the query or from
    // Row ends the loop and reaches the caller.
    template<typename F> void ForEachRow(const QString &sSql, F Row)
    {
        const std::unique_ptr<TDataSet> Rows = c.CreateResultSet_Meta(sSql);
        for (; !Rows->Eof(); Rows->Next())
            Row(*Rows);
    }

    TKqExConnection &c;
    const QString O;
    QList<TDesignGrant> &out;
    QString s;
    QString t;
};

void TGrantReader::Oracle()
{
    // Both Oracle views name these two columns alike, so one condition serves both queries.
    const QString sWhere
        = QStringLiteral(" where TABLE_SCHEMA=") + Lit(s) + QStringLiteral(" and TABLE_NAME=") + Lit(t);
    const auto options = [](const TDataSet &Rows) {
        // Each part starts with its own blank because GrantStatement appends the option directly
        // after the grantee. With both flags set the text is " with hierarchy option with grant
        // option"; with neither it is empty.
        return QString(IsYes(Text(Rows, QStringLiteral("HIERARCHY"))) ? QStringLiteral(" with hierarchy option")
                                                                      : QString())
            + (IsYes(Text(Rows, QStringLiteral("GRANTABLE"))) ? QStringLiteral(" with grant option") : QString());
    };
    ForEachRow(QStringLiteral("select * from ALL_TAB_PRIVS") + sWhere + QStringLiteral(" order by GRANTEE, PRIVILEGE"),
        [&](const TDataSet &Rows) {
            out << TDesignGrant { Text(Rows, QStringLiteral("PRIVILEGE")), QString(),
                Dq(Text(Rows, QStringLiteral("GRANTEE"))), options(Rows) };
        });
    ForEachRow(QStringLiteral("select * from ALL_COL_PRIVS") + sWhere
            + QStringLiteral(" order by GRANTEE, COLUMN_NAME, PRIVILEGE"),
        [&](const TDataSet &Rows) {
            out << TDesignGrant { Text(Rows, QStringLiteral("PRIVILEGE")), Text(Rows, QStringLiteral("COLUMN_NAME")),
                Dq(Text(Rows, QStringLiteral("GRANTEE"))), options(Rows) };
        });
}

void TGrantReader::DB2()
{
    // DB2 tells users, groups and roles apart in the statement, so type G with grantee STAFF
    // becomes GROUP "STAFF". A type letter not listed here is passed on unchanged.
    const auto grantee = [](const TDataSet &Rows) {
        const QString sType = Text(Rows, QStringLiteral("GRANTEETYPE"));
        const QString sKind = sType == QLatin1String("G") ? QStringLiteral("GROUP")
            : sType == QLatin1String("R")                 ? QStringLiteral("ROLE")
            : sType == QLatin1String("U")                 ? QStringLiteral("USER")
                                                          : sType;
        return sKind + u' ' + Dq(Text(Rows, QStringLiteral("GRANTEE")));
    };
    // SYSCAT.TABAUTH has one row per grantor and grantee with a column for each authority. This
    // table pairs each such column with its keyword in GRANT, and one row can therefore give up to
    // eight records.
    static const char *const kAuthorities[][2] = { { "ALTERAUTH", "ALTER" }, { "CONTROLAUTH", "CONTROL" },
        { "DELETEAUTH", "DELETE" }, { "INDEXAUTH", "INDEX" }, { "INSERTAUTH", "INSERT" }, { "REFAUTH", "REFERENCES" },
        { "SELECTAUTH", "SELECT" }, { "UPDATEAUTH", "UPDATE" } };
    // The join to SYSCAT.TABLES is there for the owner: no row comes back when the connected user
    // owns the table.
    ForEachRow(
        QStringLiteral("select   TA.* from   SYSCAT.TABAUTH TA   inner join SYSCAT.TABLES T     on T.TABSCHEMA = "
                       "TA.TABSCHEMA     and T.TABNAME = TA.TABNAME where   TA.TABSCHEMA = ")
            + Lit(s) + QStringLiteral("   and TA.TABNAME = ") + Lit(t)
            + QStringLiteral("   and T.OWNER <> CURRENT USER order by   GRANTEE "),
        [&](const TDataSet &Rows) {
            for (const auto &Authority : kAuthorities) {
                // The try block sits inside the loop so that an error with one authority is logged
                // and the remaining ones are still read.
                try {
                    const QString sValue = Text(Rows, QLatin1String(Authority[0])).toUpper();
                    // Y means the authority is held, G that it is held and may be passed on.
                    // Anything else, including the empty text of an absent column, gives no
                    // record.
                    if (sValue != QLatin1String("Y") && sValue != QLatin1String("G"))
                        continue;
                    out << TDesignGrant { QLatin1String(Authority[1]), QString(), grantee(Rows),
                        sValue == QLatin1String("G") ? QStringLiteral(" with grant option") : QString() };
                } catch (const EVelqError &e) {
                    c.Logger().Write(QStringLiteral("Grant column ") + QLatin1String(Authority[0])
                        + QStringLiteral(" : ") + e.Message());
                }
            }
        });
    ForEachRow(QStringLiteral("select * from SYSCAT.COLAUTH where TABSCHEMA=") + Lit(s)
            + QStringLiteral(" and TABNAME=") + Lit(t) + QStringLiteral(" order by GRANTEE, COLNO, PRIVTYPE"),
        [&](const TDataSet &Rows) {
            const QString sType = Text(Rows, QStringLiteral("PRIVTYPE"));
            const QString sPrivilege = sType == QLatin1String("R") ? QStringLiteral("REFERENCES")
                : sType == QLatin1String("U")                      ? QStringLiteral("UPDATE")
                                                                   : QString();
            // Only REFERENCES and UPDATE are written per column here; another privilege type is
            // passed over.
            if (sPrivilege.isEmpty())
                return;
            out << TDesignGrant { sPrivilege, Text(Rows, QStringLiteral("COLNAME")), grantee(Rows),
                Text(Rows, QStringLiteral("GRANTABLE")) == QLatin1String("G") ? QStringLiteral(" with grant option")
                                                                              : QString() };
        });
}

void TGrantReader::PostgreSQL()
{
    const QString sWhere
        = QStringLiteral(" where table_schema=") + Lit(s) + QStringLiteral(" and table_name=") + Lit(t);
    // The catalog lists a table privilege again for every column; granted
    // again per column it would fail for a column the rebuild dropped.
    QSet<QString> tableWide;
    // Kept as it was: a grantee that may pass the privilege on still may.
    const auto grantOption = [](const TDataSet &Rows) {
        return IsYes(Text(Rows, QStringLiteral("is_grantable"))) ? QStringLiteral(" with grant option") : QString();
    };
    // Identifies a grantee and privilege pair. The separator keeps the two parts apart: without it
    // "ab" with "c" and "a" with "bc" would give the same key.
    const auto key = [](const TDataSet &Rows) {
        return Text(Rows, QStringLiteral("grantee")) + u'\x01' + Text(Rows, QStringLiteral("privilege_type"));
    };
    // The owner's own privileges come with the table; granted again they
    // would change its privilege list.
    const auto own = [](const TDataSet &Rows) {
        return Rows.FindField(QStringLiteral("grantor"))
            && Text(Rows, QStringLiteral("grantor")) == Text(Rows, QStringLiteral("grantee"));
    };
    // This query has to run before the one on columns, which relies on the complete tableWide set.
    ForEachRow(QStringLiteral("select * from information_schema.table_privileges") + sWhere
            + QStringLiteral(" order by grantee, privilege_type"),
        [&](const TDataSet &Rows) {
            // The key is stored before the owner test, so that a privilege skipped here as the
            // owner's own is not taken up again column by column.
            tableWide.insert(key(Rows));
            if (own(Rows))
                return;
            out << TDesignGrant { Text(Rows, QStringLiteral("privilege_type")), QString(),
                Dq(Text(Rows, QStringLiteral("grantee"))), grantOption(Rows) };
        });
    ForEachRow(QStringLiteral("select * from information_schema.column_privileges") + sWhere
            + QStringLiteral(" order by grantee, column_name, privilege_type "),
        [&](const TDataSet &Rows) {
            if (tableWide.contains(key(Rows)) || own(Rows))
                return;
            out << TDesignGrant { Text(Rows, QStringLiteral("privilege_type")),
                Text(Rows, QStringLiteral("column_name")), Dq(Text(Rows, QStringLiteral("grantee"))),
                grantOption(Rows) };
        });
}

void TGrantReader::MySQL()
{
    // Without a schema in the name the table is in the current database.
    const QString sDb = s.isEmpty() ? QStringLiteral("database()") : Lit(s);
    // MySQL identifies an account by user and host together, written as 'user'@'host' with each
    // part quoted by itself.
    const auto account = [&](const TDataSet &Rows) {
        return Lit(Text(Rows, QStringLiteral("User"))) + u'@' + Lit(Text(Rows, QStringLiteral("Host")));
    };
    ForEachRow(QStringLiteral("select Host, User, Grantor, Table_priv from mysql.tables_priv where Db=") + sDb
            + QStringLiteral(" and Table_name=") + Lit(t) + QStringLiteral(" order by Host, User, Table_priv"),
        [&](const TDataSet &Rows) {
            const QString sPrivileges = Text(Rows, QStringLiteral("Table_priv"));
            // A row can exist with no table privilege, for example when the account holds only
            // column privileges. It would give a statement with nothing to grant.
            if (!sPrivileges.isEmpty())
                out << TDesignGrant { sPrivileges, QString(), account(Rows), QString() };
        });
    ForEachRow(QStringLiteral("select Host, User, Column_name, Column_priv from mysql.columns_priv where Db=") + sDb
            + QStringLiteral(" and Table_name=") + Lit(t)
            + QStringLiteral(" order by Column_name, Host, User, Column_priv "),
        [&](const TDataSet &Rows) {
            const QString sPrivileges = Text(Rows, QStringLiteral("Column_priv"));
            if (!sPrivileges.isEmpty())
                out << TDesignGrant { sPrivileges, Text(Rows, QStringLiteral("Column_name")), account(Rows),
                    QString() };
        });
}

} // namespace

// Never lets a standard exception out: a failure is logged and the records read up to then are
// returned. The caller can't tell such a partial list from a complete one except by the log.
QList<TDesignGrant> TDesignTableRun::ReadGrants(TKqExConnection &Connection, const QString &sOrgFullTableName)
{
    TDBVendorOp *Vendor = Connection.VendorOp();
    const TDesignProduct product = DesignProductOf(Vendor);
    QList<TDesignGrant> grants;
    try {
        TGrantReader Reader(Connection, sOrgFullTableName, grants);
        // The cast also sends vendor classes derived from TDBVendorOp_PostgreSQL72 to the
        // PostgreSQL reader when their product value is a different one.
        if (product == dpOracle)
            Reader.Oracle();
        else if (product == dpDB2)
            Reader.DB2();
        else if (product == dpPostgreSQL || dynamic_cast<TDBVendorOp_PostgreSQL72 *>(Vendor))
            Reader.PostgreSQL();
        else if (product == dpMySQL)
            Reader.MySQL();
    } catch (const std::exception &e) {
        // EVelqError carries its own message text, so it is preferred to what().
        const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
        Connection.Logger().WriteError(QStringLiteral("Grants of ") + sOrgFullTableName + QStringLiteral(" : ")
            + (pVelq ? pVelq->Message() : QString::fromUtf8(e.what())));
    }
    return grants;
}

QString TDesignTableRun::GrantStatement(
    TKqExConnection &Connection, const TDesignGrant &Grant, const QString &sFullTableName)
{
    // A copy, since the quoting below changes it in place and Grant is const. MySQL takes
    // backticks around a column, the other products double quotes.
    QString sColumn = Grant.sColumn;
    if (!sColumn.isEmpty())
        sColumn = DesignProductOf(Connection.VendorOp()) == dpMySQL
            ? u'`' + sColumn.replace(u'`', QLatin1String("``")) + u'`'
            : Dq(sColumn);
    // Privilege UPDATE on column A for "BOB" with the grant option gives: grant UPDATE ("A") on
    // S.T to "BOB" with grant option. The table name goes in as passed, so the caller must supply
    // it already quoted where it needs quotes.
    return QStringLiteral("grant ") + Grant.sPrivilege
        + (sColumn.isEmpty() ? QString() : QStringLiteral(" (") + sColumn + u')') + QStringLiteral(" on ")
        + sFullTableName + QStringLiteral(" to ") + Grant.sGrantee + Grant.sOption;
}

void TDesignTableRun::AddGrants(TKqExConnection &Connection, const QString &sOrgFullTableName, QStringList &ssSource)
{
    // The same name is used for reading and in the statements, so they have to run when the
    // rebuilt table bears the old table's name.
    for (const TDesignGrant &Grant : ReadGrants(Connection, sOrgFullTableName))
        ssSource << GrantStatement(Connection, Grant, sOrgFullTableName);
}
