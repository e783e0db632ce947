/*
 * Runs an SQL script file against one database connection from a dialog, with the work done on a
 * separate thread. btOkClick gathers the settings into a TRun, reserves the connection and starts
 * the worker, which then posts FinishRun back to the dialog's thread. FinishRun joins the worker,
 * releases the connection, commits if nothing failed and reports the counts. While m_Run is set a
 * run is in progress: closing the dialog only asks for cancellation, and a second run is refused.
 * Connections come from the main window when it is a TfrmSqlEx, and otherwise from m_Connection
 * alone.
 */
#include "editor/frmSqlScript.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "editor/DatabaseBoxDelegate.h"
#include "shell/SqlExConnections.h"
#include "shell/frmSqlEx.h"
#include "transfer/ScriptRunner.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace {

// Null when the main window is of another class; callers then fall back on m_Connection.
TfrmSqlEx *Main()
{
    return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

} // namespace

// One run: what the worker uses, and what it leaves for the dialog.
struct TfrmSqlScript::TRun
{
    // Kept from the start of the run, because the database box can still be changed before
    // FinishRun commits.
    QString sDatabaseName;
    bool bUseTransaction = false;
    // Set and read on the dialog's thread only; the worker learns of the cancellation through
    // Runner.
    bool bCancelled = false;
    std::unique_ptr<QFile> Script;
    // Null when no log file was named.
    std::unique_ptr<TScriptLogWriter> Log;
    std::unique_ptr<TScriptRunner> Runner;
    // Taken by btOkClick, used by the worker through its token, and released by FinishRun after
    // the join.
    TKqBusyReservation Reservation;
    // Carries an exception from the worker to FinishRun, which rethrows it on the dialog's thread.
    std::exception_ptr Error;
    // Must be joined before the TRun is destroyed: a std::thread that is still joinable ends the
    // program in its destructor.
    std::thread Worker;
};

