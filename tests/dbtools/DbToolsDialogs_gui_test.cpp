/*
 * Drives the object tools' dialogs as a user would, partly through the editor's menu commands and
 * partly on dialogs built directly in the test. A command that opens a modal dialog blocks its
 * caller, so a test first arms OnDialog with the steps to take and then calls the command. Those
 * steps check the fields, type, and close the dialog. When the command returns, the test looks at
 * the clipboard, the editor text, the stored settings and the call lists of m_Shell.
 */
#include "core/DataSet.h"
#include "dbtools/DbToolsDialogs.h"
#include "dbtools/frmCreateSQL.h"
#include "dbtools/frmCreateSourceString.h"
#include "dbtools/frmInputTableAlias.h"
#include "dbtools/frmSoftDeleteDisabler.h"
#include "editor/SqlQueryWindowFixture.h"
#include "settings/Settings.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

// The SQL editor over a SQLite file, with the object tools' real dialogs
// behind the fake main window.
class DbToolsDialogs : public SqlQueryWindowTest
{
protected:
    // The real dialogs are registered after the base fixture's own set-up and before the test
    // body, so a menu command called by a test already reaches them.
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        RegisterDbToolsDialogs(m_Shell);
    }

    // The database file lies in the fixture's m_Dir, so its path differs from the files that other
    // tests open there under other names.
    TfrmSqlQuery &SqliteWindow()
    {
        TKqExConnection &connection = Open(QStringLiteral("lite"),
            QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
                + m_Dir.filePath(QStringLiteral("t.db")));
        return Window(connection);
    }

    // Runs Work on the dialog of that class once it is shown modally.
    template<class TDialog> void OnDialog(const std::function<void(TDialog &)> &Work)
    {
        // Has to be armed before the call that opens the dialog: that call sits in the dialog's
        // own event loop, and the timer fires inside it. One call serves one dialog, so a test
        // arms it again for each opening.
        auto *pPoll = new QTimer(qApp);
        QObject::connect(pPoll, &QTimer::timeout, qApp, [pPoll, Work] {
            // The cast gives null both when nothing is modal yet and when the modal widget is of
            // another class, such as a message box. In both cases the next tick tries again.
            auto *pDialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            // Stopped before Work runs, because Work may itself process events and a further tick
            // would then start it a second time. The timer is released with deleteLater because
            // this code still runs inside its timeout signal.
            pPoll->stop();
            pPoll->deleteLater();
            Work(*pDialog);
        });
        pPoll->start(10);
    }

    // Does nothing unless VELQ_SHOT_DIR is set. The directory must already exist, since saving a
    // pixmap does not create it, and a failed save fails the test.
    static void SaveShot(QWidget &Widget, const QString &sFileName)
    {
        const QString sDir = qEnvironmentVariable("VELQ_SHOT_DIR");
        if (!sDir.isEmpty()) {
            EXPECT_TRUE(Widget.grab().save(sDir + u'/' + sFileName));
        }
    }

    // Flattens each candidate to "code|comment" so that whole lists can be compared in order. An
    // empty comment leaves the bar at the end, as in "NAME|".
    static QStringList Codes(const TCodeListupList &List)
    {
        QStringList ss;
        for (int i = 0; i < List.Count(); ++i)
            ss << List.Item(i).Code + u'|' + List.Item(i).Comment;
        return ss;
    }

    // As a member it is constructed before SetUp and lives until the fixture is destroyed, so it
    // covers the whole test, including choices that a dialog stores when it closes.
    velqtest::TSettingsSandbox m_Settings;
};

// The order counts, since the tests compare whole lists. It is not strictly alphabetical: IS NULL
// comes before IS NOT NULL.
const QStringList kKeywords { QStringLiteral("AND|Keyword"), QStringLiteral("FALSE|Keyword"),
    QStringLiteral("IS|Keyword"), QStringLiteral("IS NULL|Keyword"), QStringLiteral("IS NOT NULL|Keyword"),
    QStringLiteral("MOD|Keyword"), QStringLiteral("NOT|Keyword"), QStringLiteral("NOW|Keyword"),
    QStringLiteral("NULL|Keyword"), QStringLiteral("OR|Keyword"), QStringLiteral("TRUE|Keyword") };

} // namespace

