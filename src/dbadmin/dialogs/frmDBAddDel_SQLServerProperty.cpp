/*
 * Builds the dialog for SQL Server and SQL Server Compact and fetches the server's database names
 * on demand. The constructor lays out the pages, binds the widgets to TSQLServerDefinition and
 * installs the form as event filter on three fields. Clicks in the user and password fields go to
 * the definition, while focus on the database box starts a fetch. The fetch runs as a probe, whose
 * result is handed back to the definition under a generation number and then shown with Push().
 */
#include "dbadmin/dialogs/frmDBAddDel_SQLServerProperty.h"

#include "core/Logger.h"
#include "dbadmin/dialogs/DefinitionProbes.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {

// The note has no parent yet; the caller has to place it in a layout.
QLabel *NewNote(const QString &sText)
{
    auto *pNote = new QLabel(sText);
    pNote->setWordWrap(true);
    return pNote;
}

// Both limits are inclusive, and QSpinBox pulls a value outside them to the nearest one: with 512
// to 32767, a 100 becomes 512.
QSpinBox *NewSpin(const char *pName, int nMin, int nMax)
{
    auto *pBox = new QSpinBox;
    pBox->setObjectName(QString::fromLatin1(pName));
    pBox->setRange(nMin, nMax);
    return pBox;
}

} // namespace

