/*
 * Checks how selected SQL text is turned into source code string literals, driven through the main
 * menu and the pop-up menu of a real editor window. Actions are looked up by object name and
 * triggered, and the results are read from the clipboard, the faked message boxes and the recorded
 * calls of the rules dialog. The fixture sets up a settings store before it builds the window,
 * since the line break option must survive from one window to the next.
 */
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "settings/SettingsFixture.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The SQL editor window without a database, with a settings store of its own.
class SqlQuerySourceString : public SettingsTest
{
protected:
    void SetUp() override
    {
        // Taken before the base SetUp runs and put back after the base TearDown, so the root is
        // the same after the test whatever the base fixture does to it.
        m_sSettingsRoot = SettingsHost().m_sSettingsRoot;
        SettingsTest::SetUp();
        BuildEncodingList(932, QString());
        Window = MakeWindow();
    }

    void TearDown() override
    {
        // The window goes first, while the test's settings are still in place for its destructor.
        Window.reset();
        SettingsTest::TearDown();
        SettingsHost().m_sSettingsRoot = m_sSettingsRoot;
    }

    static std::unique_ptr<TfrmSqlQuery> MakeWindow()
    {
        auto state = std::make_shared<TFakeSqlQueryHost::TState>();
        state->ssDatabases = { QStringLiteral("Sample") };
        auto window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(state));
        window->memoSql->setEolMode(QsciScintilla::EolWindows);
        return window;
    }

    // The name must be that of an existing action, because findChild returns null otherwise and
    // the tests use the result at once.
    QAction *Action(const char *pName) { return Window->findChild<QAction *>(QLatin1String(pName)); }
    QMenu *Menu(const char *pName) { return Window->findChild<QMenu *>(QLatin1String(pName)); }

    void Select(const QString &sText)
    {
        Window->SetSql(sText);
        Window->memoSql->SetSelection(0, int(sText.size()));
    }

    QString m_sSettingsRoot;
    TFakeShellServices Fake;
    std::unique_ptr<TfrmSqlQuery> Window;
};

TEST_F(SqlQuerySourceString, MenuFormsFollowTheOptionToggledFromThePopup)
{
    Select(QStringLiteral("select *\r\nfrom t"));
    Action("menuSqlCreateSourceString")->trigger();
    // With the option on, a line break becomes a blank inside the literal, and the last line gets
    // one too although no break follows it.
    const QString sOn = QStringLiteral("\t\"select * \"\r\n\t+ \"from t \";\r\n");
    EXPECT_EQ(QApplication::clipboard()->text(), sOn);
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls[0].sText,
        QStringLiteral("選択文字列をソース文字列に変換してクリップボードへ転送しました。\r\n\r\n") + sOn);

    // The pop-up's item shows the main menu's check and toggles it.
    QMenu *pPopupSource = Menu("popmenuEditorCreateSourceStringMenu");
    QAction *pPopupOption = Action("popmenuEditorCreateSourceString_CRLF2SP");
    emit pPopupSource->aboutToShow();
    Window->popmenuEditorPopup();
    EXPECT_TRUE(pPopupOption->isChecked());
    pPopupOption->trigger();
    EXPECT_FALSE(Window->menuSqlCreateSourceString_CRLF2SP->isChecked());
    Window->popmenuEditorPopup();
    EXPECT_FALSE(pPopupOption->isChecked());

    Action("popmenuEditorCreateSourceStringJava")->trigger();
    // With the option off, the literals carry the break as an escape instead, again on the last
    // line as well.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\t\"select *\\n\"\r\n\t+ \"from t\\n\";\r\n"));
    Action("menuSqlCreateDelphiTS_SourceString")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\tss.Add('select *'#13#10);\r\n\tss.Add('from t'#13#10);\r\n"));

    // The choice is stored and read back by the next window's menu.
    EXPECT_FALSE(CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Option"), true)
                     ->ReadBool(QStringLiteral("SqlCreateSourceString_CRLF2SP"), true));
    // The new window is built before the assignment destroys the old one, so the choice must have
    // been stored when it was toggled, not on closing.
    Window = MakeWindow();
    EXPECT_FALSE(Window->menuSqlCreateSourceString_CRLF2SP->isChecked());
}

TEST_F(SqlQuerySourceString, NoSelectionAndTheRulesDialog)
{
    Window->SetSql(QStringLiteral("select 1"));
    // A known text on the clipboard shows later that the refused actions did not write to it.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    for (const char *pName : { "menuSqlCreateVBSourceString", "menuSqlCreateSourceString_Form" })
        Action(pName)->trigger();
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 2u);
    for (const auto &call : Fake.MessageBoxCalls) {
        EXPECT_EQ(call.sText, QStringLiteral("文字列を選択してください。"));
        EXPECT_EQ(call.nFlags, MB_OK);
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(Fake.CreateSourceStringCalls.empty());

    // The dialog gets the selection without its trailing blanks, ended by one line break.
    Select(QStringLiteral("select 1\r\n  \r\n"));
    Window->popmenuEditorPopup();
    QAction *pByRules = Action("popmenuEditorCreateSourceString");
    EXPECT_EQ(pByRules->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_0));
    EXPECT_EQ(Action("menuSqlCreateSourceString_Form")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));
    pByRules->trigger();
    ASSERT_EQ(Fake.CreateSourceStringCalls.size(), 1u);
    EXPECT_EQ(Fake.CreateSourceStringCalls[0], QStringLiteral("select 1\r\n"));
}

} // namespace