TEST(CreateSourceString, BuildsEscapedLinesBetweenTheTexts)
{
    using T = TfrmCreateSourceString;
    // One conversion: the text, what goes before and after each line, the escape style and the
    // exact result with its line ends.
    struct Case
    {
        const char *pText;
        const char *pTop;
        const char *pEnd;
        T::TEscape Escape;
        const char *pExpected;
    };
    // In the first case C style turns the backslash into two and puts one before the quote, and
    // the two blanks at the line end are dropped. VB doubles double quotes, while Pascal doubles
    // single quotes and leaves backslashes alone. CR, LF and CRLF each end a line and come out as
    // CRLF. In the fourth case two CRs in a row give the empty line "<>", and "three" gets a line
    // end although the text has none there. Empty text gives no line at all, not even "<>".
    const Case cases[] = {
        { "a \\\" b  \r\n", "s += \"", "\";", T::esC, "s += \"a \\\\\\\" b\";\r\n" },
        { "x \"\" y\n", "\"", "\"", T::esVB, "\"x \"\"\"\" y\"\r\n" },
        { "it's \"\\\"\r", "'", "'", T::esPascal, "'it''s \"\\\"'\r\n" },
        { "one\r\rtwo\t \nthree", "<", ">", T::esC, "<one>\r\n<>\r\n<two>\r\n<three>\r\n" },
        { "a\r\nb\r\n", "", "", T::esC, "a\r\nb\r\n" },
        { "", "<", ">", T::esC, "" },
    };
    // The source text is added to the failure message, as it is what tells the cases apart.
    for (const Case &c : cases)
        EXPECT_EQ(
            T::BuildSource(QString::fromUtf8(c.pText), QString::fromUtf8(c.pTop), QString::fromUtf8(c.pEnd), c.Escape),
            QString::fromUtf8(c.pExpected))
            << c.pText;
}

// The editor's free-format command: copy keeps the choices and puts the
// text on the clipboard; the next opening reads them; Cancel stores and
// copies nothing.
TEST_F(DbToolsDialogs, SourceStringDialogFromTheEditorCopiesAndKeepsItsChoices)
{
    // The second line ends in two blanks and holds double quotes, so the result below also shows
    // that the trimming and the Pascal style reach the clipboard.
    TfrmSqlQuery &window = SqliteWindow();
    window.memoSql->setText(QStringLiteral("select 'a'\r\nfrom \"t\"  \r\n"));
    window.memoSql->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    {
        // Nothing stored: the defaults, C-style.
        const std::unique_ptr<TSettings> settings = CreateSettings(TfrmCreateSourceString::SettingsKey(), true);
        // A stored 5 belongs to none of the choices, and the dialog must then open with the C
        // style checked.
        settings->WriteInteger(QStringLiteral("Escape"), 5);
    }
    OnDialog<TfrmCreateSourceString>([](TfrmCreateSourceString &Dialog) {
        EXPECT_EQ(Dialog.txLineTop->text(), QStringLiteral("sql = sql + \""));
        EXPECT_EQ(Dialog.txLineEnd->text(), QStringLiteral("\""));
        EXPECT_TRUE(Dialog.rbEscapeC->isChecked());
        SaveShot(Dialog, QStringLiteral("create-source-string.png"));
        Dialog.txLineTop->setText(QStringLiteral("s.add('"));
        Dialog.txLineEnd->setText(QStringLiteral("');"));
        Dialog.rbEscapePascal->setChecked(true);
        Dialog.btOk->click();
    });
    // Returns after the dialog has closed, so the clipboard can be read at once. The line "select
    // 'a'" becomes "s.add('select ''a''');", and the second line keeps its double quotes single.
    window.menuSqlCreateSourceString_FormClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("s.add('select ''a''');\r\ns.add('from \"t\"');\r\n"));

    // The marker text is put back so that a copy made by the cancelled dialog would be noticed.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    OnDialog<TfrmCreateSourceString>([](TfrmCreateSourceString &Dialog) {
        EXPECT_EQ(Dialog.txLineTop->text(), QStringLiteral("s.add('"));
        EXPECT_TRUE(Dialog.rbEscapePascal->isChecked());
        // Both choices are changed before Cancel, so the settings read below can tell whether
        // Cancel stored either of them.
        Dialog.txLineTop->setText(QStringLiteral("changed"));
        Dialog.rbEscapeVB->setChecked(true);
        Dialog.btCancel->click();
    });
    window.menuSqlCreateSourceString_FormClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    const std::unique_ptr<TSettings> settings = CreateSettings(TfrmCreateSourceString::SettingsKey(), false);
    EXPECT_EQ(settings->ReadString(QStringLiteral("LineTop"), QString()), QStringLiteral("s.add('"));
    // The Pascal choice is stored as 2. The VB choice made before Cancel must not have replaced
    // it.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("Escape"), -1), 2);
    EXPECT_EQ(m_Shell.CreateSourceStringCalls.size(), 2U);
}

