/*
 * Builds a test query for one common table expression of a statement, with conditions typed by the
 * user. Prepare must run first: it fills the alias list and keeps the connection, the statement
 * data and the text from CteSqlWithoutStatement. GetSql later joins that text, the selected alias
 * and the conditions through CteTestSql. Accepted conditions go into a history kept per database,
 * and TfrmHistories offers its entries for reuse. The condition editor and the dialog itself share
 * their shortcuts through DialogKey.
 */
#include "editor/frmRunCTE.h"

#include "core/ShellServices.h"
#include "core/Utils.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlData.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmRunCTE::TfrmRunCTE(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("frmRunCTE"));
    setWindowTitle(QStringLiteral("共通表式サブクエリのテスト実行"));
    resize(560, 480);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("実行する共通表式のエイリアスを選択してください。"), this));
    lstAlias = new QListWidget(this);
    lstAlias->setObjectName(QStringLiteral("lstAlias"));
    pLayout->addWidget(lstAlias, 1);

    auto *pKind = new QGroupBox(QStringLiteral("取得データタイプ"), this);
    auto *pKindLayout = new QHBoxLayout(pKind);
    rbDataType_ResultSet = new QRadioButton(QStringLiteral("結果セット(&R)"), pKind);
    rbDataType_ResultSet->setObjectName(QStringLiteral("rbDataType_ResultSet"));
    rbDataType_ResultSet->setChecked(true);
    rbDataType_Count = new QRadioButton(QStringLiteral("件数(&C)"), pKind);
    rbDataType_Count->setObjectName(QStringLiteral("rbDataType_Count"));
    pKindLayout->addWidget(rbDataType_ResultSet);
    pKindLayout->addWidget(rbDataType_Count);
    pKindLayout->addStretch(1);
    pLayout->addWidget(pKind);

    auto *pWhereHead = new QHBoxLayout;
    pWhereHead->addWidget(new QLabel(QStringLiteral("WHERE 句や GROUP BY, ORDER BY を記述してください。"), this), 1);
    btHistories = new QToolButton(this);
    btHistories->setObjectName(QStringLiteral("btHistories"));
    btHistories->setText(QStringLiteral("履歴"));
    btHistories->setToolTip(QStringLiteral("履歴(Ctrl+H)"));
    pWhereHead->addWidget(btHistories);
    pLayout->addLayout(pWhereHead);
    memoWhere = new TCodeAssistEditor(this);
    memoWhere->setObjectName(QStringLiteral("memoWhere"));
    memoWhere->setToolTip(QStringLiteral("WHERE句や GROUP BY, ORDER BY を記述します。"));
    memoWhere->setText(QStringLiteral("WHERE "));
    // Puts the caret behind the six characters of the preset text, so the user can type the
    // condition at once.
    memoWhere->SetSelection(6, 0);
    pLayout->addWidget(memoWhere, 1);
    auto *pNote = new QLabel(QStringLiteral("GROUP BY を指定したときは、「取得データタイプ」の指定にかかわらず、GROUP BY "
                                            "のキー項目ごとの件数を取得します。"),
        this);
    pNote->setWordWrap(true);
    pLayout->addWidget(pNote);

    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    btOk = new QPushButton(QStringLiteral("実行"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);

    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btHistories, QStringLiteral("frmSqlEx"), QStringLiteral("btSqlRunHistory"));
    mainWindow.LoadPicture(btOk, QStringLiteral("frmSqlQuery"), QStringLiteral("btSqlRun"));
    mainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));

    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHistories, &QToolButton::clicked, this, [this] { btHistoriesClick(); });
    memoWhere->installEventFilter(this);
    memoWhere->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &Prefix,
                                   const QStringList &Prefixes) { memoWhereCodeListup(CodeList, Prefix, Prefixes); });
}

