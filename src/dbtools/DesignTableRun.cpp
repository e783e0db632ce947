/*
 * Turns a table design request into a list of DDL statements and runs that list or writes it out
 * as a script. Prepare has to come first: it settles the names, checks that the temporary one is
 * free, fills the document and the generator, and keeps the generated list that Run and Script
 * share. m_ssErrors runs parallel to that list, one slot per line, so Script can mark the lines
 * for which the last Run recorded an error. A stopped run is undone by a rollback on PostgreSQL
 * and SQLite, and elsewhere by the undo and restore statements that the lines carry.
 */
#include "dbtools/DesignTableRun.h"

#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "db/connection/TableList.h"
#include "dbtools/DesignTableLoad.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

namespace {

const QString kNameTaken
    = QStringLiteral("テンポラリとして利用するテーブル名がすでに存在します。DDLを生成できません - %1");
const QString kCancelled = QStringLiteral("SQLを中断しました。");
const QString kScriptTitle = QStringLiteral("%1 のレイアウト変更");
const QString kScriptCaution = QStringLiteral("注意！！：テーブルに依存するオブジェクト（ビューなど）が削除される場合が"
                                              "あります。それらのオブジェクトは復元されません。");
const QString kErrorAbove = QStringLiteral("-- ↓このSQLでエラーが発生しました。");
const QString kErrorMessage = QStringLiteral("エラーメッセージ");

// A whole number cell of a grid; raises naming the cell when it is none.
int NumberCell(const QString &sText, const QString &sWhat)
{
    bool bOk = false;
    // Surrounding blanks are accepted, but the rest must be a whole number: " 2 " gives 2, while
    // "2a" raises. Blank text raises too, so the callers test for an empty cell first and supply
    // their own default.
    const int n = sText.trimmed().toInt(&bOk);
    if (!bOk)
        throw EVelqError(QStringLiteral("%1 is not a number: %2").arg(sWhat, sText));
    return n;
}

} // namespace

// The connection is held by reference and must outlive this object. The request is moved in and
// kept, as Run reads it again to tell a new table from an existing one.
TDesignTableRun::TDesignTableRun(TKqExConnection &Connection, TDesignTableRequest Request)
    : m_Connection(Connection)
    , m_Request(std::move(Request))
{
}

// Defined here because the header only forward-declares TERDocument, and the unique_ptr to it
// needs the complete type to delete it.
TDesignTableRun::~TDesignTableRun() = default;

TDesignProduct TDesignTableRun::Product() const
{
    return DesignProductOf(m_Connection.VendorOp());
}

void TDesignTableRun::Prepare()
{
    // The order is fixed: the probe needs the temporary name, and the document needs all the
    // names.
    MakeNames();
    ProbeName();
    BuildDocument();
    QString sError;
    // A null list means that the generator failed, and sError then carries its message.
    m_Statements = m_DesignTable.CreateDDL(sError);
    if (!m_Statements)
        throw EVelqError(sError);
    // One empty slot per line, so that Script can index the errors even before the first run.
    m_ssErrors = QStringList(m_Statements->size());
}

// The new table is built directly under its final name unless the old table still holds that name;
// then it is built under "$$" plus the old table's name. Rebuilding t as t goes through $$t, while
// renaming t to u builds u at once.
void TDesignTableRun::MakeNames()
{
    TKqExConnection &c = m_Connection;
    const QString &sSchema = m_Request.sSchema;
    const QString &sTable = m_Request.sTableName;
    m_sNewFullTableName = c.SafedFullObjectName(sSchema, sTable);
    const QString &O = m_Request.sOrgFullTableName;
    QString os, ot;
    if (!O.isEmpty())
        c.SepalateFullObjectName(O, os, ot);
    if (!sSchema.isEmpty()) {
        m_sOrgName = O;
        m_sTempFullTableName = c.SafedFullObjectName(sSchema, sTable);
        // The names are compared as exact text, so the request's old name has to be spelled the
        // way SafedFullObjectName writes it to count as the same table.
        if (!O.isEmpty() && m_sTempFullTableName == O)
            m_sTempFullTableName = c.SafedFullObjectName(os, QStringLiteral("$$") + ot);
    } else {
        // Without a schema in the request both names are reduced to the bare table identifier, so
        // an old name that carries a schema still matches a new name that has none.
        m_sOrgName = O.isEmpty() ? QString() : c.SafedIdentifier(ot);
        m_sTempFullTableName = c.SafedIdentifier(sTable);
        if (!O.isEmpty() && m_sTempFullTableName == m_sOrgName)
            m_sTempFullTableName = c.SafedIdentifier(QStringLiteral("$$") + ot);
    }
}