// The editor's condition command: a dangling OR keeps the dialog open with
// the parser's span selected and its message shown; an empty condition is
// accepted; Ctrl+Enter acts as OK.
TEST_F(DbToolsDialogs, SoftDeleteConditionRefusesWhatDoesNotParse)
{
    TfrmSqlQuery &window = SqliteWindow();
    // Filled in by reference while the menu call is running and checked after it. Their starting
    // values fail the checks if the steps never run.
    bool bStayedOpen = false;
    int nSelectionStart = -1;
    OnDialog<TfrmSoftDeleteDisabler>([&](TfrmSoftDeleteDisabler &Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("論理削除無効表示の条件式"));
        Dialog.SetCondition(QStringLiteral("deleted = 1 OR"));
        SaveShot(Dialog, QStringLiteral("soft-delete-condition.png"));
        Dialog.btOk->click();
        // The click is handled before it returns: an accepted OK would already have hidden the
        // dialog here, while a refused one leaves it visible.
        bStayedOpen = Dialog.isVisible();
        // Must be read before the next SetCondition replaces the text. In "deleted = 1 OR" the OR
        // starts at offset 12 and the text ends at 14, so the check below accepts either place.
        nSelectionStart = Dialog.memoCondition->SelStart();
        Dialog.SetCondition(QStringLiteral("deleted = 1"));
        QTest::keyClick(Dialog.memoCondition, Qt::Key_Return, Qt::ControlModifier);
    });
    window.menuSqlSoftDeleteConditionClick();
    EXPECT_TRUE(bStayedOpen);
    // The parser's span: at the end, after the dangling OR.
    EXPECT_GE(nSelectionStart, 12);
    // The refused OK accounts for the one message. The valid condition sent with Ctrl+Enter must
    // not add a second.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1U);
    ASSERT_EQ(m_Shell.SoftDeleteDialogCalls.size(), 1U);

    // The second opening must show the condition accepted by the first, and the third the empty
    // one accepted here.
    OnDialog<TfrmSoftDeleteDisabler>([&](TfrmSoftDeleteDisabler &Dialog) {
        EXPECT_EQ(Dialog.Condition(), QStringLiteral("deleted = 1"));
        Dialog.SetCondition(QString());
        Dialog.btOk->click();
    });
    window.menuSqlSoftDeleteConditionClick();
    OnDialog<TfrmSoftDeleteDisabler>([&](TfrmSoftDeleteDisabler &Dialog) {
        EXPECT_EQ(Dialog.Condition(), QString());
        Dialog.btCancel->click();
    });
    window.menuSqlSoftDeleteConditionClick();
    EXPECT_EQ(m_Shell.SoftDeleteDialogCalls.size(), 3U);
}

