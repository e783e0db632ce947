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
};
using TDesignDDLList = QList<TDesignDDLLine>;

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

private:
    class TBuild;
};
