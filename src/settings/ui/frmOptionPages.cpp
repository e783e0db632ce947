// The options dialog's frame: pages, buttons, resets, OK and the value rules.
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "settings/ui/OptionDialogRules.h"
#include "settings/ui/frmOption.h"
#include "ui/components/FontNameComboBox.h"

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

struct TPageInfo
{
    TOptionPage Page;
    const char *sObjectName;
    const char *sCaption; // UTF-8
};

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

// The pages whose controls are bound to their keys so far.
constexpr TOptionPage LastBoundPage = opSqlFormat;

// The General page's four appearance options have controls of their own.
bool HasOwnControl(const TOptionKey &Key)
{
    static const char *const own[] = { "GenFormFontName", "GenFormFontSize", "GenThemeName", "GenThemeColorIndex3" };
    for (const char *sName : own)
        if (qstrcmp(Key.sName, sName) == 0)
            return true;
    return false;
}

bool IsBound(const TOptionKey &Key)
{
    return Key.Use == ouStored && Key.Page >= opGeneral && Key.Page <= LastBoundPage && !HasOwnControl(Key);
}

QString ControlName(const TOptionKey &Key)
{
    switch (Key.Type) {
    case otBool:
        return QStringLiteral("ck") + Key.Name();
    case otInteger:
        return QStringLiteral("se") + Key.Name();
    case otString:
    case otCryptString:
        break;
    }
    return QStringLiteral("ed") + Key.Name();
}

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

const char *const WineFormFonts[] = { "ヒラギノ丸ゴ Pro W4", "ヒラギノ角ゴシック W4", "ヒラギノ角ゴ ProN W3",
    "ヒラギノ角ゴ Pro W3", "ヒラギノ角ゴ Pro", "Takao Pゴシック", "TakaoExゴシック", "VL ゴシック", "IPA Pゴシック",
    "梅UIゴシック", "Droid Sans", "Monaco", "ＭＳ Ｐゴシック", "MS PGothic", "Tahoma" };
const char *const WineEditorFonts[] = { "Cascadia Code", "UDEV Gothic", "HackGen", "Ricty Diminished",
    "Source Han Code JP", "源の角ゴシック Code JP", "Fira Code", "ＭＳ ゴシック", "MS Gothic", "IPA モナー ゴシック",
    "IPA ゴシック", "Noto Mono", "Takaoゴシック", "VL ゴシック", "梅ゴシック" };

template<size_t N>
QString FirstInstalled(const QStringList &Installed, const char *const (&Candidates)[N], const char *sFallback)
{
    for (const char *sName : Candidates)
        if (Installed.contains(QString::fromUtf8(sName), Qt::CaseInsensitive))
            return QString::fromUtf8(sName);
    return QString::fromUtf8(sFallback);
}

} // namespace