void TDesignTableRun::ReadUnderSavePoint(const std::function<void()> &Read)
{
    TKqExConnection &c = m_Connection;
    // A failed statement would abort an open PostgreSQL transaction; the
    // reads change nothing, so they are always rolled back.
    const QString sSavePoint = Product() == dpPostgreSQL && c.InTransaction() ? NewSavePointName() : QString();
    // An empty name means that no savepoint is wanted, and the reads then run directly.
    if (sSavePoint.isEmpty()) {
        Read();
        return;
    }
    c.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sSavePoint);
    // ROLLBACK TO leaves the savepoint itself defined, so the RELEASE is needed to remove it.
    const auto end = [&] {
        c.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sSavePoint);
        c.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sSavePoint);
    };
    // The error is passed on after the clean-up because ProbeName takes a failed read as its
    // answer.
    try {
        Read();
    } catch (const EVelqError &) {
        end();
        throw;
    }
    end();
}

void TDesignTableRun::ProbeName()
{
    TKqExConnection &c = m_Connection;
    const QString &T = m_sTempFullTableName;
    // Taken until shown otherwise: a query that succeeds proves that something of that name
    // exists, and the catalog is then not asked at all.
    bool bTaken = true;
    try {
        // The condition matches no row, so the query costs little even on a big table. Its result
        // is unused; what counts is whether it raises.
        ReadUnderSavePoint(
            [&] { c.Query1(QStringLiteral("select count(*) from ") + T + QStringLiteral(" where 0=1")); });
    } catch (const EVelqError &e) {
        bTaken = false;
        c.Logger().WriteDebug(QStringLiteral("Table name probe : ") + e.Message());
    }
    if (!bTaken) {
        // The query fails for reasons other than a missing table too (no
        // right, a busy server): only the catalog says the name is free.
        QString ts, tb;
        c.SepalateFullObjectName(T, ts, tb);
        // Without this the list could come from the cache and miss a table created since it was
        // filled.
        c.ClearTableListCache();
        const std::unique_ptr<TTableList> Tables = c.CreateTableList(ts, true, true);
        // The loop ends at the first match. Names that differ only in case count as the same, and
        // when the temporary name has no schema, a table of that name in any listed schema counts
        // as a clash.
        for (qsizetype i = 0; i < Tables->Count() && !bTaken; ++i) {
            const auto Info = Tables->GetTableInfo(i);
            bTaken = Info->TableName.compare(tb, Qt::CaseInsensitive) == 0
                && (ts.isEmpty() || Info->SchemaName.compare(ts, Qt::CaseInsensitive) == 0);
        }
    }
    if (bTaken)
        throw EVelqError(kNameTaken.arg(T));
}

