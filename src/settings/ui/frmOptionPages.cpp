// The options dialog's frame: pages, buttons, resets, OK and the value rules.
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/OptionDialogRules.h"
#include "settings/ui/frmOption.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/GDIPlusHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// One row per page. The enum value is what callers ask for, and the name and caption are what Qt
// is given.
struct TPageInfo
{
    TOptionPage Page;
    // Base for three object names: "sheetER" is the sheet, "sheetERBody" the scrolled body and
    // "btResetDefault_sheetER" the reset button. It is read as Latin-1, so it has to stay plain
    // ASCII.
    const char *sObjectName;
    const char *sCaption; // UTF-8
};

// The row order is the tab order, while lookups go by the Page value, so rows can be moved freely.
// The size must equal the number of rows: with fewer rows the rest would be zero-filled and have
// null names.
constexpr std::array<TPageInfo, 22> Pages { {
    { opGeneral, "sheetGeneral", "全般" },
    { opDatabase, "sheetDatabase", "データベース接続" },
    { opResultSet, "sheetResultSet", "結果セットグリッド" },
    { opTable, "sheetTable", "テーブル" },
    { opSql, "sheetSql", "SQL" },
    { opSqlEditor, "sheetSql2", "SQLエディタ" },
    { opSqlAssist, "sheetSqlAssist", "SQL入力支援" },
    { opSqlFormat, "sheetSqlFormat", "SQL整形" },
    { opImpExp, "sheetImpExp", "インポート/エクスポート" },
    { opExcel, "sheetOutputExcel", "Excel出力" },
    { opClipboard, "sheetClipboard", "クリップボード出力" },
    { opER, "sheetER", "ER図" },
    { opAi, "sheetAi", "AI アシスタント" },
    { opMcp, "sheetMcp", "MCP サーバー" },
    { opOracle, "sheetOracle", "Oracle" },
    { opDb2, "sheetDb2", "Db2" },
    { opSQLServer, "sheetSQLServer", "SQL Server" },
    { opPgSQL, "sheetPgSQL", "PostgreSQL" },
    { opMySQL, "sheetMySQL", "MySQL" },
    { opSQLite, "tabSQLite", "SQLite" },
    { opSsh, "tabSSH", "SSH接続" },
    { opGeometry, "sheetGeometry", "ジオメトリ" },
} };

// Each theme colour entry is drawn on its own colour, in black or white.
void PaintThemeEntries(QComboBox &Box)
{
    // The entry's position is used directly as the theme colour index, so the combo box must list
    // its entries in the order GetThemeColor counts them.
    for (int i = 0; i < Box.count(); ++i) {
        const TColor Fill = ColorToRGB(GetThemeColor(i));
        Box.setItemData(i, ColorToQColor(Fill), Qt::BackgroundRole);
        Box.setItemData(i, ColorToQColor(ContrastTextColor(Fill)), Qt::ForegroundRole);
    }
}

// Captions for the indexes from ThemeColorCountBasic up to ThemeColorCount - 1, which continue the
// basic entries. Built on the first call and kept from then on.
const QStringList &ExtraThemeCaptions()
{
    static const QStringList captions = [] {
        QStringList list;
        for (int i = ThemeColorCountBasic; i < ThemeColorCount; ++i)
            list << ThemeColorCaption(i);
        return list;
    }();
    return captions;
}

// Both lists are in order of preference, as FirstInstalled takes the first match. They matter only
// under Wine.
const char *const WineFormFonts[] = { "ヒラギノ丸ゴ Pro W4", "ヒラギノ角ゴシック W4", "ヒラギノ角ゴ ProN W3",
    "ヒラギノ角ゴ Pro W3", "ヒラギノ角ゴ Pro", "Takao Pゴシック", "TakaoExゴシック", "VL ゴシック", "IPA Pゴシック",
    "梅UIゴシック", "Droid Sans", "Monaco", "ＭＳ Ｐゴシック", "MS PGothic", "Tahoma" };
const char *const WineEditorFonts[] = { "Cascadia Code", "UDEV Gothic", "HackGen", "Ricty Diminished",
    "Source Han Code JP", "源の角ゴシック Code JP", "Fira Code", "ＭＳ ゴシック", "MS Gothic", "IPA モナー ゴシック",
    "IPA ゴシック", "Noto Mono", "Takaoゴシック", "VL ゴシック", "梅ゴシック" };

// Returns the candidate's spelling, not the installed one: if only "tahoma" is installed, the
// result is "Tahoma". The fallback is returned without checking that it is installed. N is deduced
// from the array, so a list can grow without other changes.
template<size_t N>
QString FirstInstalled(const QStringList &Installed, const char *const (&Candidates)[N], const char *sFallback)
{
    for (const char *sName : Candidates)
        if (Installed.contains(QString::fromUtf8(sName), Qt::CaseInsensitive))
            return QString::fromUtf8(sName);
    return QString::fromUtf8(sFallback);
}

} // namespace