TfrmSqlScript::TfrmSqlScript(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("frmSqlScript"));
    setWindowTitle(QStringLiteral("スクリプトの実行"));

    cmbDatabase = new QComboBox(this);
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    cmbDatabase->setMaxVisibleItems(16);
    m_DatabaseBoxDelegate = new TDatabaseBoxDelegate(TDatabaseBoxDelegate::dblScriptDialog, cmbDatabase);
    cmbDatabase->setItemDelegate(m_DatabaseBoxDelegate);
    btConnection = new QPushButton(QStringLiteral("接続"), this);
    btConnection->setObjectName(QStringLiteral("btConnection"));
    txRunScriptFile = new QLineEdit(this);
    txRunScriptFile->setObjectName(QStringLiteral("txRunScriptFile"));
    sbRunScriptFile = new QToolButton(this);
    sbRunScriptFile->setObjectName(QStringLiteral("sbRunScriptFile"));
    sbRunScriptFile->setText(QStringLiteral("..."));
    sbRunScriptFile->setToolTip(QStringLiteral("スクリプトファイルを選択"));
    cmbEncoding = new QComboBox(this);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    // Takes index 0, so the named encodings start at 1 and btOkClick subtracts one to look them
    // up.
    cmbEncoding->addItem(QStringLiteral("(自動検出)"));
    cmbEncoding->addItems(GetEncodingDisplayNames());
    cmbEncoding->setCurrentIndex(0);
    txLogfile = new QLineEdit(this);
    txLogfile->setObjectName(QStringLiteral("txLogfile"));
    sbLogfile = new QToolButton(this);
    sbLogfile->setObjectName(QStringLiteral("sbLogfile"));
    sbLogfile->setText(QStringLiteral("..."));
    sbLogfile->setToolTip(QStringLiteral("ログファイルを選択"));
    btOpenLogfile = new QPushButton(QStringLiteral("開く"), this);
    btOpenLogfile->setObjectName(QStringLiteral("btOpenLogfile"));
    cmbSeparator = new QComboBox(this);
    cmbSeparator->setObjectName(QStringLiteral("cmbSeparator"));
    // btOkClick casts the index straight to TMultiSqlSeparator, so the entries must stay in the
    // order of that enum.
    cmbSeparator->addItems({ QStringLiteral("セミコロン(\";\")"), QStringLiteral("スラッシュ(\"/\")のみの行"),
        QStringLiteral("GOのみの行") });
    cmbSeparator->setCurrentIndex(0);
    ckUseTransaction = new QCheckBox(QStringLiteral("トランザクション制御を行う"), this);
    ckUseTransaction->setObjectName(QStringLiteral("ckUseTransaction"));
    ckErrorStop = new QCheckBox(QStringLiteral("エラーで停止する"), this);
    ckErrorStop->setObjectName(QStringLiteral("ckErrorStop"));
    ckErrorStop->setChecked(true);
    btOk = new QPushButton(QStringLiteral("実行"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *grid = new QGridLayout;
    int nRow = 0;
    // Puts label, field and up to two buttons in columns 0 to 3 of the next row; a null button
    // leaves its cell empty.
    const auto addRow = [&](const QString &sLabel, QWidget *pField, QWidget *pButton, QWidget *pExtra = nullptr) {
        grid->addWidget(new QLabel(sLabel, this), nRow, 0);
        grid->addWidget(pField, nRow, 1);
        if (pButton)
            grid->addWidget(pButton, nRow, 2);
        if (pExtra)
            grid->addWidget(pExtra, nRow, 3);
        ++nRow;
    };
    addRow(QStringLiteral("データベース"), cmbDatabase, btConnection);
    addRow(QStringLiteral("スクリプトファイル"), txRunScriptFile, sbRunScriptFile);
    addRow(QStringLiteral("文字コード"), cmbEncoding, nullptr);
    addRow(QStringLiteral("ログファイル"), txLogfile, sbLogfile, btOpenLogfile);
    addRow(QStringLiteral("SQL区切り"), cmbSeparator, nullptr);
    grid->addWidget(ckUseTransaction, nRow++, 1, 1, 3);
    grid->addWidget(ckErrorStop, nRow++, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(560, 280);

    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    main.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    main.LoadPicture(sbRunScriptFile, QStringLiteral("Common"), QStringLiteral("folder"));
    main.LoadPicture(sbLogfile, QStringLiteral("Common"), QStringLiteral("folder"));
    // The state pictures of the database box, hidden: its entries draw them.
    imgNoActive = new TImage(this);
    imgActive = new TImage(this);
    imgActive_ReadOnly = new TImage(this);
    for (TImage *pImage : { imgNoActive, imgActive, imgActive_ReadOnly })
        pImage->hide();
    main.LoadPicture(imgNoActive, QStringLiteral("Common"), QStringLiteral("db_noactive"));
    main.LoadPicture(imgActive, QStringLiteral("Common"), QStringLiteral("db_active"));
    main.LoadPicture(imgActive_ReadOnly, QStringLiteral("Common"), QStringLiteral("db_active_readonly"));
    // Has to follow the LoadPicture calls, so that the delegate is given the loaded pictures.
    m_DatabaseBoxDelegate->SetPictures(imgNoActive->Picture(), imgActive->Picture(), imgActive_ReadOnly->Picture());
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btClose);

    // The handlers go through GuardHandler because some of them throw to report a failure, and Qt
    // does not support exceptions passing out of a slot.
    connect(cmbDatabase, &QComboBox::currentIndexChanged, this, [this] { GuardHandler([this] { cmbDatabaseChange(); }); });
    connect(btConnection, &QPushButton::clicked, this, [this] { GuardHandler([this] { btConnectionClick(); }); });
    connect(sbRunScriptFile, &QToolButton::clicked, this, [this] { GuardHandler([this] { sbRunScriptFileClick(); }); });
    connect(sbLogfile, &QToolButton::clicked, this, [this] { GuardHandler([this] { sbLogfileClick(); }); });
    connect(btOpenLogfile, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOpenLogfileClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &TfrmSqlScript::reject);
}

// The worker uses both this dialog and the TRun, so it has to end before either goes away. The
// wait lasts until the cancelled run returns. A FinishRun still queued is dropped by Qt along with
// the dialog, so nothing is committed.
TfrmSqlScript::~TfrmSqlScript()
{
    if (m_Run) {
        CancelRun();
        if (m_Run->Worker.joinable())
            m_Run->Worker.join();
    }
}

// FormShow runs on the first showing only; showing the dialog again keeps the user's choices.
void TfrmSqlScript::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    if (!m_bShown) {
        m_bShown = true;
        GuardHandler([this] { FormShow(); });
    }
}