TfrmDBAddDel_SQLServerProperty::TfrmDBAddDel_SQLServerProperty(QWidget *pParent)
    : TfrmDBAddDelProperty(
        std::make_unique<TSQLServerDefinition>(), QStringLiteral("データベースの内容を登録 - SQLServer"), pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel_SQLServerProperty"));
    setMinimumWidth(560);
    TSQLServerDefinition &d = Definition();

    QGridLayout *pBasic = AddPage(QStringLiteral("基本"));
    // Widgets placed without AddRow() need the page as parent. The two authentication buttons also
    // share it, which makes them exclusive.
    QWidget *pBasicPage = pBasic->parentWidget();
    AddRow(pBasic, QString(),
        NewNote(QStringLiteral("SQL Server 2005以降に接続できます。SQL Server 2000 はADOを利用してください。")));
    cmbProvider = new QComboBox;
    cmbProvider->setObjectName(QStringLiteral("cmbProvider"));
    AddRow(pBasic, QStringLiteral("接続タイプ"), cmbProvider);
    txServername = new QLineEdit;
    txServername->setObjectName(QStringLiteral("txServername"));
    QLabel *lbServername = AddRow(pBasic, QStringLiteral("サーバー名"), txServername);
    lbServerNameHint = NewNote(QStringLiteral("サーバー名、または サーバー名\\インスタンス名 を指定します。"));
    lbServerNameHint->setObjectName(QStringLiteral("lbServerNameHint"));
    AddRow(pBasic, QString(), lbServerNameHint);
    txPort = new QLineEdit;
    txPort->setObjectName(QStringLiteral("txPort"));
    txPort->setToolTip(QStringLiteral("ポート番号を指定します。動的ポートを使用する際は空にしてください。"));
    QLabel *lbPort = AddRow(pBasic, QStringLiteral("ポート番号"), txPort);

    rbWindowsAuth = new QRadioButton(QStringLiteral("Windows NT の統合セキュリティを使用する"), pBasicPage);
    rbWindowsAuth->setObjectName(QStringLiteral("rbWindowsAuth"));
    rbSQLServerAuth = new QRadioButton(QStringLiteral("SQL Server 認証を使用する"), pBasicPage);
    rbSQLServerAuth->setObjectName(QStringLiteral("rbSQLServerAuth"));
    AddRow(pBasic, QString(), rbWindowsAuth);
    AddRow(pBasic, QString(), rbSQLServerAuth);
    txUserName = new QLineEdit;
    txUserName->setObjectName(QStringLiteral("txUserName"));
    txUserName->installEventFilter(this);
    QLabel *lbUserName = AddRow(pBasic, QStringLiteral("ユーザーID"), txUserName);
    QLabel *lbPassword = AddPasswordRows(pBasic, QStringLiteral("パスワード"));
    // The filter goes on the inner editor, because a mouse press reaches the widget under the
    // pointer and not the TProtectedPasswordEdit around it. eventFilter() compares with the same
    // Editor().
    txPassword->Editor()->installEventFilter(this);

    // The database file takes the place of the server's database box.
    cbDatabaseName = new QComboBox(pBasicPage);
    cbDatabaseName->setObjectName(QStringLiteral("cbDatabaseName"));
    cbDatabaseName->setEditable(true);
    cbDatabaseName->installEventFilter(this);
    txDatabaseName = new QLineEdit(pBasicPage);
    txDatabaseName->setObjectName(QStringLiteral("txDatabaseName"));
    // The button works on txDatabaseName, so that field has to be created first.
    btSelectDatabaseFile
        = AddFileButton(txDatabaseName, QStringLiteral("SQL Server Compact Edition データベースファイル選択"),
            QStringLiteral("SQL Server Compact Edition データベースファイル|*.sdf|すべてのファイル|*"),
            QStringLiteral("sdf"));
    btSelectDatabaseFile->setObjectName(QStringLiteral("btSelectDatabaseFile"));
    // The box spans columns 1 and 2, and the file name with its button occupies the same two
    // cells. The definition's states decide which of them shows, so a change to one binding must
    // keep the other in step.
    const int nRow = pBasic->rowCount();
    pBasic->addWidget(new QLabel(QStringLiteral("データベース名"), pBasicPage), nRow, 0);
    pBasic->addWidget(cbDatabaseName, nRow, 1, 1, 2);
    pBasic->addWidget(txDatabaseName, nRow, 1);
    pBasic->addWidget(btSelectDatabaseFile, nRow, 2);
    lbConnectMode = new QLabel(pBasicPage);
    lbConnectMode->setObjectName(QStringLiteral("lbConnectMode"));
    AddRow(pBasic, QString(), lbConnectMode);
    AddCommonRows(pBasic);
    pBasic->setRowStretch(pBasic->rowCount(), 1);

    QGridLayout *pCompact = AddPage(QStringLiteral("Compact Edition"));
    pCompact->addWidget(NewNote(QStringLiteral("SQL Server Comcact Editionの設定です。")), 0, 0, 1, 3);
    seCompactMaxDatabaseSize = NewSpin("seCompactMaxDatabaseSize", 0, INT_MAX);
    AddRow(pCompact, QStringLiteral("最大データベースサイズ(MB)"), seCompactMaxDatabaseSize);
    seCompactMaxBufferSize = NewSpin("seCompactMaxBufferSize", 0, INT_MAX);
    AddRow(pCompact, QStringLiteral("最大バッファサイズ(KB)"), seCompactMaxBufferSize);
    pCompact->setRowStretch(pCompact->rowCount(), 1);

    QVBoxLayout *pOther = AddOtherPage();
    QGridLayout *pOtherGrid = OtherGrid();
    sePacketSize = NewSpin("sePacketSize", 512, 32767);
    AddRow(pOtherGrid, QStringLiteral("パケットサイズ"), sePacketSize);
    ckEncryption = new QCheckBox(QStringLiteral("通信を暗号化する"));
    ckEncryption->setObjectName(QStringLiteral("ckEncryption"));
    AddRow(pOtherGrid, QString(), ckEncryption);
    ckTrustServerCertificate = new QCheckBox(QStringLiteral("サーバー証明書を信頼する"));
    ckTrustServerCertificate->setObjectName(QStringLiteral("ckTrustServerCertificate"));
    AddRow(pOtherGrid, QString(), ckTrustServerCertificate);
    pOther->addStretch();

    // The choice of provider goes to SetProvider() as an index, so the order of the items in the
    // definition's list has a meaning there.
    m_Binder.List(cmbProvider, d.cmbProvider, [&d](int n) { d.SetProvider(n); });
    m_Binder.State(lbServername, d.lbServername);
    m_Binder.Edit(txServername, d.txServername, [&d] { d.txServernameChange(); });
    m_Binder.State(lbServerNameHint, d.lbServerNameHint);
    m_Binder.State(lbPort, d.lbPort);
    m_Binder.Edit(txPort, d.txPort);
    m_Binder.Radio(rbWindowsAuth, d.rbWindowsAuth, [&d] { d.ChooseWindowsAuth(); });
    m_Binder.Radio(rbSQLServerAuth, d.rbSQLServerAuth, [&d] { d.ChooseSQLServerAuth(); });
    m_Binder.State(lbUserName, d.lbUserName);
    m_Binder.Edit(txUserName, d.txUserName);
    m_Binder.State(lbPassword, d.lbPassword);
    // Bound as an editable list because a name can be typed as well as picked, which also works
    // when no list could be fetched.
    m_Binder.EditableList(cbDatabaseName, d.cbDatabaseName);
    m_Binder.Edit(txDatabaseName, d.txDatabaseName);
    m_Binder.State(btSelectDatabaseFile, d.btSelectDatabaseFile);
    // The label's text is taken from m_sConnectMode by this function, so a change to that string
    // shows only when the binder runs it.
    m_Binder.Custom([this, &d] { lbConnectMode->setText(d.m_sConnectMode); });
    m_Binder.Spin(seCompactMaxDatabaseSize, d.seCompactMaxDatabaseSize);
    m_Binder.Spin(seCompactMaxBufferSize, d.seCompactMaxBufferSize);
    m_Binder.Spin(sePacketSize, d.sePacketSize);
    m_Binder.Check(ckEncryption, d.ckEncryption);
    m_Binder.Check(ckTrustServerCertificate, d.ckTrustServerCertificate);
    m_Binder.Push();
}