void TfrmOption::BuildPages()
{
    setFixedSize(992, 722);
    seGenFormFontSize->setObjectName(QStringLiteral("seGenFormFontSize"));
    cmbGenFormFontName->setObjectName(QStringLiteral("cmbGenFormFontName"));
    cbGenThemeColorIndex->setObjectName(QStringLiteral("cbGenThemeColorIndex"));
    cmbGenThemes->setObjectName(QStringLiteral("cmbGenThemes"));

    for (const TPageInfo &Info : Pages) {
        auto *sheet = new QWidget(pcOption);
        sheet->setObjectName(QString::fromLatin1(Info.sObjectName));
        auto *layout = new QVBoxLayout(sheet);
        auto *scroll = new QScrollArea(sheet);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget(scroll);
        body->setObjectName(QString::fromLatin1(Info.sObjectName) + QStringLiteral("Body"));
        auto *form = new QFormLayout(body);
        scroll->setWidget(body);
        layout->addWidget(scroll);
        if (Info.Page == opGeneral) {
            form->addRow(QStringLiteral("フォント"), cmbGenFormFontName);
            form->addRow(QStringLiteral("pt."), seGenFormFontSize);
            form->addRow(QStringLiteral("テーマカラー"), cbGenThemeColorIndex);
            form->addRow(QStringLiteral("テーマ"), cmbGenThemes);
        }
        if (Info.Page != opMcp) {
            auto *btReset = new QPushButton(QStringLiteral("デフォルトに戻す(&D)"), sheet);
            btReset->setObjectName(QStringLiteral("btResetDefault_") + QString::fromLatin1(Info.sObjectName));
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

    for (const TOptionKey &Key : OptionKeys()) {
        if (!IsBound(Key))
            continue;
        QFormLayout *form = PageForm(Key.Page);
        QWidget *body = form->parentWidget();
        QWidget *control = nullptr;
        if (Key.Type == otBool) {
            control = new QCheckBox(Key.Name(), body);
            form->addRow(control);
        } else {
            if (Key.Type == otInteger) {
                auto *spin = new QSpinBox(body);
                spin->setRange(Key.nMin, Key.nMax);
                control = spin;
            } else {
                auto *edit = new QLineEdit(body);
                if (Key.Type == otCryptString)
                    edit->setEchoMode(QLineEdit::Password);
                control = edit;
            }
            form->addRow(Key.Name(), control);
        }
        control->setObjectName(ControlName(Key));
    }

    BuildLaterPages();

    if (auto *maxRecords = findChild<QSpinBox *>(QStringLiteral("seDBMaxRecords"))) {
        auto *fetchSize = findChild<QSpinBox *>(QStringLiteral("seDBFetchSize"));
        connect(maxRecords, &QSpinBox::valueChanged, this,
            [fetchSize](int nValue) { fetchSize->setValue(FetchSizeForMaxRecords(nValue)); });
        for (QSpinBox *spin : { maxRecords, fetchSize })
            connect(spin, &QSpinBox::editingFinished, this, [this] { GuardHandler([this] { seDBMaxRecordsExit(); }); });
    }

    auto *btResetDefault = new QPushButton(QStringLiteral("全てデフォルトに戻す"), this);
    btResetDefault->setObjectName(QStringLiteral("btResetDefault"));
    auto *btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    auto *btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btResetDefault, &QPushButton::clicked, this, [this] { GuardHandler([this] { btResetDefaultClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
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

QFormLayout *TfrmOption::PageForm(TOptionPage Page) const
{
    QWidget *sheet = Sheet(Page);
    return qobject_cast<QFormLayout *>(
        sheet->findChild<QWidget *>(sheet->objectName() + QStringLiteral("Body"))->layout());
}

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
    if (GlobalOption().ExtraOption && cbGenThemeColorIndex->count() < ThemeColorCountBasic + 1)
        cbGenThemeColorIndex->addItems(ExtraThemeCaptions());
}

void TfrmOption::SaveOption()
{
    GlobalOption().SaveOption();
}

void TfrmOption::PropertyToForm()
{
    TKqOption &o = GlobalOption();
    cmbGenFormFontName->SetValue(o.GenFormFontName);
    seGenFormFontSize->setValue(o.GenFormFontSize);
    // A stored index the box does not hold shows, and becomes, the first.
    if (o.GenThemeColorIndex3 < 0 || o.GenThemeColorIndex3 >= cbGenThemeColorIndex->count())
        o.GenThemeColorIndex3 = 0;
    cbGenThemeColorIndex->setCurrentIndex(o.GenThemeColorIndex3);
    const int nTheme = cmbGenThemes->findText(o.GenThemeName);
    cmbGenThemes->setCurrentIndex(nTheme < 0 ? 0 : nTheme);
    cbGenThemeColorIndex->setEnabled(cmbGenThemes->currentIndex() == 0);

    for (const TOptionKey &Key : OptionKeys()) {
        if (!IsBound(Key))
            continue;
        QWidget *control = findChild<QWidget *>(ControlName(Key));
        if (auto *check = qobject_cast<QCheckBox *>(control))
            check->setChecked(Key.GetInt(o) != 0);
        else if (auto *spin = qobject_cast<QSpinBox *>(control))
            spin->setValue(Key.GetInt(o));
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(o.*Key.pString);
    }
    // The fetch size shown is the stored one, not the one the maximum implies.
    if (auto *fetchSize = findChild<QSpinBox *>(QStringLiteral("seDBFetchSize")))
        fetchSize->setValue(o.DBFetchSize);
    BindingsToForm();
    AiListsToForm();
}

void TfrmOption::FormToProperty()
{
    TKqOption &o = GlobalOption();
    o.GenFormFontName = cmbGenFormFontName->Value();
    o.GenFormFontSize = seGenFormFontSize->value();
    o.GenThemeColorIndex3 = cbGenThemeColorIndex->currentIndex();
    o.GenThemeName = cmbGenThemes->currentText();
    for (const TOptionKey &Key : OptionKeys()) {
        if (!IsBound(Key))
            continue;
        QWidget *control = findChild<QWidget *>(ControlName(Key));
        if (auto *check = qobject_cast<QCheckBox *>(control))
            Key.SetInt(o, check->isChecked() ? 1 : 0);
        else if (auto *spin = qobject_cast<QSpinBox *>(control))
            Key.SetInt(o, spin->value());
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            o.*Key.pString = edit->text();
    }
    FormToBindings();
}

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
    o.GenGridFontName = o.GenFormFontName;
    o.GenGridFontSize = o.GenFormFontSize;
    SaveOption();
}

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
    if (AppMessageBox(QStringLiteral("すべてのオプションをデフォルトに戻してよろしいですか"), MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    TKqOption::ResetAll();
    LoadOption();
    if (ShellServices().MainWindow().IsWine())
        AutoWineSettings(nullptr);
    PropertyToForm();
}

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
    CreateSettings(SettingsHost().m_sSettingsRoot, true)->DeleteKey(QStringLiteral("ssh"));
}

void TfrmOption::seDBMaxRecordsExit()
{
    auto *maxRecords = findChild<QSpinBox *>(QStringLiteral("seDBMaxRecords"));
    if (const auto nCorrected = CorrectedMaxRecords(maxRecords->value())) {
        maxRecords->setValue(*nCorrected);
        AppMessageBox(MaxRecordsWarning(), MB_OK | MB_ICONWARNING);
    }
}

void TfrmOption::showEvent(QShowEvent *pEvent)
{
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
    LoadOption();
    PropertyToForm();
    ApplyForm(this);
    QDialog::showEvent(pEvent);
}
