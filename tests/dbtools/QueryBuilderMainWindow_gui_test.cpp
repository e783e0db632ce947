/*
 * Starts the main window with a SQLite connection to a file in a temporary directory, opens an SQL
 * editor on it and triggers the editor's designer action. A callback answers the modal builder: it
 * switches page, replaces the text and presses OK, and the new text must turn up in the editor.
 * Closing the window afterwards must destroy the shared form.
 */
#include "dbtools/frmActiveQueryBuilder.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/frmAppCloseConfirm.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"

#include <QAction>
#include <QPointer>
#include <QTemporaryDir>

namespace {

class QueryBuilderMainWindow : public MainWindowServerFixture
{
};

} // namespace

// The main window hands an editor's designer command to the builder, and
// its close frees the form the diagrams share.
TEST_F(QueryBuilderMainWindow, DesignsFromTheEditorAndFreesTheSharedFormOnClose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TfrmSqlEx &window = StartWindow({ { QStringLiteral("Lite"),
                                        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
                                            + dir.filePath(QStringLiteral("m.db")) } },
        [](TfrmSqlEx &Window) {
            RegisterSqlQueryDocument(Window);
            RegisterDbToolsWindows(Window);
        });
    TKqExConnection *pConnection = window.GetConnection(QStringLiteral("Lite"));
    ASSERT_TRUE(pConnection);
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(window.NewSqlEditor(pConnection, QStringLiteral("select 1")));
    ASSERT_TRUE(pEditor);
    // Set before trigger(), because the editor's text is checked straight after that call returns,
    // when the dialog must already have been answered.
    WhenModal<TfrmActiveQueryBuilder>([](TfrmActiveQueryBuilder &Form) {
        EXPECT_EQ(Form.pageControl->currentIndex(), int(aqbapDesigner));
        Form.pageControl->setCurrentIndex(aqbapSQL);
        Form.memoSql->setText(QStringLiteral("select 2"));
        Form.btOk->click();
    });
    pEditor->findChild<QAction *>(QStringLiteral("menuSqlDesigner"))->trigger();
    EXPECT_EQ(pEditor->memoSql->text(), QStringLiteral("select 2"));

    // A QPointer turns null when its object is destroyed, so the last check can tell that the form
    // is gone.
    QPointer<TfrmActiveQueryBuilder> pShared = &SharedERQueryBuilder();
    window.OnShowCloseConfirm = [](TfrmAppCloseConfirm &, bool) { return int(mrClose); };
    window.close();
    EXPECT_TRUE(pShared.isNull());
}