// Only observes the events: the result comes from the base class, so the fields still get their
// focus and clicks unless the base filters them out.
bool TfrmDBAddDel_SQLServerProperty::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // An editable QComboBox is the focus proxy of its line edit, so the event arrives at the box
    // itself. It also comes when the popup closes or the window is activated again, not just on a
    // first visit.
    if (pEvent->type() == QEvent::FocusIn && pWatched == cbDatabaseName)
        cbDatabaseNameEnter();
    if (pEvent->type() == QEvent::MouseButtonPress && (pWatched == txUserName || pWatched == txPassword->Editor())) {
        if (pWatched == txUserName)
            Definition().txUserNameClick();
        else
            Definition().txPasswordClick();
    }
    return TfrmDBAddDelProperty::eventFilter(pWatched, pEvent);
}

void TfrmDBAddDel_SQLServerProperty::cbDatabaseNameEnter()
{
    // Filled by TakeDatabaseListFetch() when it returns true. On false no fetch is due, and
    // neither a probe nor a refresh follows.
    quint64 nGeneration = 0;
    if (!Definition().TakeDatabaseListFetch(nGeneration))
        return;
    // The generation is captured by value, so the answer carries the number of its own request
    // even if the definition has moved on since. EndFetch() gets it to match the two.
    Probes().Start(Definition().MakeDatabaseListConnectionString(), TSQLServerDefinition::DatabaseListWork(),
        [this, nGeneration](const TProbeResult &Result) {
            // Two things can fail: the connection, or the query after it. With bConnected true and
            // bStepFailed true the result is not ok and sStepError is logged; with bConnected
            // false it is sError.
            const bool bOk = Result.bConnected && !Result.bStepFailed;
            // The list is a convenience: a failure leaves the items as they
            // were and is only logged.
            if (!bOk)
                GlobalLogger().Write(QStringLiteral("SQL Server database list: ")
                        + (Result.bConnected ? Result.sStepError : Result.sError),
                    llDebug);
            // Called on failure as well, so that the fetch taken above is ended in either case.
            Definition().cbDatabaseName.EndFetch(nGeneration, bOk, Result.ssValues);
            m_Binder.Push();
        });
}