// Translates the request into what the generator reads: a document holding the new table with its
// relations, and the settings and lists of m_DesignTable. For an existing table it also reads from
// the catalog what has to move over or be made again.
void TDesignTableRun::BuildDocument()
{
    const TDesignTableRequest &r = m_Request;
    const QString &N = m_sNewFullTableName;
    m_ERDocument = std::make_unique<TERDocument>();
    // The entity bears the final name, not the temporary one. The document owns it, and the
    // pointer kept here and in the generator is borrowed.
    auto *Entity = m_ERDocument->Add(std::make_unique<TEREntity>(m_ERDocument.get(), N, QString()));
    Entity->Comment = r.sTableComment;
    TDesignTable &d = m_DesignTable;
    // The generator gets plain pointers, so the connection, the document and the foreign-key lists
    // held by m_Request must stay alive as long as it uses them.
    d.m_Connection = &m_Connection;
    d.m_ERDocument = m_ERDocument.get();
    d.m_Entity = Entity;
    d.m_sOrgFullTableName = m_sOrgName;
    d.m_sTempFullTableName = m_sTempFullTableName;
    d.m_sPkName = r.sPkName;
    d.m_bTemporary = r.bTemporary;
    d.m_OrgFkList = r.OrgFkList.get();
    d.m_OrgFkPkList = r.OrgFkPkList.get();
    d.m_sInnerOption = r.sInnerOption;
    d.m_sOuterOption = r.sOuterOption;
    for (const auto &Column : r.lstColumns) {
        // A row without a name is skipped before its other cells are looked at, so a bad key
        // position there raises nothing.
        if (Column.sName.isEmpty())
            continue;
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = Column.sName;
        Attribute->DataType = Column.sDataType;
        Attribute->NotNull = Column.bNotNull;
        // The grid counts key positions from 1 and the attribute from 0: "1" becomes 0, "2"
        // becomes 1, and a blank cell becomes -1 for a column outside the key.
        Attribute->KeyIdx = Column.sKey.trimmed().isEmpty()
            ? -1
            : NumberCell(Column.sKey, QStringLiteral("The key position of %1").arg(Column.sName)) - 1;
        Attribute->DefaultValue = Column.sDefault;
        Attribute->Option = Column.sOption;
        Attribute->Comment = Column.sComment;
        Entity->Attributes().AddAttribute(std::move(Attribute));
        // Handed over as name=expression, such as total=org.price. A column without an expression
        // gets no entry.
        if (!Column.sOldValue.isEmpty())
            d.m_ssOldValues << Column.sName + u'=' + Column.sOldValue;
    }
    for (const auto &Index : r.lstIndexes) {
        if (Index.sName.isEmpty())
            continue;
        // A blank type means 0, a plain index.
        const int nType = Index.sType.trimmed().isEmpty()
            ? 0
            : NumberCell(Index.sType, QStringLiteral("The type of the index %1").arg(Index.sName));
        Entity->AddIndex(Index.sName, nType, Index.sColumns, Index.sOption);
    }
    for (const auto &Check : r.lstChecks) {
        if (!Check.sName.isEmpty())
            d.m_ssCheckList << Check.sName + u'=' + Check.sCondition;
    }
    // Builds the relations of both directions. The caller passes the parent and child table
    // itself, so that the new table's name replaces whatever the request holds on that side.
    const auto addRelation
        = [&](const TDesignTableRequest::TForeignKey &Fk, const QString &sParent, const QString &sChild) {
              auto Relation = std::make_unique<TERRelation>(m_ERDocument.get());
              Relation->PName = Fk.sName;
              Relation->SetEntityPName1(sParent);
              Relation->Attributes1 = Fk.sParentColumns;
              Relation->SetEntityPName2(sChild);
              Relation->Attributes2 = Fk.sChildColumns;
              Relation->FkOnDeleteOption = Fk.sDeleteRule;
              Relation->FkOnUpdateOption = Fk.sUpdateRule;
              m_ERDocument->Add(std::move(Relation));
          };
    // Here the new table is the child; in the loop after this one it is the parent that other
    // tables refer to.
    for (const auto &Fk : r.lstForeignKeys) {
        if (!Fk.sName.isEmpty())
            addRelation(Fk, Fk.sParentTable, N);
    }
    for (const auto &Fk : r.lstReferencingKeys) {
        if (!Fk.sName.isEmpty())
            addRelation(Fk, N, Fk.sChildTable);
    }
    // This assignment replaces the list, so it has to come before the grants are appended to it.
    d.m_ssOptionalDDLList = r.ssTriggers;
    // A new table has no predecessor whose columns, grants or dependents could be read.
    if (r.sOrgFullTableName.isEmpty())
        return;
    // One savepoint spans all these catalog reads. The column map comes first because both the
    // grants and the identities are renamed through it.
    ReadUnderSavePoint([&] {
        const QHash<QString, QString> carried = CarriedColumns();
        d.m_ssOptionalDDLList << CarriedGrants(carried);
        ReadOrgObjects(carried);
    });
}

QHash<QString, QString> TDesignTableRun::CarriedColumns()
{
    TKqExConnection &c = m_Connection;
    QHash<QString, QString> carried;
    const std::unique_ptr<TColumnList> columns = c.CreateTableColumnDetailList(m_Request.sOrgFullTableName);
    for (qsizetype i = 0; i < columns->Count(); ++i) {
        const QString &sOld = columns->GetColumnInfo(i)->Name();
        // Only a plain reference to the old column counts as carrying it over. For an old column
        // qty, "org.qty" in the row amount maps qty to amount, whereas "org.qty + 1" maps nothing.
        const QString sValue = QStringLiteral("org.") + c.SafedIdentifier(sOld);
        for (const auto &Column : m_Request.lstColumns) {
            if (!Column.sName.isEmpty() && Column.sOldValue.trimmed() == sValue) {
                carried.insert(sOld, Column.sName);
                // When several new columns take their values from the same old one, the first row
                // wins.
                break;
            }
        }
    }
    return carried;
}