void TfrmRunCTE::Prepare(TKqExConnection *pConnection, const TSqlData &SqlData, const QStringList &ssAliases,
    const QString &sSelectedAlias, TCodeAssistMatchMode MatchMode)
{
    m_Connection = pConnection;
    // Only the address is kept. The object must live as long as the dialog is in use, because
    // completion reads its directives while the user types.
    m_SqlData = &SqlData;
    m_MatchMode = MatchMode;
    // Without a connection the default quoting rules serve. GetSql chooses in the same way, so the
    // text is taken apart and put together under the same rules.
    const TSqlQuoteRules rules = pConnection ? ConnectionSqlDialect(*pConnection).Quoting : TSqlQuoteRules();
    m_sSqlWithoutStatement = CteSqlWithoutStatement(SqlData.Sql(), rules);
    lstAlias->clear();
    lstAlias->addItems(ssAliases);
    // An alias that is not in the list gives -1, and no row is then made current here.
    const int nSelected = int(ssAliases.indexOf(sSelectedAlias));
    if (nSelected >= 0)
        lstAlias->setCurrentRow(nSelected);
    memoWhere->SetMatchMode(MatchMode);
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    appearance.ApplyEditor(memoWhere);
}

int TfrmRunCTE::ShowModalEx(TKqExConnection *pConnection, const TSqlData &SqlData, const QStringList &ssAliases,
    const QString &sSelectedAlias, TCodeAssistMatchMode MatchMode)
{
    Prepare(pConnection, SqlData, ssAliases, sSelectedAlias, MatchMode);
    return exec();
}

// An item can be current without being selected, so both are checked. The result is empty when no
// alias is chosen.
QString TfrmRunCTE::GetSelectedCTE() const
{
    const QListWidgetItem *pItem = lstAlias->currentItem();
    return pItem && pItem->isSelected() ? pItem->text() : QString();
}

QString TfrmRunCTE::GetSql() const
{
    const TSqlQuoteRules rules = m_Connection ? ConnectionSqlDialect(*m_Connection).Quoting : TSqlQuoteRules();
    const TRunCteDataType dataType
        = rbDataType_ResultSet->isChecked() ? rcdResultSet : (rbDataType_Count->isChecked() ? rcdCount : rcdNone);
    return CteTestSql(m_sSqlWithoutStatement, GetSelectedCTE(), memoWhere->text(), dataType, rules);
}

// Names the history of the connected database. It is empty without a connection, so both users of
// the history check the connection before they call this.
QString TfrmRunCTE::DatabaseKey() const
{
    return m_Connection ? DataSourceParamsKeyPath(m_Connection->DatabaseName()) : QString();
}

void TfrmRunCTE::btOkClick()
{
    // The conditions are stored before the dialog closes, whatever the query gives later; Cancel
    // stores nothing.
    if (m_Connection)
        TRunCteHistory(DatabaseKey()).Add(memoWhere->text());
    accept();
}

void TfrmRunCTE::btHistoriesClick()
{
    if (!m_Connection)
        return;
    TfrmHistories histories(this);
    const QStringList ssEntries = TRunCteHistory(DatabaseKey()).Read();
    // A set OnShowHistories answers in place of the modal loop. The list is filled before it is
    // called, as ShowModalEx does before exec.
    const int nResult = OnShowHistories ? (histories.SetEntries(ssEntries), OnShowHistories(histories))
                                        : histories.ShowModalEx(ssEntries);
    // Cancel, or OK with no entry selected, leaves the typed conditions alone.
    if (nResult != QDialog::Accepted || histories.GetSelected().isEmpty())
        return;
    // A history entry holds its line breaks in escaped form, so they are restored before the text
    // goes into the editor. The caret then moves to the end for further typing.
    memoWhere->setText(UnescapeLineBreaks(histories.GetSelected()));
    memoWhere->SetSelection(int(memoWhere->text().size()), 0);
}

