/*
 * Lists statements that were run earlier, read from log files in one folder, and shows the chosen
 * one in a read-only editor. Showing the window or pressing the search button reloads the list
 * through LoadHistory. The rows of the list and m_Items run in parallel, so the current row is the
 * index of the statement. Any change of the row goes through SelectionChanged, which keeps the
 * viewer and the open button in step. The day count is read from the settings on creation and
 * written back on destruction.
 */
#include "editor/frmSqlHistory.h"

#include "core/ShellServices.h"
#include "core/Utils.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString HistorySettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("SqlRunHistory");
}

} // namespace

TfrmSqlHistory::TfrmSqlHistory(QWidget *pOwner, const QString &sDir)
    : QWidget(pOwner, Qt::Window)
    , m_sDir(sDir.isEmpty() ? SqlRunHistoryDir() : sDir)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmSqlHistory"));
    setWindowTitle(QStringLiteral("SQL 実行履歴"));
    resize(800, 560);
    // The default does nothing when the main window is not a TfrmSqlEx. A caller may replace or
    // clear it; btSqlEditClick tests for an empty function.
    OnOpenSql = [](const QString &sSql) {
        if (auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()))
            pMain->NewSqlEditor(nullptr, sSql);
    };

    txSearch = new QLineEdit(this);
    txSearch->setObjectName(QStringLiteral("txSearch"));
    seDays = new QSpinBox(this);
    seDays->setObjectName(QStringLiteral("seDays"));
    seDays->setRange(1, 100000);
    seDays->setValue(7);
    btSearch = new QPushButton(QStringLiteral("表示"), this);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    lstSqlHistory = new QListWidget(this);
    lstSqlHistory->setObjectName(QStringLiteral("lstSqlHistory"));
    lstSqlHistory->setUniformItemSizes(true);
    memoSql = new TCodeAssistEditor(this);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    memoSql->setReadOnly(true);
    btSqlEdit = new QPushButton(QStringLiteral("SQLエディタで開く(&E)"), this);
    btSqlEdit->setObjectName(QStringLiteral("btSqlEdit"));
    btSqlEdit->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("ログディレクトリを開く"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    btClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ShellServices().MainWindow().LoadPicture(BitBtn2, QStringLiteral("Common"), QStringLiteral("folder"));

    auto *pSearch = new QHBoxLayout;
    pSearch->addWidget(new QLabel(QStringLiteral("検索"), this));
    pSearch->addWidget(txSearch, 1);
    pSearch->addWidget(new QLabel(QStringLiteral("日数"), this));
    pSearch->addWidget(seDays);
    pSearch->addWidget(btSearch);
    auto *pSplitter = new QSplitter(Qt::Vertical, this);
    pSplitter->addWidget(lstSqlHistory);
    pSplitter->addWidget(memoSql);
    pSplitter->setStretchFactor(0, 2);
    pSplitter->setStretchFactor(1, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(BitBtn2);
    pButtons->addStretch(1);
    pButtons->addWidget(btSqlEdit);
    pButtons->addWidget(btClose);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pSearch);
    pLayout->addWidget(pSplitter, 1);
    pLayout->addLayout(pButtons);
    ShellServices().FormAppearance().SwapMacButtonLayout(btSqlEdit, btClose);

    // This runs before the signals are connected. A stored number outside 1 to 100000 is brought
    // into that range by the spin box.
    try {
        std::unique_ptr<TSettings> settings = CreateSettings(HistorySettingsKey());
        if (settings->ValueExists(QStringLiteral("Days")))
            seDays->setValue(settings->ReadInteger(QStringLiteral("Days")));
    } catch (const std::exception &) {
        // The default of 7 days stays.
    }

    connect(btSearch, &QPushButton::clicked, this, &TfrmSqlHistory::btSearchClick);
    connect(txSearch, &QLineEdit::returnPressed, this, &TfrmSqlHistory::btSearchClick);
    connect(lstSqlHistory, &QListWidget::currentRowChanged, this, &TfrmSqlHistory::SelectionChanged);
    connect(lstSqlHistory, &QListWidget::itemDoubleClicked, this, &TfrmSqlHistory::btSqlEditClick);
    connect(btSqlEdit, &QPushButton::clicked, this, &TfrmSqlHistory::btSqlEditClick);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_sDir)); });
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
}

// The handler also keeps an exception of the settings store from leaving the destructor, which
// would end the program.
TfrmSqlHistory::~TfrmSqlHistory()
{
    try {
        CreateSettings(HistorySettingsKey())->WriteInteger(QStringLiteral("Days"), seDays->value());
    } catch (const std::exception &) {
        // Only the day count of the next window is lost.
    }
}

void TfrmSqlHistory::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().ApplyEditor(memoSql);
    memoSql->setReadOnly(true);
    // The earliest day is counted back from today: with 7 days on the 15th the list begins with
    // the 8th. No row is chosen yet, so the viewer starts empty.
    LoadHistory(txSearch->text(), QDate::currentDate().addDays(-seDays->value()));
}

void TfrmSqlHistory::LoadHistory(const QString &sSearchWords, const QDate &dtEarliest)
{
    m_Items = LoadSqlRunHistory(m_sDir, sSearchWords, dtEarliest, SqlHistoryDecipher());
    // Without the blocker, clearing the list could report a row change while rows and m_Items do
    // not match. SelectionChanged is called once by hand at the end instead.
    const QSignalBlocker blocker(lstSqlHistory);
    lstSqlHistory->clear();
    // One row is added per item, in the same order, because SelectedSql looks the statement up by
    // row number. The row shows at most 512 characters; the full text stays in m_Items.
    for (const TSqlHistoryItem &item : m_Items)
        lstSqlHistory->addItem(SqlHistoryDisplayTime(item.sTime) + QLatin1Char(' ') + item.sSql.left(512));
    SelectionChanged();
}

void TfrmSqlHistory::btSearchClick()
{
    LoadHistory(txSearch->text(), QDate::currentDate().addDays(-seDays->value()));
    // Unlike the load on showing, a search selects its first hit, which fills the viewer through
    // the row signal.
    if (lstSqlHistory->count() > 0)
        lstSqlHistory->setCurrentRow(0);
}

QString TfrmSqlHistory::SelectedSql() const
{
    const int nRow = lstSqlHistory->currentRow();
    // The stored statement has its line breaks escaped; they are restored here for both the viewer
    // and the new editor. No current row, which is -1, gives an empty text.
    return nRow >= 0 && nRow < m_Items.size() ? UnescapeLineBreaks(m_Items.at(nRow).sSql) : QString();
}

void TfrmSqlHistory::SelectionChanged()
{
    const bool bSelected = lstSqlHistory->currentRow() >= 0;
    btSqlEdit->setEnabled(bSelected);
    // The viewer is writable just while its text is replaced.
    memoSql->setReadOnly(false);
    memoSql->setText(SelectedSql());
    memoSql->setReadOnly(true);
}

void TfrmSqlHistory::btSqlEditClick()
{
    if (lstSqlHistory->currentRow() >= 0 && OnOpenSql)
        OnOpenSql(SelectedSql());
}