// The old table's privileges for the new one: a column's privilege follows
// the column's new name, and goes with a column that is not carried over.
QStringList TDesignTableRun::CarriedGrants(const QHash<QString, QString> &Carried)
{
    QStringList grants;
    // Taken by value because the column name is changed below before the statement is made.
    for (TDesignGrant Grant : ReadGrants(m_Connection, m_Request.sOrgFullTableName)) {
        // An empty column marks a privilege on the whole table, which needs no renaming.
        if (!Grant.sColumn.isEmpty()) {
            if (!Carried.contains(Grant.sColumn)) {
                m_Connection.Logger().Write(QStringLiteral("The privilege %1 on the column %2 goes with it")
                                                .arg(Grant.sPrivilege, Grant.sColumn));
                continue;
            }
            Grant.sColumn = Carried.value(Grant.sColumn);
        }
        // The statement names the table by its final name, so it fits only once the new table
        // bears that name.
        grants << GrantStatement(m_Connection, Grant, m_sNewFullTableName);
    }
    return grants;
}

// Fills only the lists that the product needs; for the others they stay empty, and DependentNames
// then returns nothing.
void TDesignTableRun::ReadOrgObjects(const QHash<QString, QString> &Carried)
{
    TKqExConnection &c = m_Connection;
    const QString &O = m_Request.sOrgFullTableName;
    TDesignTable &d = m_DesignTable;
    switch (Product()) {
    case dpPostgreSQL:
        d.m_lstDependents = LoadDesignDependents(c, O);
        for (TDesignIdentity Identity : LoadDesignIdentities(c, O)) {
            // An identity belongs to its column: it is dropped with a column that is not carried
            // over, and otherwise follows the new name.
            if (!Carried.contains(Identity.sColumn))
                continue;
            Identity.sColumn = Carried.value(Identity.sColumn);
            d.m_lstIdentities << Identity;
        }
        break;
    case dpMySQL:
        d.m_lstOrgTriggers = LoadDesignTriggers(c, O);
        // Remembered so that GoBack can return the session to this database.
        d.m_sSessionSchema = c.GetCurrentSchema();
        break;
    default:
        break;
    }
}

QStringList TDesignTableRun::DependentNames() const
{
    QStringList names;
    for (const TDesignDependent &Dependent : m_DesignTable.m_lstDependents)
        names << Dependent.sName;
    return names;
}

void TDesignTableRun::Execute(const QString &sSql, bool bOwnSavePoint)
{
    if (!bOwnSavePoint) {
        m_Connection.ExecuteSQL(sSql);
        return;
    }
    // With a savepoint of its own, a tolerated failure undoes just this statement. On PostgreSQL
    // the error would otherwise leave the whole transaction refusing further statements.
    const QString sSavePoint = NewSavePointName();
    m_Connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sSavePoint);
    try {
        m_Connection.ExecuteSQL(sSql);
    } catch (const EVelqError &) {
        m_Connection.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sSavePoint);
        m_Connection.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sSavePoint);
        // Passed on so that Run can record the message and decide by the line's flags.
        throw;
    }
    m_Connection.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sSavePoint);
}