// During a run the close request becomes a cancel request and the dialog stays open, since
// FinishRun still has to report. The user closes it again afterwards.
void TfrmSqlScript::closeEvent(QCloseEvent *pEvent)
{
    if (m_Run) {
        CancelRun();
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}

void TfrmSqlScript::reject()
{
    // Esc and the close button end a run first; the dialog stays to report it.
    if (m_Run) {
        CancelRun();
        return;
    }
    QDialog::reject();
}

// Fills the database box and selects the entry for m_Connection. If that is not listed the first
// entry is taken, and with an empty list none.
void TfrmSqlScript::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    QStringList ssNames;
    if (const TfrmSqlEx *pMain = Main())
        ssNames = pMain->EnumDatabase(true);
    else if (m_Connection)
        ssNames << m_Connection->DatabaseName();
    {
        // Clearing and filling the box would call cmbDatabaseChange for passing states; it is
        // called once below instead, when the choice is settled.
        const QSignalBlocker blocker(cmbDatabase);
        cmbDatabase->clear();
        cmbDatabase->addItems(ssNames);
        const int nIndex = m_Connection ? ssNames.indexOf(m_Connection->DatabaseName()) : -1;
        cmbDatabase->setCurrentIndex(nIndex >= 0 ? nIndex : (ssNames.isEmpty() ? -1 : 0));
    }
    cmbDatabaseChange();
    if (m_Connection) {
        // A connection already inside a transaction cannot have one begun and committed by the
        // script run, so the option is unchecked and locked.
        const bool bFree = !m_Connection->InTransaction();
        ckUseTransaction->setEnabled(bFree);
        if (!bFree)
            ckUseTransaction->setChecked(false);
    }
}

QString TfrmSqlScript::DatabaseName() const
{
    return cmbDatabase->currentText();
}

// Sets the two buttons from the chosen database and m_Run. It is called again after connecting and
// after a run, as both change the answer.
void TfrmSqlScript::cmbDatabaseChange()
{
    const QString sName = DatabaseName();
    const TKqExConnection *pConnection = nullptr;
    if (const TfrmSqlEx *pMain = Main())
        pConnection = sName.isEmpty() ? nullptr : pMain->GetConnection(sName);
    else if (m_Connection && m_Connection->DatabaseName() == sName)
        pConnection = m_Connection;
    // Connecting is offered for a chosen name that has no connection yet.
    btConnection->setEnabled(!sName.isEmpty() && !pConnection);
    // Running needs an idle dialog and an open, writable connection; btOkClick checks the same
    // conditions again.
    btOk->setEnabled(!m_Run && pConnection && pConnection->Connected() && !pConnection->IsReadOnly());
}

void TfrmSqlScript::btConnectionClick()
{
    if (TfrmSqlEx *pMain = Main(); pMain && !DatabaseName().isEmpty())
        pMain->OpenDatabase(DatabaseName(), true, false);
    cmbDatabaseChange();
    // The index has not changed, so the box is repainted explicitly to show the new state picture.
    cmbDatabase->update();
}

void TfrmSqlScript::sbRunScriptFileClick()
{
    // OnChooseScriptFile, when set, stands in for the file dialog. An empty result means nothing
    // was chosen.
    const QString sFile = OnChooseScriptFile
        ? OnChooseScriptFile()
        : QFileDialog::getOpenFileName(this, QStringLiteral("スクリプトの選択"), txRunScriptFile->text(),
              QStringLiteral("SQLファイル (*.sql);;DDLファイル (*.ddl);;テキストファイル (*.txt);;すべてのファイル (*)"));
    if (sFile.isEmpty())
        return;
    txRunScriptFile->setText(sFile);
    // Proposes a log beside the script, but never replaces a name already entered.
    // completeBaseName drops only the last suffix, so "a.b.sql" gives "a.b.log".
    if (txLogfile->text().isEmpty()) {
        const QFileInfo info(sFile);
        txLogfile->setText(info.dir().filePath(info.completeBaseName() + QStringLiteral(".log")));
    }
}

