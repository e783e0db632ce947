/*
 * Drives one SQL editor inside the real main window through saving, history, reopening and a
 * failed open. The steps build on each other: the first save gives the editor its path, that path
 * fills the history, and the history entry opens a second window. Window counts taken before an
 * action show whether it added a tab. The scripted dialog stands in for the user, and the files
 * live in a temporary directory.
 */
#include "core/EncodingList.h"
#include "editor/SqlQueryFileFixture.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "settings/ui/frmOption.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using SqlQueryMainWindowFile = ShellFixture;

// In the main window the editor's File menu takes the place of the main one;
// Ctrl+S and Save as reach the recent lists of both, whose entry reopens the
// file; the folder's .editorconfig sets the tab width; a file whose bytes do
// not fit the chosen encoding opens no window.
TEST_F(SqlQueryMainWindowFile, FileMenuInTheMainWindow)
{
    // The option is global and outlives the window, so its old value is kept here and put back
    // after the inner block has destroyed the window.
    const TSqlEditorTabAction oldTabAction = GlobalOption().SqlEditorTabAction;
    {
        BuildEncodingList(932, QString());
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterSqlQueryDocument(window);
        ShellServices().SetFormAppearance(frmOption());
        GlobalOption().SqlEditorTabAction = setaChar;
        window.resize(1100, 700);
        window.show();
        window.activateWindow();
        // Qt delivers shortcuts to the active window, so the Ctrl+S below depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        auto *pEditor = qobject_cast<TfrmSqlQuery *>(window.NewSqlEditor());
        ASSERT_NE(pEditor, nullptr);
        QApplication::processEvents();
        const QList<QAction *> bar = window.menuBar()->actions();
        ASSERT_TRUE(bar.contains(pEditor->menuFile->menuAction()));
        EXPECT_EQ(bar.indexOf(pEditor->menuFile->menuAction()), 0);
        // Exactly one menu of this name may remain, which shows that the main window's own File
        // menu has left the bar rather than moved along.
        EXPECT_EQ(std::count_if(bar.begin(), bar.end(), [](QAction *p) { return p->menu() && p->menu()->objectName() == QStringLiteral("menuFile"); }), 1);
        EXPECT_FALSE(pEditor->MainMenu->isVisible());

        QTemporaryDir dir;
        // The file has to be in place before the save, because the editor learns its folder from
        // the saved path.
        WriteFileForTest(dir.filePath(QStringLiteral(".editorconfig")), "[*.sql]\nindent_size = 2\n");
        const QString sPath = dir.filePath(QStringLiteral("b.sql"));
        TScriptedSaveDialog *pDialog = ScriptSaveDialog(*pEditor);
        // The dialog looks the encoding up by name, so the name must be in the list built at the
        // start.
        pDialog->Choices.push_back(TScriptedSaveDialog::TChoice { sPath, QStringLiteral("UTF-8N"), tflbLf });
        pEditor->SetSql(QStringLiteral("select 1;\n"));
        pEditor->memoSql->setFocus();
        QTest::keyClick(pEditor->memoSql, Qt::Key_S, Qt::ControlModifier);
        // The exact bytes also show that no byte order mark was written and that the line break
        // stayed a single LF.
        EXPECT_EQ(ReadFileForTest(sPath), QByteArray("select 1;\n"));
        EXPECT_EQ(window.FileHistory().value(0), sPath);
        // The signal is emitted by hand to refresh the history entries without opening the menu on
        // screen.
        pEditor->menuFile->aboutToShow();
        EXPECT_EQ(pEditor->menuFileHistory->actions().at(0)->text(), sPath);
        EXPECT_EQ(pEditor->memoSql->tabWidth(), 2);
        EXPECT_EQ(pEditor->ShortCaption(), QStringLiteral("b.sql"));

        // Earlier calls are cleared so that a box counted here can come only from the activation,
        // which must stay silent after the editor's own save.
        m_Fake.MessageBoxCalls.clear();
        pEditor->FormActivate();
        EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

        // Tab indexes start at 0, so the old count is the index of the window added next.
        const int nWindows = window.TabWindowCount();
        pEditor->menuFileHistory->actions().at(0)->trigger();
        ASSERT_EQ(window.TabWindowCount(), nWindows + 1);
        auto *pReopened = qobject_cast<TfrmSqlQuery *>(window.TabWindow(nWindows));
        ASSERT_NE(pReopened, nullptr);
        EXPECT_EQ(pReopened->FileName(), sPath);

        const QString sBad = dir.filePath(QStringLiteral("bad.sql"));
        // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so strict decoding
        // fails.
        WriteFileForTest(sBad, "select '\xC3\x28';");
        EXPECT_THROW(window.OpenFile(sBad, GetEncodingByName(QStringLiteral("UTF-8N"))), EEncodingError);
        QApplication::processEvents();
        EXPECT_EQ(window.TabWindowCount(), nWindows + 1);
        EXPECT_EQ(ReadFileForTest(sBad), QByteArray("select '\xC3\x28';"));
        // The fixture's fake takes over the form appearance again before the block ends.
        ShellServices().SetFormAppearance(&m_Fake);
    }
    GlobalOption().SqlEditorTabAction = oldTabAction;
}