// Runs the lines in order until the end or the first error that is not tolerated, then commits or
// undoes the work according to the product. The statements' own errors are reported in the result
// and in m_ssErrors rather than thrown.
TDesignRunResult TDesignTableRun::Run(const TProgress &Progress, const std::atomic<bool> *pCancel)
{
    if (!m_Statements)
        throw EVelqError(QStringLiteral("The statements of the table have not been made."));
    TKqExConnection &c = m_Connection;
    const TDesignDDLList &lines = *m_Statements;
    // Clears the errors of an earlier run, so the script shows only those of this one.
    m_ssErrors = QStringList(lines.size());
    TDesignRunResult Result;
    Result.bNewTable = m_Request.sOrgFullTableName.isEmpty();
    // A big table takes its time to copy; a time-out there would only stop
    // the rebuild half-way.
    struct TTimeoutSuspension
    {
        TKqExConnection &c;
        // Members are initialised before the constructor's body runs, so this holds the setting
        // from before the change. The destructor puts it back on every way out, exceptions
        // included.
        const bool bWas = c.StatementTimeoutSuspended();
        explicit TTimeoutSuspension(TKqExConnection &Connection)
            : c(Connection)
        {
            c.SetStatementTimeoutSuspended(true);
        }
        ~TTimeoutSuspension() { c.SetStatementTimeoutSuspended(bWas); }
    } suspension(c);
    // The lines that succeeded, in the order they ran; GoBack reverses exactly these.
    QList<int> lstRun;

    const bool bTransaction = Product() == dpPostgreSQL || Product() == dpSQLite;
    QString sOuterSavePoint;
    if (bTransaction) {
        // Inside the user's open transaction a savepoint stands in for a transaction of our own: a
        // stop leaves the user's earlier work alone, and the commit stays with the user.
        if (c.InTransaction()) {
            sOuterSavePoint = NewSavePointName();
            c.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sOuterSavePoint);
        } else
            c.BeginTrans();
    }
    // Blank lines and "--" comment lines stay in the list for the script but are neither run nor
    // counted.
    const auto isStatement = [](const TDesignDDLLine &Line) {
        return !Line.sText.isEmpty() && !Line.sText.startsWith(QLatin1String("--"));
    };
    int nTotal = 0;
    for (const TDesignDDLLine &Line : lines)
        nTotal += isStatement(Line) ? 1 : 0;

    const auto rollBack = [&] {
        if (sOuterSavePoint.isEmpty())
            c.RollbackTrans();
        else {
            c.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sOuterSavePoint);
            c.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sOuterSavePoint);
        }
    };
    // For a comment line followed by two statements, Progress is called with (1, 0, 2) and then
    // (2, 1, 2).
    int nDone = 0;
    try {
        for (int i = 0; i < lines.size() && Result.Outcome != TDesignRunResult::roStopped; ++i) {
            const TDesignDDLLine &Line = lines.at(i);
            if (!isStatement(Line))
                continue;
            if (Progress)
                Progress(i, nDone, nTotal);
            QString sError;
            int nFlags = Line.nFlags;
            if (pCancel && pCancel->load()) {
                sError = kCancelled;
                Result.bCancelled = true;
                // Without this, a cancel that lands on a statement with tolerated errors would be
                // passed over and the run would go on.
                nFlags &= ~(dfContinueOnError | dfIgnoreError);
            } else {
                try {
                    // A statement whose failure stops the run needs no savepoint of its own, as
                    // the rollback of the whole run covers it.
                    Execute(Line.sText, bTransaction && (nFlags & (dfContinueOnError | dfIgnoreError)));
                } catch (const EVelqError &e) {
                    sError = e.Message();
                }
            }
            ++nDone;
            if (sError.isEmpty())
                lstRun << i;
            // An ignored error leaves no trace in the errors or the outcome, and since its line is
            // not in lstRun, its undo is not run either.
            if (sError.isEmpty() || (nFlags & dfIgnoreError))
                continue;
            m_ssErrors[i] = sError;
            if (nFlags & dfContinueOnError) {
                Result.Outcome = TDesignRunResult::roErrorsReported;
                continue;
            }
            // This outcome also ends the loop, through its condition.
            Result.Outcome = TDesignRunResult::roStopped;
            Result.nStopLine = i;
            Result.nStopFlags = nFlags;
            Result.sErrorMessage = sError;
            Result.sStopStage = Line.sStage;
            Result.sStopObject = Line.sObject;
            QString sStatement = Line.sText;
            // CRLF is replaced first; the other way round each pair would turn into two CRs.
            // "a\r\nb\nc" becomes "a\rb\rc".
            Result.sStopStatement
                = sStatement.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(u'\n', u'\r');
        }
    } catch (...) {
        // Not a statement's error (a progress handler that throws): the run's
        // own transaction is not left open.
        if (bTransaction) {
            // A failing rollback is only logged, so that the original exception is the one that
            // reaches the caller.
            try {
                rollBack();
            } catch (const EVelqError &e) {
                c.Logger().WriteError(QStringLiteral("Rollback of the table rebuild : ") + e.Message());
            }
        }
        throw;
    }

    const bool bStopped = Result.Outcome == TDesignRunResult::roStopped;
    if (bTransaction) {
        if (bStopped) {
            // Nothing of the run stays: the old table is as it was.
            rollBack();
            Result.nStopFlags = dfOrgTableKept;
        } else if (sOuterSavePoint.isEmpty())
            c.CommitTrans();
        else
            c.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sOuterSavePoint);
    } else if (bStopped && !Result.bNewTable && GoBack(lstRun, Result)) {
        // Reversed statement by statement.
    } else if (bStopped && !Result.bNewTable && (Result.nStopFlags & dfOrgTableKept)
        && (Result.nStopFlags & dfTempTableExists)) {
        // Reached when GoBack had nothing to run: the old table is still in place and only the new
        // one is left over. If the drop fails, dfTempTableExists stays set and tells the caller
        // that the table remains.
        try {
            c.ExecuteSQL(m_DesignTable.MakeDropTable(m_sTempFullTableName));
            Result.nStopFlags &= ~dfTempTableExists;
        } catch (const EVelqError &e) {
            c.Logger().Write(QStringLiteral("Drop of the new table : ") + e.Message());
        }
    }
    // The catalog lists other windows read (the tree, a schema comparison)
    // know the table as it is now.
    c.ClearTableListCache();
    c.ClearTableColumnCache();
    return Result;
}

