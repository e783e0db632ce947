#pragma once

#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "dbtools/DesignTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class TERDocument;
class TFKList;
class TKqExConnection;

// What the table design window hands over: the texts of its boxes and grid
// rows as the user entered them. Foreign-key names and columns come quoted.
struct TDesignTableRequest
{
    struct TColumn
    {
        QString sName;
        QString sDataType;
        bool bNotNull = false;
        // The 1-based key position as entered; empty when not in the key.
        QString sKey;
        QString sDefault;
        QString sOption;
        QString sComment;
        // The SELECT expression over the old table (aliased org) the column
        // takes its values from; empty for none.
        QString sOldValue;
    };
    struct TIndex
    {
        QString sName;
        // 0 index, 1 unique index, 2 unique constraint; empty means 0.
        QString sType;
        QString sColumns;
        QString sOption;
    };
    struct TCheck
    {
        QString sName;
        QString sCondition;
    };
    struct TForeignKey
    {
        QString sName;
        QString sParentTable;
        QString sParentColumns;
        QString sChildTable;
        QString sChildColumns;
        QString sDeleteRule;
        QString sUpdateRule;
    };

    QString sSchema;
    QString sTableName;
    // The existing table's full name; empty for a new table.
    QString sOrgFullTableName;
    bool bTemporary = false;
    QString sPkName;
    QString sTableComment;
    QList<TColumn> lstColumns;
    QList<TIndex> lstIndexes;
    QList<TCheck> lstChecks;
    // The table's own foreign keys (its child table is ignored: it is the
    // new table) and those of other tables that reference it (the parent
    // table is ignored likewise).
    QList<TForeignKey> lstForeignKeys;
    QList<TForeignKey> lstReferencingKeys;
    QString sInnerOption;
    QString sOuterOption;
    QStringList ssTriggers;
    // The old table's foreign keys and those that reference it, as read.
    std::shared_ptr<const TFKList> OrgFkList;
    std::shared_ptr<const TFKList> OrgFkPkList;
};

// One privilege held on a table or on one of its columns; the grantee as
// the statement writes it, and what follows it (" with grant option").
struct TDesignGrant
{
    QString sPrivilege;
    QString sColumn;
    QString sGrantee;
    QString sOption;
};

// How a run ended.
struct TDesignRunResult
{
    enum TOutcome
    {
        roSucceeded,
        roErrorsReported, // every statement ran; some recorded an error
        roStopped,
    };
    TOutcome Outcome = roSucceeded;
    // The line of the statement list that stopped the run, -1 for none.
    int nStopLine = -1;
    // Its flags as left after the run: dfTempTableExists is cleared when the
    // new table was dropped again, and a rolled-back run reads as
    // dfOrgTableKept only.
    int nStopFlags = 0;
    // The failing statement with its line breaks as single CRs.
    QString sStopStatement;
    QString sErrorMessage;
    // The stage and the object of that statement.
    QString sStopStage;
    QString sStopObject;
    // The messages of the statements that failed while the run went back
    // (the old table is then not whole again).
    QStringList ssGoBackErrors;
    bool bCancelled = false;
    bool bNewTable = false;
};

// One rebuild or creation of a table: the request becomes a one-table ER
// document and a statement list (Prepare), which is run statement by
// statement (Run) or written as a script (Script).
//
// On PostgreSQL and SQLite the whole run is one transaction (a savepoint
// inside a transaction the user has open), with a savepoint around each
// statement whose error is only recorded or ignored; a stop rolls back, so
// the old table stays as it was. On MySQL a stop reverses the statements
// that ran, so the old table and what hangs on it are as they were. Other
// products run line by line. Statements run without the statement
// time-out.
class TDesignTableRun
{
public:
    // Per statement before it runs: the statement list line, the number of
    // statements run so far and the number to run.
    using TProgress = std::function<void(int nLine, int nDone, int nTotal)>;

    TDesignTableRun(TKqExConnection &Connection, TDesignTableRequest Request);
    ~TDesignTableRun();
    TDesignTableRun(const TDesignTableRun &) = delete;
    TDesignTableRun &operator=(const TDesignTableRun &) = delete;

    // Names, the probe of the temporary name, the document and the
    // statements. Raises when the name is taken or the statements cannot be
    // built (with the generator's message); reads the grants of an existing
    // table from the catalog.
    void Prepare();

    // Runs the statements; pCancel, when given, is read before each one and a
    // set flag stops the run like a failure of that statement.
    TDesignRunResult Run(const TProgress &Progress = {}, const std::atomic<bool> *pCancel = nullptr);

    // The script of the statements with the errors of the last run marked;
    // date and user fill its header.
    QString Script(
        TDateTime Date, const QString &sUserName, const TFormatSettings &Settings = DefaultFormatSettings()) const;

    const TDesignDDLList &Statements() const { return *m_Statements; }
    // One entry per statement line: the error recorded for it, or empty.
    const QStringList &Errors() const { return m_ssErrors; }
    // The objects that hang on the old table and are dropped and made again
    // with it (read by Prepare).
    QStringList DependentNames() const;
    // True while a stopped run goes back: a cancel must not stop that.
    bool GoingBack() const { return m_bGoingBack.load(); }
    const QString &NewFullTableName() const { return m_sNewFullTableName; }
    const QString &TempFullTableName() const { return m_sTempFullTableName; }
    TDesignProduct Product() const;

    // One GRANT statement per privilege held on the old table, by product;
    // a failed catalog read ends the reading (logged) and keeps the lines
    // read so far.
    static void AddGrants(TKqExConnection &Connection, const QString &sOrgFullTableName, QStringList &ssSource);
    static QList<TDesignGrant> ReadGrants(TKqExConnection &Connection, const QString &sOrgFullTableName);
    static QString GrantStatement(
        TKqExConnection &Connection, const TDesignGrant &Grant, const QString &sFullTableName);

private:
    void MakeNames();
    // Runs catalog reads, under a savepoint that is rolled back inside an
    // open PostgreSQL transaction.
    void ReadUnderSavePoint(const std::function<void()> &Read);
    void ProbeName();
    void BuildDocument();
    // The old table's columns that keep their values, by old name: the new
    // name.
    QHash<QString, QString> CarriedColumns();
    void ReadOrgObjects(const QHash<QString, QString> &Carried);
    QStringList CarriedGrants(const QHash<QString, QString> &Carried);
    // Reverses what a stopped run did on a product without transactional
    // DDL: the statements run, in order; false when there was nothing to
    // reverse.
    bool GoBack(const QList<int> &lstRun, TDesignRunResult &Result);
    // Runs one statement; on PostgreSQL and SQLite an error that does not stop
    // the run is rolled back to a savepoint of its own.
    void Execute(const QString &sSql, bool bOwnSavePoint);

    TKqExConnection &m_Connection;
    TDesignTableRequest m_Request;
    QString m_sNewFullTableName;
    QString m_sTempFullTableName;
    QString m_sOrgName;
    std::unique_ptr<TERDocument> m_ERDocument;
    TDesignTable m_DesignTable;
    std::unique_ptr<TDesignDDLList> m_Statements;
    QStringList m_ssErrors;
    std::atomic<bool> m_bGoingBack { false };
};