void TfrmSqlScript::sbLogfileClick()
{
    QString sFile = OnChooseLogFile ? OnChooseLogFile()
                                    : QFileDialog::getSaveFileName(this, QStringLiteral("ログファイルの選択"),
                                          txLogfile->text(), QStringLiteral("ログファイル (*.log);;すべてのファイル (*)"));
    if (sFile.isEmpty())
        return;
    // "result" becomes "result.log", while "result.txt" is kept.
    if (QFileInfo(sFile).suffix().isEmpty())
        sFile += QStringLiteral(".log");
    txLogfile->setText(sFile);
}

void TfrmSqlScript::btOpenLogfileClick()
{
    if (!txLogfile->text().isEmpty())
        ShellServices().MainWindow().OpenWithDesktop(txLogfile->text());
}

// Checks and opens everything that can fail before the thread starts. The run stays in a local
// pointer until then, so an exception from opening the script or the log leaves m_Run null and the
// dialog usable.
void TfrmSqlScript::btOkClick()
{
    if (m_Run)
        return;
    const QString sName = DatabaseName();
    TfrmSqlEx *pMain = Main();
    if (pMain) {
        if (sName.isEmpty())
            return;
        // The database may have been closed since the button was enabled, so it is opened again
        // and the connection fetched anew; the test below covers a null result.
        pMain->OpenDatabase(sName, true, false);
        m_Connection = pMain->GetConnection(sName);
    }
    if (!m_Connection || !m_Connection->Connected() || m_Connection->IsReadOnly())
        return;
    // Placed before the script, the log and the transaction, so an exception from here leaves
    // nothing behind.
    TSqlExConnections::ConfirmProductionDatabase(m_Connection);

    auto run = std::make_unique<TRun>();
    run->sDatabaseName = sName;
    const QString sScript = txRunScriptFile->text();
    run->Script = std::make_unique<QFile>(sScript);
    if (sScript.isEmpty() || !run->Script->open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open the script \"%1\": %2").arg(sScript, run->Script->errorString()));
    // Index 0, or no choice, detects the encoding from the file. Index 3 stands for entry 2 of the
    // encoding list.
    const TEncoding *encoding = cmbEncoding->currentIndex() <= 0 ? DetectFileEncoding(sScript)
                                                                 : GetEncodingByIndex(cmbEncoding->currentIndex() - 1);
    // Reached when no encoding was found; the runner and the log are both given the same one.
    if (!encoding)
        encoding = GetDefaultEncoding();
    if (!txLogfile->text().isEmpty())
        run->Log = TScriptLogWriter::Open(txLogfile->text(), encoding);
    run->Runner = std::make_unique<TScriptRunner>(m_Connection);
    run->Runner->m_sLogfile = txLogfile->text();
    run->Runner->m_Encoding = encoding;
    // max turns an index of -1, no selection, into the first separator.
    run->Runner->m_SqlSeparator = static_cast<TMultiSqlSeparator>(std::max(0, cmbSeparator->currentIndex()));
    // Called while the script runs on the worker. The text is made there from the runner's counts,
    // and only the finished string is queued to the dialog's thread, because widgets may not be
    // touched from another one.
    run->Runner->m_OnNotifyEvent = [this](TScriptRunner &Runner) {
        const QString sText = QStringLiteral("SQL実行中 %1 件正常、%2 件エラー")
                                  .arg(Runner.m_nSuccessCount)
                                  .arg(Runner.m_nFailureCount);
        QMetaObject::invokeMethod(this, [this, sText] { StatusBar1->showMessage(sText); }, Qt::QueuedConnection);
    };
    // A locked option counts as off, whatever its check shows.
    run->bUseTransaction = ckUseTransaction->isEnabled() && ckUseTransaction->isChecked();
    if (run->bUseTransaction) {
        if (pMain)
            pMain->BeginTrans(sName);
        else
            m_Connection->BeginTrans();
    }
    // Read here because the worker must not access the check box.
    const bool bErrorStop = ckErrorStop->isChecked();
    // Reserved before the thread starts and held until FinishRun, so that no other work can take
    // the connection between this click and the script's first statement.
    run->Reservation = m_Connection->ReserveBusy();
    // The worker gets plain pointers, while m_Run owns the object. Moving the unique_ptr does not
    // move the TRun itself, so pRun stays valid until FinishRun or the destructor has joined the
    // thread.
    TRun *pRun = run.get();
    TKqExConnection *pConnection = m_Connection;
    // Set before the thread exists, so that a very short run already finds it in FinishRun.
    m_Run = std::move(run);
    btOk->setEnabled(false);
    pRun->Worker = std::thread([this, pRun, pConnection, bErrorStop] {
        {
            // The inner block ends this scope before FinishRun is posted. The token ties the
            // worker to the reservation made for this run.
            const TKqRunScope scope(pConnection->BusyState(), pRun->Reservation.Token());
            try {
                pRun->Runner->RunScript(*pRun->Script, pRun->Log.get(), bErrorStop);
                pRun->Log.reset(); // written out here, so a full disk is reported
            } catch (...) {
                // An exception leaving the thread function would end the program, so it is stored
                // for FinishRun.
                pRun->Error = std::current_exception();
            }
        }
        // Queued, so that FinishRun runs on the dialog's thread and can join this one.
        QMetaObject::invokeMethod(this, [this] { GuardHandler([this] { FinishRun(); }); }, Qt::QueuedConnection);
    });
}