// Builds in a fixed order: empty sheets for all rows of Pages, then their controls, then the
// button row. The sheets come first because the two fill methods reach them through PageForm,
// which finds them by name.
void TfrmOption::BuildPages()
{
    setFixedSize(992, 722);
    // These four controls are members that already exist, so they only receive their names here.
    seGenFormFontSize->setObjectName(QStringLiteral("seGenFormFontSize"));
    cmbGenFormFontName->setObjectName(QStringLiteral("cmbGenFormFontName"));
    cbGenThemeColorIndex->setObjectName(QStringLiteral("cbGenThemeColorIndex"));
    cmbGenThemes->setObjectName(QStringLiteral("cmbGenThemes"));

    for (const TPageInfo &Info : Pages) {
        auto *sheet = new QWidget(pcOption);
        sheet->setObjectName(QString::fromLatin1(Info.sObjectName));
        auto *layout = new QVBoxLayout(sheet);
        auto *scroll = new QScrollArea(sheet);
        // The dialog has a fixed size, so a page taller than its sheet scrolls. The body widens
        // with the scroll area.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget(scroll);
        body->setObjectName(QString::fromLatin1(Info.sObjectName) + QStringLiteral("Body"));
        // The layout installs itself on the body, which then owns it. PageForm gets it back
        // through body->layout().
        new QFormLayout(body);
        scroll->setWidget(body);
        layout->addWidget(scroll);
        // The MCP page gets no reset button of its own, so ResetButton returns null for it.
        if (Info.Page != opMcp) {
            auto *btReset = new QPushButton(QStringLiteral("デフォルトに戻す(&D)"), sheet);
            btReset->setObjectName(QStringLiteral("btResetDefault_") + QString::fromLatin1(Info.sObjectName));
            // Captured by value, so each button keeps the page of its own row.
            const TOptionPage Page = Info.Page;
            connect(btReset, &QPushButton::clicked, this,
                [this, Page] { GuardHandler([this, Page] { ResetPageClick(Page); }); });
            auto *row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(btReset);
            layout->addLayout(row);
        }
        pcOption->addTab(sheet, QString::fromUtf8(Info.sCaption));
    }

    BuildFirstPages();
    BuildLaterPages();

    auto *btResetDefault = new QPushButton(QStringLiteral("全てデフォルトに戻す"), this);
    btResetDefault->setObjectName(QStringLiteral("btResetDefault"));
    auto *btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    auto *btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btResetDefault, &QPushButton::clicked, this, [this] { GuardHandler([this] { btResetDefaultClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    // Goes straight to reject, so neither FormToProperty nor SaveOption runs.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btResetDefault);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcOption);
    layout->addLayout(buttons);
    pcOption->setCurrentIndex(0);
    SwapMacButtonLayout(btOk, btCancel);
}

QWidget *TfrmOption::Sheet(TOptionPage Page) const
{
    for (const TPageInfo &Info : Pages)
        if (Info.Page == Page)
            return pcOption->findChild<QWidget *>(QString::fromLatin1(Info.sObjectName));
    return nullptr;
}

// The page must be listed in Pages and its sheet already built, since the lookups are used without
// a null test.
QFormLayout *TfrmOption::PageForm(TOptionPage Page) const
{
    QWidget *sheet = Sheet(Page);
    return qobject_cast<QFormLayout *>(
        sheet->findChild<QWidget *>(sheet->objectName() + QStringLiteral("Body"))->layout());
}

// Returns null for opMcp as well as for a page not in the table, so callers have to allow for
// that.
QPushButton *TfrmOption::ResetButton(TOptionPage Page) const
{
    for (const TPageInfo &Info : Pages)
        if (Info.Page == Page)
            return findChild<QPushButton *>(QStringLiteral("btResetDefault_") + QString::fromLatin1(Info.sObjectName));
    return nullptr;
}

void TfrmOption::LoadOption()
{
    // A value the store cannot convert is reported; the pages then show
    // what did load.
    GuardHandler([] { GlobalOption().LoadOption(); });
    // This runs on every show and every reset, so the count test keeps the extra captions from
    // being added twice: once they are in, the count is no longer below ThemeColorCountBasic + 1.
    // It must follow the load, which can change ExtraOption.
    if (GlobalOption().ExtraOption && cbGenThemeColorIndex->count() < ThemeColorCountBasic + 1)
        cbGenThemeColorIndex->addItems(ExtraThemeCaptions());
    // The entries' colours follow the scheme in force.
    PaintThemeEntries(*cbGenThemeColorIndex);
}

void TfrmOption::SaveOption()
{
    GlobalOption().SaveOption();
}

// m_bFilling is set only while the bindings write to the controls. The handlers called afterwards
// bring dependent controls into line with the values just filled in, so they must come after the
// bindings.
void TfrmOption::PropertyToForm()
{
    m_bFilling = true;
    BindingsToForm();
    m_bFilling = false;
    cmbGenThemesChange();
    cmbDBBinaryExpressionModeChange();
    RunEnablingRules();
    AiListsToForm();
}

// Covers the bound controls only. Unlike PropertyToForm it leaves out the AI lists, which
// btOkClick stores in a step of its own.
void TfrmOption::FormToProperty()
{
    FormToBindings();
}

// A null TargetSheet means all pages; otherwise a font is chosen only if the sheet is the general
// or the SQL editor one. The theme index and the grid font are set in either case. It changes and
// saves the options but not the controls, so callers run PropertyToForm afterwards.
void TfrmOption::AutoWineSettings(QWidget *TargetSheet)
{
    TKqOption &o = GlobalOption();
    o.GenThemeColorIndex3 = 0;
    if (ShellServices().MainWindow().IsWine()) {
        QStringList installed;
        for (int i = 0; i < cmbGenFormFontName->count(); ++i)
            installed << cmbGenFormFontName->itemText(i);
        if (!TargetSheet || TargetSheet == Sheet(opGeneral))
            o.GenFormFontName = FirstInstalled(installed, WineFormFonts, "System");
        if (!TargetSheet || TargetSheet == Sheet(opSqlEditor))
            o.SqlEditorFontName = FirstInstalled(installed, WineEditorFonts, "Consolas");
    }
    // Has to follow the font choice above: if that picked "Tahoma", the grid gets "Tahoma" too,
    // not the font from before.
    o.GenGridFontName = o.GenFormFontName;
    o.GenGridFontSize = o.GenFormFontSize;
    SaveOption();
}

// The order matters: reset, load the result into the options, adjust for Wine, then show it. The
// refill isn't limited to this page, so unsaved edits on other pages are replaced as well.
void TfrmOption::ResetPageClick(TOptionPage Page)
{
    QWidget *sheet = Sheet(Page);
    const QString sCaption = pcOption->tabText(pcOption->indexOf(sheet));
    if (AppMessageBox(ResetPageQuestion(sCaption), MB_OKCANCEL) != IDOK)
        return;
    TKqOption::ResetPage(Page);
    LoadOption();
    if (ShellServices().MainWindow().IsWine())
        AutoWineSettings(sheet);
    PropertyToForm();
}

void TfrmOption::btResetDefaultClick()
{
    // MB_DEFBUTTON2 makes No the default, so pressing Enter by reflex resets nothing.
    if (AppMessageBox(QStringLiteral("すべてのオプションをデフォルトに戻してよろしいですか"), MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    TKqOption::ResetAll();
    LoadOption();
    if (ShellServices().MainWindow().IsWine())
        AutoWineSettings(nullptr);
    PropertyToForm();
}

// The check comes first and its result isn't used, so only an exception can stop the rest;
// GuardHandler in the caller then ends the click with the dialog still open. accept is last for
// the same reason: a failed save doesn't close the dialog.
void TfrmOption::btOkClick()
{
    CheckAiAssistants();
    FormToProperty();
    AiListsToProperty();
    SaveOption();
    accept();
}

void TfrmOption::btSshFingerPrintAllDeleteClick()
{
    if (AppMessageBox(QStringLiteral("記憶している全てのホストキー(fingerprint)を削除してもよろしいですか？"),
            MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    // Takes effect at once in the settings store, independent of OK or Cancel.
    CreateSettings(SettingsHost().m_sSettingsRoot, true)->DeleteKey(QStringLiteral("ssh"));
}

void TfrmOption::seDBMaxRecordsExit()
{
    auto *maxRecords = findChild<QSpinBox *>(QStringLiteral("seDBMaxRecords"));
    // An empty result means the value may stay. Otherwise the field is corrected before the
    // warning appears, so the user already sees the new number behind the message.
    if (const auto nCorrected = CorrectedMaxRecords(maxRecords->value())) {
        maxRecords->setValue(*nCorrected);
        AppMessageBox(MaxRecordsWarning(), MB_OK | MB_ICONWARNING);
    }
}

void TfrmOption::showEvent(QShowEvent *pEvent)
{
    // Left are object names, right the pictures they get. The names must match those set when the
    // buttons were built, such as "btSshPlinkExe".
    static const std::array<std::pair<const char *, const char *>, 8> Pictures { {
        { "btOk", "ok" },
        { "btCancel", "cancel" },
        { "btSelectERTemplateFile", "folder" },
        { "btSshPlinkExe", "folder" },
        { "btAiAddPersona", "plus" },
        { "btAiRemovePersona", "minus" },
        { "btAiModifyPersona", "edit" },
        { "btAiCopyAddPersona", "editcopy" },
    } };
    for (const auto &[sButton, sPicture] : Pictures)
        ShellServices().MainWindow().LoadPicture(
            findChild<QWidget *>(QLatin1String(sButton)), QStringLiteral("Common"), QLatin1String(sPicture));
    // Loading on show means that a dialog shown again starts from the stored options, not from
    // edits left over from an earlier cancel. The load must precede the fill.
    LoadOption();
    PropertyToForm();
    ApplyForm(this);
    QDialog::showEvent(pEvent);
}