// Candidates: a data set's field names, or the keywords alone; each list
// narrowed by the typed prefix.
TEST_F(DbToolsDialogs, SoftDeleteCandidatesFromADataSetOrKeywords)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + m_Dir.filePath(QStringLiteral("c.db")));
    // The dialog is later given a plain pointer to this data set. It is declared before the dialog
    // and so is destroyed after it.
    const std::unique_ptr<TDataSet> rows = connection.CreateResultSet(QStringLiteral("select 1 as DEL_FLG, 2 as NAME"));
    TfrmSoftDeleteDisabler dialog(nullptr);
    TCodeListupList none;
    // With neither a data set nor a connection set, the keywords are the whole list.
    dialog.CodeListup(none);
    EXPECT_EQ(Codes(none), kKeywords);

    dialog.m_DataSet = rows.get();
    TCodeListupList fields;
    dialog.CodeListup(fields);
    // Field names come first, in select order and without a comment, followed by the full keyword
    // list.
    EXPECT_EQ(Codes(fields), QStringList({ QStringLiteral("DEL_FLG|"), QStringLiteral("NAME|") }) + kKeywords);
    TCodeListupList narrowed;
    // A lower-case prefix finds upper-case names. It has to match at the start, so IS NULL is left
    // out although it contains an N word.
    narrowed.SetPrefix(QStringLiteral("n"));
    dialog.CodeListup(narrowed);
    EXPECT_EQ(Codes(narrowed),
        QStringList({ QStringLiteral("NAME|"), QStringLiteral("NOT|Keyword"), QStringLiteral("NOW|Keyword"),
            QStringLiteral("NULL|Keyword") }));
}

// With a live table: one candidate per column, its type and logical name as
// the comment.
TEST_F(DbToolsDialogs, SoftDeleteCandidatesFromALiveTable)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    const QString sSchema = QStringLiteral("velq_softdel");
    // The schema name is fixed, so one left behind by an interrupted run has to go first or the
    // create would fail.
    connection.ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(sSchema));
    connection.ExecuteSQL(QStringLiteral("create schema %1").arg(sSchema));
    connection.ExecuteSQL(QStringLiteral("create table %1.t (id integer, del_flg smallint)").arg(sSchema));
    connection.ExecuteSQL(QStringLiteral("comment on column %1.t.del_flg is 'Deleted'").arg(sSchema));
    TfrmSoftDeleteDisabler dialog(nullptr);
    dialog.m_Connection = &connection;
    dialog.m_sFullTableName = sSchema + QStringLiteral(".t");
    TCodeListupList list;
    // Leaves del_flg and drops id, which makes the expected list exactly one entry long.
    list.SetPrefix(QStringLiteral("d"));
    dialog.CodeListup(list);
    // Dropped before the checks because a failing ASSERT leaves the test at once and would leave
    // the schema on the server.
    connection.ExecuteSQL(QStringLiteral("drop schema %1 cascade").arg(sSchema));
    // Guards the calls of first() below, which need a list that is not empty.
    ASSERT_FALSE(Codes(list).isEmpty());
    EXPECT_TRUE(Codes(list).first().startsWith(QStringLiteral("del_flg|smallint")));
    EXPECT_TRUE(Codes(list).first().endsWith(QStringLiteral(" Deleted")));
    EXPECT_EQ(Codes(list).size(), 1);
}

