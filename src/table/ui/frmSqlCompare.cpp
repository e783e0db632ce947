// The run window and the key dialog of the SQL editor's result comparison,
// and the registration of the comparison windows with the main window.
#include "table/ui/frmSqlCompare.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "editor/frmShowSql.h"
#include "editor/frmSqlQuery.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/CompareKeys.h"
#include "table/ui/frmSqlComparePreview.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kOmitKeySelect = QStringLiteral("SqlCompareOmitKeySelect");

QString OptionKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Option");
}

// Shown when the first run reports success but leaves the editor without a result set.
const QString kNoResultSet
    = QStringLiteral("SQLは1件も実行されませんでした。キャレットの位置とSQLの実行モードを見直して下さい。");

} // namespace

// ---- Run window

TfrmSqlCompare::TfrmSqlCompare(TfrmSqlQuery &SqlQuery)
    : TSmallDialog(PopupParent(&SqlQuery))
    , m_frmSqlQuery(&SqlQuery)
{
    setObjectName(QStringLiteral("frmSqlCompare"));
    setWindowTitle(QStringLiteral("SQLの比較実行"));
    setMinimumWidth(480);
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    Label1 = new QLabel(
        QStringLiteral("以下の実行ボタンを２回押下して下さい。２回SQLが実行され、結果セットの差分データを生成します。"),
        GradationBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    pLayout->addWidget(Label1);

    auto *pRow = new QHBoxLayout;
    btShowSql = new QToolButton(GradationBox1);
    btShowSql->setObjectName(QStringLiteral("btShowSql"));
    btShowSql->setCheckable(true);
    btShowSql->setText(QStringLiteral("SQL"));
    btShowSql->setToolTip(QStringLiteral("実行するSQLを表示"));
    pRow->addWidget(btShowSql);
    btRunSql = new TBitBtn(GradationBox1);
    btRunSql->setObjectName(QStringLiteral("btRunSql"));
    btRunSql->setText(QStringLiteral("実行（１回目）"));
    btRunSql->setDefault(true);
    btCancel = new TBitBtn(GradationBox1);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    pRow->addStretch();
    pRow->addWidget(btRunSql);
    pRow->addWidget(btCancel);
    pLayout->addLayout(pRow);
    ckOmitKeySelect = new QCheckBox(QStringLiteral("手動による同一レコード識別キーの選択を省略"), GradationBox1);
    ckOmitKeySelect->setObjectName(QStringLiteral("ckOmitKeySelect"));
    pLayout->addWidget(ckOmitKeySelect);
    lbSqlRunOption = new QLabel(GradationBox1);
    lbSqlRunOption->setObjectName(QStringLiteral("lbSqlRunOption"));
    pLayout->addWidget(lbSqlRunOption);
    memoSql = new TCodeAssistEditor(GradationBox1);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    memoSql->setReadOnly(true);
    memoSql->setMinimumHeight(240);
    pLayout->addWidget(memoSql);

    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyEditor(memoSql);
    // Comes after ApplyEditor, so these zero widths have the last word and the SQL text starts
    // without the first two margins.
    memoSql->setMarginWidth(0, 0);
    memoSql->setMarginWidth(1, 0);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    mainWindow.LoadPicture(btRunSql, QStringLiteral("frmSqlQuery"), QStringLiteral("btSqlRun"));
    mainWindow.LoadPicture(btShowSql, QStringLiteral("frmSqlTable"), QStringLiteral("btCreateQuery"));
    appearance.SwapMacButtonLayout(btRunSql, btCancel);
    {
        const std::unique_ptr<TSettings> settings = CreateSettings(OptionKey(), true);
        // With nothing stored yet the box stays unchecked.
        if (settings->ValueExists(kOmitKeySelect))
            ckOmitKeySelect->setChecked(settings->ReadBool(kOmitKeySelect));
    }
    // Hidden to match m_bShowSql, which starts false and is flipped by each click on the SQL
    // button.
    lbSqlRunOption->hide();
    memoSql->hide();

    connect(btShowSql, &QToolButton::clicked, this, [this] { GuardHandler([this] { btShowSqlClick(); }); });
    connect(ckOmitKeySelect, &QCheckBox::clicked, this, [this] { GuardHandler([this] { ckOmitKeySelectClick(); }); });
    connect(btRunSql, &QPushButton::clicked, this, [this] { GuardHandler([this] { btRunSqlClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TSmallDialog::reject);
}

// Has to be called before the window is run. The run count starts at 1, as if the first run were
// done, because the result sets on show take its place; btRunSqlClick still tests the mode first,
// since a count of 1 alone would lead to the second run of the normal sequence.
void TfrmSqlCompare::ToDemandMode()
{
    Label1->setText(QStringLiteral(
        "「実行（比較）」を押すと、SQLを再実行し現在表示中の結果セット(群)と比較実行を実施します。"));
    btRunSql->setText(QStringLiteral("実行（比較）"));
    m_nRunCount = 1;
    m_bDemandMode = true;
}

bool TfrmSqlCompare::OmitKeySelect() const
{
    return ckOmitKeySelect->isChecked();
}

void TfrmSqlCompare::FormShow()
{
    // The size must be settled first, because the position is worked out from the width. On a
    // monitor whose area ends at x = 1919, a frame 480 wide is moved to 1919 - 100 - 480 = 1339.
    adjustSize();
    // At the top of the main window's monitor, 100 pixels in from its right.
    QWidget *pMain = ShellServices().MainWindow().MainWindow();
    QScreen *pScreen = pMain ? pMain->screen() : QGuiApplication::primaryScreen();
    if (pScreen) {
        const QRect area = pScreen->availableGeometry();
        move(area.right() - 100 - frameGeometry().width(), area.top());
    }
}

void TfrmSqlCompare::btShowSqlClick()
{
    // The flag decides and the button follows it, so the pressed look and the visible SQL cannot
    // drift apart.
    m_bShowSql = !m_bShowSql;
    btShowSql->setChecked(m_bShowSql);
    if (m_bShowSql) {
        // Text and run mode are copied from the editor on the first opening and kept as long as
        // the copy is not empty. The caret and the scroll position below are taken again on each
        // opening.
        if (memoSql->text().isEmpty()) {
            lbSqlRunOption->setText(
                QStringLiteral("実行モード : %1").arg(m_frmSqlQuery->cmbRunOption ? m_frmSqlQuery->cmbRunOption->currentText() : QString()));
            memoSql->setText(m_frmSqlQuery->memoSql->text());
        }
        int nLine = 0;
        int nIndex = 0;
        m_frmSqlQuery->memoSql->getCursorPosition(&nLine, &nIndex);
        memoSql->setCursorPosition(nLine, nIndex);
        memoSql->setFirstVisibleLine(m_frmSqlQuery->memoSql->firstVisibleLine());
    }
    lbSqlRunOption->setVisible(m_bShowSql);
    memoSql->setVisible(m_bShowSql);
    // Lets the window grow for the SQL view and shrink again without it.
    adjustSize();
}

void TfrmSqlCompare::ckOmitKeySelectClick()
{
    // The hint appears just when the option is switched on. Without the key dialog the query needs
    // an order by clause whose items are column aliases of the result set, as the text tells the
    // user.
    if (isVisible() && ckOmitKeySelect->isChecked())
        AppMessageBox(QStringLiteral("！！ヒント！！\r\r手動による同一レコード識別キーの選択を省略する時は、クエリーに必ず order by "
                                     "句をつけて下さい。\r\rorder by 句に指定される項目は結果セットの何れかのカラムの別名である必要があります。"),
            MB_OK | MB_ICONINFORMATION);
    // Stored for both states, so switching the option off is remembered as well.
    CreateSettings(OptionKey(), true)->WriteBool(kOmitKeySelect, ckOmitKeySelect->isChecked());
}

// One button drives the whole sequence. In demand mode a single press compares with the result
// sets shown and closes the window. Otherwise the count tells the presses apart: at 0 the first
// run is made and the window stays open, at 1 the second run is made and the window closes with
// OK. The window closes after the run returns, so an exception from it skips done.
void TfrmSqlCompare::btRunSqlClick()
{
    if (m_bDemandMode) {
        m_frmSqlQuery->RunCompareShown();
        done(mrOk);
        return;
    }
    if (m_nRunCount == 1) {
        m_frmSqlQuery->RunCompare2();
        done(mrOk);
        return;
    }
    // The count stays 0 here, so the next press tries the first run again.
    if (!m_frmSqlQuery->RunCompare1())
        return;
    // Without a result set there is nothing for a second run to be compared with, so the window
    // ends as cancelled.
    if (m_frmSqlQuery->DataSetList().empty()) {
        AppMessageBox(kNoResultSet, MB_OK | MB_ICONWARNING);
        done(mrCancel);
        return;
    }
    // Reached just after a usable first run. The window stays open, which gives the user time to
    // change data before the second press.
    btRunSql->setText(QStringLiteral("実行（２回目）"));
    m_nRunCount = 1;
}

// ---- Key dialog

TfrmSqlCompare_KeySelect::TfrmSqlCompare_KeySelect(QWidget *pParent)
    : TSmallDialog(PopupParent(pParent))
{
    setObjectName(QStringLiteral("frmSqlCompare_KeySelect"));
    setWindowTitle(QStringLiteral("キー項目の選択"));
    resize(420, 420);
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    auto *pTop = new QHBoxLayout;
    lbMessage = new QLabel(GradationBox1);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    pTop->addWidget(lbMessage, 1);
    btShowSql = new QToolButton(GradationBox1);
    btShowSql->setObjectName(QStringLiteral("btShowSql"));
    btShowSql->setText(QStringLiteral("SQL"));
    btShowSql->setToolTip(QStringLiteral("結果セットのクエリーを表示"));
    pTop->addWidget(btShowSql);
    pLayout->addLayout(pTop);
    ltColumns = new QListWidget(GradationBox1);
    ltColumns->setObjectName(QStringLiteral("ltColumns"));
    pLayout->addWidget(ltColumns);
    btOk = new TBitBtn(GradationBox1);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setText(QStringLiteral("OK"));
    btOk->setDefault(true);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pLayout->addLayout(pButtons);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    mainWindow.LoadPicture(btShowSql, QStringLiteral("frmSqlTable"), QStringLiteral("btCreateQuery"));
    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    // itemChanged also fires for check states set by code, which is why ShowModalEx blocks the
    // signals while it fills the list.
    connect(ltColumns, &QListWidget::itemChanged, this, [this] { GuardHandler([this] { ltColumnsClickCheck(); }); });
    connect(btShowSql, &QToolButton::clicked, this, [this] { GuardHandler([this] { btShowSqlClick(); }); });
}

// List row i stands for field i, and the result is read back by that position. With fields ID and
// NAME and the keys "id,x", ID starts checked and x is dropped: OK gives "ID", while leaving the
// dialog in another way gives "id,x" again.
QString TfrmSqlCompare_KeySelect::ShowModalEx(
    TDataSet &DataSet, const QString &sKeys, const QString &sTitle, const QString &sSql)
{
    m_sSql = sSql;
    QStringList ssKeys = ReadDelimitedText(sKeys, u',', false);
    const auto isKey = [&ssKeys](const QString &sName) {
        return std::any_of(ssKeys.begin(), ssKeys.end(),
            [&sName](const QString &sKey) { return sKey.compare(sName, Qt::CaseInsensitive) == 0; });
    };
    // Unblocked, each check state set below would run ltColumnsClickCheck on a half-filled list.
    ltColumns->blockSignals(true);
    ltColumns->clear();
    bool bChecked = false;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        // Passing the list to the constructor appends the item and makes the list its owner. The
        // user sees the display label, whereas matching and the result go by the field name.
        auto *pItem = new QListWidgetItem(field.DisplayLabel(), ltColumns);
        const bool bKey = isKey(field.FieldName());
        pItem->setCheckState(bKey ? Qt::Checked : Qt::Unchecked);
        bChecked = bChecked || bKey;
    }
    if (!bChecked && ltColumns->count() > 0)
        ltColumns->item(0)->setCheckState(Qt::Checked);
    ltColumns->blockSignals(false);
    // The signals were blocked, so the button is set by hand: if there is a column at all, at
    // least one is checked by now.
    btOk->setEnabled(ltColumns->count() > 0);
    lbMessage->setText(QStringLiteral("%1の結果セットで同一レコード識別用のキーを選択して下さい。").arg(sTitle));
    // Just OK replaces the keys; otherwise ssKeys still holds the parsed input.
    if (exec() == mrOk) {
        ssKeys.clear();
        for (int i = 0; i < DataSet.FieldCount() && i < ltColumns->count(); ++i)
            if (ltColumns->item(i)->checkState() == Qt::Checked)
                ssKeys << DataSet.Fields(i)->FieldName();
    }
    return WriteDelimitedText(ssKeys, u',', false);
}

QString TfrmSqlCompare_KeySelect::KeyNormalization(TDataSet &DataSet, const QString &sKeys)
{
    // The leading :: is needed. Without it the name would resolve to this member, which takes its
    // arguments in the other order.
    return ::KeyNormalization(sKeys, DataSet);
}

// Keeps OK disabled while no column is checked, so a list with columns cannot be confirmed without
// a key.
void TfrmSqlCompare_KeySelect::ltColumnsClickCheck()
{
    bool bChecked = false;
    for (int i = 0; i < ltColumns->count() && !bChecked; ++i)
        bChecked = ltColumns->item(i)->checkState() == Qt::Checked;
    btOk->setEnabled(bChecked);
}

void TfrmSqlCompare_KeySelect::btShowSqlClick()
{
    // Parented to the main window, so it is not destroyed along with the key dialog. It must be
    // application-modal: the key dialog runs modally itself and would block input to a window that
    // is not its child.
    auto *pShow = new TfrmShowSql(ShellServices().MainWindow().MainWindow());
    pShow->setWindowModality(Qt::ApplicationModal);
    pShow->AddSql(m_sSql);
    pShow->show();
}

// ---- Registration

void RegisterSqlCompareWindows(IMainWindowService &MainWindow)
{
    IMainWindowService::TSqlCompareWindows windows;
    windows.ShowRun = [](QWidget *pEditor, bool bDemand, bool &bOmitKeySelect) {
        auto *pSqlQuery = qobject_cast<TfrmSqlQuery *>(pEditor);
        // An editor of another type counts as cancelled, and bOmitKeySelect keeps the caller's
        // value.
        if (!pSqlQuery)
            return int(IDCANCEL);
        TfrmSqlCompare form(*pSqlQuery);
        if (bDemand)
            form.ToDemandMode();
        const int nResult = form.exec();
        // Read while the form still exists, and passed on after a cancel too.
        bOmitKeySelect = form.OmitKeySelect();
        // Translates the dialog's own result codes; whatever is not mrOk becomes IDCANCEL.
        return nResult == mrOk ? int(IDOK) : int(IDCANCEL);
    };
    windows.SelectKeys = [](TDataSet &DataSet, const QString &sKeys, const QString &sCaption, const QString &sSql) {
        TfrmSqlCompare_KeySelect form(ShellServices().MainWindow().MainWindow());
        return form.ShowModalEx(DataSet, sKeys, sCaption, sSql);
    };
    windows.ShowPreview = [](const QList<TDataSet *> &lstDataSets1, const QList<TDataSet *> &lstDataSets2,
                              const QStringList &ssKeys, bool bUsingZeroDate, int nBinaryMode, const TEncoding *pEncoding,
                              bool bBackSlashEscape, const QStringList &ssTitles, const QStringList &ssSqls) {
        TfrmSqlComparePreview form(ShellServices().MainWindow().MainWindow());
        // The titles and statements come right after the keys here, but last in the callback's own
        // parameters, so the order must be watched when either list changes.
        form.ShowModalEx(lstDataSets1, lstDataSets2, ssKeys, ssTitles, ssSqls, bUsingZeroDate,
            TBinaryExpressionMode(nBinaryMode), pEncoding, bBackSlashEscape);
    };
    MainWindow.RegisterSqlCompareWindows(std::move(windows));
}
