#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TDBVendorOp;
class TERAttribute;
class TERDocument;
class TEREntity;
class TERRelation;
class TFKList;
class TKqExConnection;

// What the runner of a statement may do when the statement fails, and the
// state the database is left in then.
enum TDesignTableFlag : int
{
    dfOrgTableKept = 1, // the old table still exists
    dfTempTableExists = 2, // the new table exists under the temporary name
    dfNewTableFilled = 4, // the new table exists and holds the rows
    dfContinueOnError = 8, // the error is recorded and the run goes on
    dfIgnoreError = 16, // the error is ignored without a record
};

// The product a table is rebuilt on, from the class of the vendor operation
// (a subclass counts as its base class).
enum TDesignProduct
{
    dpOther,
    dpOracle,
    dpDB2,
    dpSQLServer,
    dpSQLServerCE,
    dpPostgreSQL,
    dpMySQL,
    dpSQLite,
    dpFirebird,
};
TDesignProduct DesignProductOf(const TDBVendorOp *VendorOp);

// One line of a rebuild: empty, a stage header ("-- " + title) or one
// statement with its flags (0 for the other two).
struct TDesignDDLLine
{
    QString sText;
    int nFlags = 0;
    // The stage title and the object the statement makes or changes, for
    // the report of a run stopped there.
    QString sStage;
    QString sObject;
    // Where the product cannot roll DDL back: the statement that reverses
    // this one once it ran (run in reverse order when the run stops), and the
    // statements that put back what it removed (run after all reversals).
    QString sUndo;
    QStringList ssRestore;
};
using TDesignDDLList = QList<TDesignDDLLine>;

// An object that hangs on the old table and goes when it is dropped (a view,
// a materialized view, a rule): dropped before the old table and made again
// after the new one has its name.
struct TDesignDependent
{
    QString sName;
    QString sDrop;
    QStringList ssCreate;
};

// An identity column of the new table whose sequence takes the old one's
// position and name.
struct TDesignIdentity
{
    QString sColumn;
    // The old column's sequence, quoted and schema-qualified, and its bare
    // name.
    QString sOldSequence;
    QString sSequenceName;
};

// A trigger of the old table as the server keeps it (MySQL: it has to go
// before the new table can take its name, and comes back if the run stops).
struct TDesignOrgTrigger
{
    QString sSchema;
    QString sName;
    QString sSource;
};

// One entry of an index column list: a column (with what follows it: a sort
// order, a collation, a prefix length) or an expression (sName holds it
// whole).
struct TIndexColumn
{
    QString sName;
    QString sSuffix;
    bool bExpression = false;
};
// The entries of a column list, cut at the commas outside brackets and
// quotes. A name in the quotes qs and qe (or in double quotes) loses them; an
// unquoted entry names the longest of ssColumnNames it starts with, blanks
// and all, else its first word.
QList<TIndexColumn> SplitIndexColumns(
    const QString &sColumns, const QStringList &ssColumnNames, QChar qs = u'"', QChar qe = u'"');

// Turns a one-table ER document into the ordered statements that create the
// table, or rebuild an existing one: create it under a temporary name, copy
// the rows, drop the old table and rename the new one, then indexes, key,
// comments, constraints, foreign keys and further statements.
class TDesignTable
{
public:
    TDesignTable() = default;
    TDesignTable(const TDesignTable &) = delete;
    TDesignTable &operator=(const TDesignTable &) = delete;

    // The statements; none when they cannot be built (a gap in the key
    // positions, an unknown index type, a same-name rebuild the product
    // cannot rename), with the reason in sError.
    std::unique_ptr<TDesignDDLList> CreateDDL(QString &sError) const;

    QString MakeCreateTable(const QString &sFullTableName, bool bPk) const;
    QString MakeDropTable(const QString &sFullTableName) const;
    QString OptionTableType() const { return QString(); }
    QString OptionColumn(const TERAttribute &Attribute) const;

    TDesignProduct Product() const;
    // A stopped run goes back: in one transaction (PostgreSQL, SQLite) or
    // statement by statement (MySQL).
    bool CanGoBack() const;

    TKqExConnection *m_Connection = nullptr;
    TERDocument *m_ERDocument = nullptr;
    // Its PName is the new full name, already schema-qualified and quoted.
    TEREntity *m_Entity = nullptr;
    QString m_sOrgFullTableName;
    QString m_sTempFullTableName;
    QString m_sPkName;
    bool m_bTemporary = false;
    // column=expression over the old table (aliased org).
    QStringList m_ssOldValues;
    QString m_sInnerOption;
    QString m_sOuterOption;
    // name=condition.
    QStringList m_ssCheckList;
    QStringList m_ssOptionalDDLList;
    const TFKList *m_OrgFkList = nullptr;
    const TFKList *m_OrgFkPkList = nullptr;
    // Read from the catalog of the old table before the run.
    QList<TDesignDependent> m_lstDependents;
    QList<TDesignIdentity> m_lstIdentities;
    QList<TDesignOrgTrigger> m_lstOrgTriggers;
    // The session's database (MySQL): triggers name their table without a
    // database, so they are made in the table's and the session goes back.
    QString m_sSessionSchema;

private:
    class TBuild;
};
