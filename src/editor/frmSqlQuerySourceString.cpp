// The SQL editor window's source-string commands: the selected SQL as
// program source that builds the same text, put on the clipboard.

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "editor/frmSqlQuery.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/SourceString.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

const QString kNoSelection = QStringLiteral("文字列を選択してください。");
// Value name under the Option key: written by menuSqlCreateSourceString_CRLF2SPClick, read back by
// menuSqlCreateSourceClick.
const QString kCrLf2Sp = QStringLiteral("SqlCreateSourceString_CRLF2SP");

// Built on each call, because the settings root comes from the settings host at run time and
// cannot be a file-level constant.
QString OptionKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Option");
}

} // namespace

// Needs menuSql to exist already. The actions are connected through Guarded, so a failure inside a
// command is dealt with there and not in Qt's signal code.
void TfrmSqlQuery::CreateSourceStringMenu()
{
    QMenu *pMenu = menuSql->addMenu(QStringLiteral("ソース文字列生成"));
    pMenu->setObjectName(QStringLiteral("menuSqlCreateSource"));
    // nDigit from 0 to 9 gives the shortcut Ctrl+Shift+digit, so 3 becomes Qt::Key_0 + 3, which is
    // Qt::Key_3. A negative value leaves the action without a shortcut.
    auto add = [this, pMenu](const char *pName, const QString &sCaption, int nDigit, std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        if (nDigit >= 0)
            pAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + nDigit)));
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    // Form is captured by value, since the returned function is called long after this method has
    // ended.
    auto form = [this](TSourceStringForm Form) { return [this, Form] { CreateSourceStringClick(Form); }; };
    add("menuSqlCreateSourceString_Form", QStringLiteral("ルールを指定してソース文字列生成..."), 0,
        [this] { menuSqlCreateSourceString_FormClick(); });
    pMenu->addSeparator();
    add("menuSqlCreateSourceString", QStringLiteral("Java, C++用ソース文字列作成(&J)"), 1, form(TSourceStringForm::Java));
    add("menuSqlCreateVBSourceString", QStringLiteral("Visual Basic用ソース文字列生成(&V)"), 2,
        form(TSourceStringForm::VisualBasic));
    add("menuSqlCreatePascalSourceString", QStringLiteral("Pascal用ソース文字列作成(&D)"), 3,
        form(TSourceStringForm::Pascal));
    add("menuSqlCreateJavaSB_SourceString", QStringLiteral("Java (StringBuilder, StringBuffer)用ソース文字列作成"), 4,
        form(TSourceStringForm::JavaBuilder));
    add("menuSqlCreateCSCB_SourceString", QStringLiteral("C# (StringBuilder)用ソース文字列作成"), 5,
        form(TSourceStringForm::CSharpBuilder));
    add("menuSqlCreateVBnetSB_SourceString", QStringLiteral("VB.net(StringBuilder)用ソース文字列作成"), 6,
        form(TSourceStringForm::VBNetBuilder));
    add("menuSqlCreateDelphiTS_SourceString", QStringLiteral("Delphi (TString)用ソース文字列作成"), 7,
        form(TSourceStringForm::DelphiStrings));
    pMenu->addSeparator();
    menuSqlCreateSourceString_CRLF2SP = add("menuSqlCreateSourceString_CRLF2SP",
        QStringLiteral("途中の改行コードを空白に置き換える"), -1, [this] { menuSqlCreateSourceString_CRLF2SPClick(); });
    menuSqlCreateSourceString_CRLF2SP->setCheckable(true);
    // The default when no value has been saved; menuSqlCreateSourceClick overrides it only if the
    // setting exists.
    menuSqlCreateSourceString_CRLF2SP->setChecked(true);
    connect(pMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { menuSqlCreateSourceClick(); }); });
    // The shortcuts work without the menu ever being opened, so the saved option has to be loaded
    // now as well as in aboutToShow.
    menuSqlCreateSourceClick();
}

// Brings the check in line with the stored setting. setChecked does not emit triggered, so loading
// the value does not write it back.
void TfrmSqlQuery::menuSqlCreateSourceClick()
{
    const std::unique_ptr<TSettings> pSettings = CreateSettings(OptionKey(), true);
    if (pSettings->ValueExists(kCrLf2Sp))
        menuSqlCreateSourceString_CRLF2SP->setChecked(pSettings->ReadBool(kCrLf2Sp));
}

void TfrmSqlQuery::menuSqlCreateSourceString_CRLF2SPClick()
{
    // The action has already toggled its check.
    CreateSettings(OptionKey(), true)->WriteBool(kCrLf2Sp, menuSqlCreateSourceString_CRLF2SP->isChecked());
}

// Converts the selection as it stands, without trimming it; the line break option is taken from
// the menu action's check, not from the settings. An empty selection leaves the clipboard
// untouched.
void TfrmSqlQuery::CreateSourceStringClick(TSourceStringForm Form)
{
    const QString sSelected = memoSql->SelText();
    if (sSelected.isEmpty()) {
        AppMessageBox(kNoSelection, MB_OK);
        return;
    }
    const QString sSource = CreateSourceString(sSelected, Form, menuSqlCreateSourceString_CRLF2SP->isChecked());
    QApplication::clipboard()->setText(sSource);
    AppMessageBox(QStringLiteral("選択文字列をソース文字列に変換してクリップボードへ転送しました。\r\n\r\n") + sSource, MB_OK);
}

// Hands the selection to the main window's form instead of converting it here. For example,
// "SELECT 1 \r\n\t" is passed on as "SELECT 1\r\n".
void TfrmSqlQuery::menuSqlCreateSourceString_FormClick()
{
    QString sSelected = memoSql->SelText();
    if (sSelected.isEmpty()) {
        AppMessageBox(kNoSelection, MB_OK);
        return;
    }
    // Trailing blanks and control characters go; one line break ends it.
    qsizetype n = sSelected.size();
    // Compares code units, so everything up to U+0020 is cut, but a full-width space (U+3000)
    // stays. A selection made of blanks alone shrinks to nothing, and the form then gets just the
    // line break.
    while (n > 0 && sSelected[n - 1].unicode() <= u' ')
        --n;
    sSelected.truncate(n);
    ShellServices().MainWindow().ShowCreateSourceString(this, sSelected + QStringLiteral("\r\n"));
}