// Only asks for the end and returns at once; the run is over when FinishRun arrives. Runner is
// told to stop with the script, and the connection to break off the statement now being executed.
// Repeated calls are harmless to the state kept here, as the flag simply stays set.
void TfrmSqlScript::CancelRun()
{
    if (!m_Run)
        return;
    m_Run->bCancelled = true;
    m_Run->Runner->Cancel();
    if (m_Connection)
        m_Connection->CancelAsyncSql();
}

// Ends the run on the dialog's thread. The order matters: the thread is joined before its results
// are read, and the connection is released before it is used for the commit.
void TfrmSqlScript::FinishRun()
{
    if (!m_Run)
        return;
    // Leaves m_Run null from here on, so the buttons can be enabled again and the dialog can
    // close, even if an exception leaves this method. The local pointer destroys the run at the
    // end.
    const std::unique_ptr<TRun> run = std::move(m_Run);
    // After the join the counts and Error can be read without a lock.
    run->Worker.join();
    run->Reservation.Release();
    // A cancel request left on the connection could hit the next statement, so it is withdrawn
    // once the worker is gone.
    if (run->bCancelled && m_Connection)
        m_Connection->ClearCancelRequest();
    StatusBar1->clearMessage();
    // Enables the run button again, which needs m_Run to be null already.
    cmbDatabaseChange();
    const int nSuccess = run->Runner->m_nSuccessCount;
    int nFailure = run->Runner->m_nFailureCount;
    try {
        // Does nothing after a normal run, as the worker has already closed the log. If the script
        // threw, the log is still open and is closed here, before the error is passed on.
        run->Log.reset();
        if (run->Error)
            std::rethrow_exception(run->Error);
    } catch (const EVelqAbort &) {
        // A cancelled run ends failed; its transaction stays open.
        nFailure = std::max(nFailure, 1);
    } catch (const std::exception &) {
        // The call at the end is not reached when the error is rethrown, so the listener is told
        // here first.
        if (OnRunFinished)
            OnRunFinished();
        throw;
    }
    // One failed statement is enough to prevent the commit, even if the script was allowed to go
    // on after errors. With 9 successes and 1 failure the transaction stays open, and the user
    // decides what becomes of it.
    if (run->bUseTransaction && nFailure == 0) {
        // Goes the same way as the begin in btOkClick: through the main window if there is one, or
        // else directly on the connection.
        if (TfrmSqlEx *pMain = Main())
            pMain->CommitTrans(run->sDatabaseName);
        else
            m_Connection->CommitTrans();
    }
    if (nFailure == 0)
        AppMessageBox(QStringLiteral("%1 件のSQLを正常に実行しました。").arg(nSuccess), MB_OK);
    else
        AppMessageBox(QStringLiteral("%1 件のSQLを正常に実行しました。\r%2 件のエラーがありました。").arg(nSuccess).arg(nFailure),
            MB_OK);
    // Comes last, after the commit and the message.
    if (OnRunFinished)
        OnRunFinished();
}