void TfrmRunCTE::memoWhereCodeListup(TCodeListupList &CodeList, const QString &Prefix, const QStringList &Prefixes)
{
    // Completion can be asked for before Prepare has run or without a connection; the list then
    // stays as it came.
    if (!m_Connection || !m_SqlData)
        return;
    TSQLCodeAssistDB &assist = TSQLCodeAssistDB::GetCodeAssist(*m_Connection);
    const TSqlQuoteRules rules = ConnectionSqlDialect(*m_Connection).Quoting;
    // Case and quoting settings are handed over at each request, before CodeListup reads the text
    // with them.
    assist.SetCaseIdentifier(m_Connection->CaseIdentifier());
    assist.SetBackSlashEscape(rules.bBackSlashEscape);
    assist.SetDollarQuotes(rules.bDollarQuotes);
    // The conditions alone do not say which table they apply to, so completion works on the
    // context's text and caret position instead of the editor's own.
    const TCteCompletionContext context = CteCompletionContext(
        m_SqlData->Directives(), m_sSqlWithoutStatement, GetSelectedCTE(), memoWhere->text(), memoWhere->SelStart());
    assist.CodeListup(context.sText, context.nCaretPos, static_cast<TMatchMode>(m_MatchMode), CodeList, Prefix, Prefixes);
}

bool TfrmRunCTE::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // The condition editor would take these keys as text or editing commands.
    if (pWatched == memoWhere && pEvent->type() == QEvent::KeyPress && DialogKey(static_cast<QKeyEvent *>(pEvent)))
        return true;
    return QDialog::eventFilter(pWatched, pEvent);
}

// Keys that the focused child leaves unhandled arrive here, so the shortcuts also work from the
// list and the buttons.
void TfrmRunCTE::keyPressEvent(QKeyEvent *pEvent)
{
    if (!DialogKey(pEvent))
        QDialog::keyPressEvent(pEvent);
}

// True means the key is used up. Plain Enter is not taken, so it still breaks the line in the
// condition editor.
bool TfrmRunCTE::DialogKey(QKeyEvent *pEvent)
{
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers();
    const bool bCtrl = modifiers & Qt::ControlModifier;
    const bool bShift = modifiers & Qt::ShiftModifier;
    // Any key with both Ctrl and Shift is swallowed, so Ctrl+Shift+Enter does not run the query
    // and Ctrl+Shift+H does not open the history.
    if (bCtrl && bShift)
        return true;
    if (bCtrl && (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)) {
        // Clicking the button takes the same way as the mouse, including the history entry made in
        // btOkClick.
        btOk->click();
        return true;
    }
    if (bCtrl && pEvent->key() == Qt::Key_H) {
        btHistories->click();
        return true;
    }
    if (!bCtrl && !bShift && pEvent->key() == Qt::Key_Escape) {
        btCancel->click();
        return true;
    }
    return false;
}

TfrmHistories::TfrmHistories(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("frmHistories"));
    setWindowTitle(QStringLiteral("履歴選択"));
    resize(480, 320);
    auto *pLayout = new QVBoxLayout(this);
    ltHistories = new QListWidget(this);
    ltHistories->setObjectName(QStringLiteral("ltHistories"));
    pLayout->addWidget(ltHistories, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // Enter in the list presses the default button and so takes the selected entry.
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through OK, so the dialog ends as accepted and btHistoriesClick takes
    // the entry.
    connect(ltHistories, &QListWidget::itemDoubleClicked, btOk, &QPushButton::click);
}

void TfrmHistories::SetEntries(const QStringList &ssEntries)
{
    // Old entries go first, so filling the list again does not double them.
    ltHistories->clear();
    ltHistories->addItems(ssEntries);
}

int TfrmHistories::ShowModalEx(const QStringList &ssEntries)
{
    SetEntries(ssEntries);
    return exec();
}

// An empty result means that nothing is selected, which btHistoriesClick treats like Cancel.
QString TfrmHistories::GetSelected() const
{
    const QListWidgetItem *pItem = ltHistories->currentItem();
    return pItem && pItem->isSelected() ? pItem->text() : QString();
}