// The drop pop-up's all-columns entry asks for the alias with a preview
// that follows the typing; Cancel pastes nothing.
TEST_F(DbToolsDialogs, TableAliasFromTheDropPopupPreviewsAndPastes)
{
    TfrmSqlQuery &window = SqliteWindow();
    QStringList ssPreviews;
    // Arms the next alias dialog. The alias and the button are captured by value because the steps
    // run after this lambda has returned; ssPreviews outlives them and is shared by reference.
    const auto answer = [&](const QString &sAlias, bool bOk) {
        OnDialog<TfrmInputTableAlias>([&, sAlias, bOk](TfrmInputTableAlias &Dialog) {
            // The preview is noted before and after typing, so each dialog adds two entries.
            ssPreviews << Dialog.lbContents->text();
            QTest::keyClicks(Dialog.txTableAlias, sAlias);
            ssPreviews << Dialog.lbContents->text();
            if (bOk && sAlias == QLatin1String("e"))
                SaveShot(Dialog, QStringLiteral("input-table-alias.png"));
            (bOk ? Dialog.btOk : Dialog.btCancel)->click();
        });
    };
    // The tooltip carries the column list as a pattern, with a star where the alias goes: "*ID,
    // *NAME" becomes "e.ID, e.NAME" for e and "ID, NAME" for an empty alias.
    window.popmenuDropTable_AllColumn->setToolTip(QStringLiteral("*ID, *NAME"));
    // Starts each round from a selected "XX": a paste replaces it, and a cancelled dialog leaves
    // it in place.
    const auto paste = [&] {
        window.memoSql->setText(QStringLiteral("XX"));
        window.memoSql->selectAll();
        window.popmenuDropTable_AllColumn->trigger();
        // Lets events that the action may have queued run before the text is read.
        QCoreApplication::processEvents();
        return window.memoSql->text();
    };
    answer(QStringLiteral("e"), true);
    EXPECT_EQ(paste(), QStringLiteral("e.ID, e.NAME"));
    answer(QString(), true);
    EXPECT_EQ(paste(), QStringLiteral("ID, NAME"));
    answer(QStringLiteral("x"), false);
    EXPECT_EQ(paste(), QStringLiteral("XX"));
    // Three pairs in the order of the rounds. The empty alias repeats the same text, and the
    // cancelled round still followed the typing.
    EXPECT_EQ(ssPreviews,
        QStringList({ QStringLiteral("ID, NAME"), QStringLiteral("e.ID, e.NAME"), QStringLiteral("ID, NAME"),
            QStringLiteral("ID, NAME"), QStringLiteral("ID, NAME"), QStringLiteral("x.ID, x.NAME") }));
}

// The statement dialog's interlocks and enabled states.
TEST_F(DbToolsDialogs, CreateSqlDialogInterlocksAndCatalogErrors)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
            + m_Dir.filePath(QStringLiteral("s.db")));
    connection.ExecuteSQL(QStringLiteral("create table T (ID integer primary key, NAME text)"));
    TfrmCreateSQL dialog(nullptr);
    dialog.Prepare(&connection, QStringLiteral("T"));
    ASSERT_EQ(dialog.ltColumns->count(), 2);
    EXPECT_EQ(dialog.cmbCaptionDirective->currentIndex(), 2);
    // click() is used because setChecked does not send the clicked signal, so a handler tied to
    // that signal would not run.
    dialog.ckColumnComment->click();
    EXPECT_EQ(dialog.cmbCaptionDirective->currentIndex(), 1);
    dialog.cmbCaptionDirective->setCurrentIndex(2);
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so it is sent by hand. The comment box must stay checked.
    emit dialog.cmbCaptionDirective->activated(2);
    EXPECT_TRUE(dialog.ckColumnComment->isChecked());

    struct Case
    {
        bool bSelect, bInsert, bUpdate, bDelete;
        bool bWhere, bColumns, bAlias;
    };
    // Each row sets all four statement boxes, so nothing carries over from the row before. INSERT
    // has no WHERE columns, DELETE has no column list, and the alias belongs to SELECT alone.
    for (const Case &c :
        { Case { true, false, false, false, true, true, true }, Case { false, true, false, false, false, true, false },
            Case { false, false, true, false, true, true, false },
            Case { false, false, false, true, true, false, false } }) {
        dialog.ckSqlSelect->setChecked(c.bSelect);
        dialog.ckSqlInsert->setChecked(c.bInsert);
        dialog.ckSqlUpdate->setChecked(c.bUpdate);
        dialog.ckSqlDelete->setChecked(c.bDelete);
        EXPECT_EQ(dialog.cbWhereColumns->isEnabled(), c.bWhere);
        EXPECT_EQ(dialog.ltColumns->isEnabled(), c.bColumns);
        EXPECT_EQ(dialog.txTableAlias->isEnabled(), c.bAlias);
    }

    // No column chosen: the INSERT lists stay empty.
    dialog.btUncheckAll->click();
    // The loop ended with DELETE checked, so the boxes are set again to leave INSERT as the chosen
    // statement.
    dialog.ckSqlSelect->setChecked(false);
    dialog.ckSqlDelete->setChecked(false);
    dialog.ckSqlInsert->setChecked(true);
    dialog.btOk->click();
    EXPECT_EQ(dialog.SQL, QStringLiteral("INSERT INTO T(\r\n) VALUES (\r\n)"));
}