// Gathers all the statements first and then runs them, carrying on after a failure so that as much
// as possible is put back. True means that there was something to run, not that all of it
// succeeded.
bool TDesignTableRun::GoBack(const QList<int> &lstRun, TDesignRunResult &Result)
{
    TKqExConnection &c = m_Connection;
    const TDesignDDLList &lines = *m_Statements;
    QStringList ssSql;
    for (qsizetype i = lstRun.size() - 1; i >= 0; --i) {
        if (!lines.at(lstRun.at(i)).sUndo.isEmpty())
            ssSql << lines.at(lstRun.at(i)).sUndo;
    }
    for (const int nLine : lstRun)
        ssSql << lines.at(nLine).ssRestore;
    if (ssSql.isEmpty())
        return false;
    m_bGoingBack.store(true);
    for (const QString &sSql : ssSql) {
        try {
            c.ExecuteSQL(sSql);
        } catch (const EVelqError &e) {
            c.Logger().WriteError(QStringLiteral("Going back from the table rebuild : ") + e.Message());
            Result.ssGoBackErrors << e.Message().trimmed() + QStringLiteral(" : ") + sSql;
        }
    }
    // The statements may have left the session in another database.
    const QString sSession = m_DesignTable.m_sSessionSchema;
    // Empty unless an existing MySQL table is being rebuilt, as only then does ReadOrgObjects set
    // it.
    if (!sSession.isEmpty()) {
        try {
            if (c.GetCurrentSchema() != sSession)
                c.SetCurrentSchema(sSession);
        } catch (const EVelqError &e) {
            c.Logger().WriteError(QStringLiteral("Current database after the table rebuild : ") + e.Message());
        }
    }
    m_bGoingBack.store(false);
    // After any failure the flags keep the state at the stop, as the old table cannot be reported
    // as kept.
    if (Result.ssGoBackErrors.isEmpty())
        Result.nStopFlags = dfOrgTableKept;
    return true;
}

QString TDesignTableRun::Script(TDateTime Date, const QString &sUserName, const TFormatSettings &Settings) const
{
    const QString sRule(80, u'-');
    QStringList out;
    out << sRule << QStringLiteral("-- ") + kScriptTitle.arg(m_sNewFullTableName);
    if (Product() == dpPostgreSQL || Product() == dpMySQL)
        out << QStringLiteral("--   ") + kScriptCaution;
    out << QStringLiteral("--   ") + DateToStr(Date, Settings) + u' ' + sUserName << sRule << QString();
    // Before Prepare there is no list, and the script consists of its header alone.
    for (int i = 0; m_Statements && i < m_Statements->size(); ++i) {
        const QString sLine = m_Statements->at(i).sText.trimmed();
        const QString &sError = m_ssErrors.at(i);
        if (!sError.isEmpty()) {
            // A "*/" in the message would end the comment early.
            QString sMessage = sError.trimmed();
            sMessage.replace(QLatin1String("*/"), QLatin1String("* /"));
            out << kErrorAbove
                << QStringLiteral("/* ") + kErrorMessage + QStringLiteral(" : ") + sMessage + QStringLiteral(" */");
        }
        out << sLine;
        // The "/" separator follows statements only; blank lines and comments are written as they
        // are.
        if (!sLine.isEmpty() && !sLine.startsWith(QLatin1String("--")) && !sLine.startsWith(QLatin1String("/*")))
            out << QStringLiteral("/") << QString();
    }
    QString sText;
    for (const QString &sLine : out)
        sText += sLine + QLatin1String("\r\n");
    // Line breaks inside the statements vary, so the whole text is brought to single CRs here,
    // CRLF first so that a pair does not count twice.
    return sText.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(u'\n', u'\r');
}
