/*
 * Drives the DDL dialog on small ER documents written as text, with a fake host that keeps the SQL
 * editors and a fake shell that records message boxes. Document loads the text and Dialog attaches
 * a new form to it, together with a callback that collects undo steps. The tests then set
 * controls, click a button and compare the form's result, the document's options, the script and
 * the recorded calls. The last test goes through the registered opener instead and works the modal
 * dialog from a timer.
 */
#include "FakeERGenerateHost.h"
#include "core/Utils.h"
#include "er/generate/ui/ERGenerateDialogs.h"
#include "er/generate/ui/frmERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The smallest entity the generator accepts in these tests: one table with one column. The leading
// line break ends the [Manager] lines that Document puts in front of it.
const char *const kTable = "\n[Entity]\nPName=T\nLName=T\nPosition=\"Main\",0,0\n"
                           "Field=\"\",\"ID\",\"@INT\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\"\n";

// Lines in sManager land in the [Manager] section, and sObjects has to open its own section. Pass
// other objects to replace the default table.
std::unique_ptr<TERDocument> Document(const QString &sManager, const QString &sObjects = QString::fromUtf8(kTable))
{
    auto Doc = std::make_unique<TERDocument>();
    Doc->OpenDocument(
        SplitTextLines(QStringLiteral("# Kq:ER FORMAT:21\n[Manager]\n") + sManager + sObjects), QString());
    // Cleared after loading, so a later true can only come from what the test does.
    Doc->Modified = false;
    return Doc;
}

QStringList Items(const QComboBox &Box)
{
    QStringList ssItems;
    for (int i = 0; i < Box.count(); ++i)
        ssItems << Box.itemText(i);
    return ssItems;
}

// The dialog owns its host, but the host's state is shared with m_Host, so the fixture can still
// look at the opened editors.
class frmERCreateDDLTest : public ::testing::Test
{
protected:
    // Replaces the previous form, so a reference from an earlier call no longer holds after the
    // next one.
    TfrmERCreateDDL &Dialog(TERDocument &Doc)
    {
        m_Dialog = std::make_unique<TfrmERCreateDDL>(nullptr, std::make_unique<TFakeERGenerateHost>(m_Host));
        // Caption and modified flag are joined into one string, so a single list comparison checks
        // the number of steps, their caption and the flag.
        m_Dialog->Setup(&Doc, [this](const QString &sCaption, bool bModified) {
            m_UndoSteps << sCaption + (bModified ? QStringLiteral(" modified") : QString());
        });
        return *m_Dialog;
    }

    // Declared before m_Dialog, so it is constructed before the form and destroyed after it.
    TFakeShellServices m_Shell;
    std::shared_ptr<TFakeERGenerateHost::TState> m_Host = std::make_shared<TFakeERGenerateHost::TState>();
    std::unique_ptr<TfrmERCreateDDL> m_Dialog;
    QStringList m_UndoSteps;
};

} // namespace

TEST_F(frmERCreateDDLTest, LoadsTheDocumentsOptions)
{
    // The name says MySQL, and the call below moves only the type to Oracle, so the two disagree
    // when the dialog loads them.
    auto Doc = Document(QStringLiteral("RDBMSType=0\nRDBMSTypeName=MySQL\nGenerateCommentStatement=1\n"
                                       "GenerateCommentStatement_LName=1\nGenerateCommentStatement_Comment=1\n"
                                       "GenerateCommentStatement_Separator=|\nSqlSeparator=2\n"));
    // The stored name wins over the stored position.
    Doc->SetRDBMSType(rtOracle);
    TfrmERCreateDDL &Form = Dialog(*Doc);
    EXPECT_EQ(Form.cbRDBMSType->currentIndex(), int(rtMySQL));
    // The form is not shown in this test, so isVisible would be false in any case; isVisibleTo
    // tells whether the box would appear along with the form.
    EXPECT_TRUE(Form.ckMySQLDecimal->isVisibleTo(&Form));
    // One combo entry stands for several stored options: logical name, comment and the separator
    // "|" together give entry 4. Entry 5 is the one that stores "," in the OK test.
    EXPECT_EQ(Form.cbGenerateCommentStatement->currentIndex(), 4);
    EXPECT_EQ(Form.cmbSqlSeparator->currentIndex(), 2);
    EXPECT_EQ(Form.txDefaultIndexName->text(), Doc->DefaultIndexName());
}

TEST_F(frmERCreateDDLTest, TypeDecidesRulesAndIfExists)
{
    // Type 7 is PostgreSQL, as the OK test shows by its name. Foreign keys and the drop statement
    // start switched on, so the clicks further down switch them off.
    auto Doc = Document(QStringLiteral("RDBMSType=7\nCreateFk=1\nGenerateDropTableStatement=1\nDropTableIfExists=1\n"
                                       "FkOnUpdateOption=restrict\n"));
    TfrmERCreateDDL &Form = Dialog(*Doc);
    EXPECT_TRUE(Form.ckDropTableIfExists->isEnabled());
    EXPECT_TRUE(Form.ckDropTableIfExists->isChecked());

    Form.cbRDBMSType->setCurrentIndex(rtOracle);
    // Oracle offers only an empty rule and cascade for deletes, and no update rule at all, so that
    // box is disabled.
    EXPECT_EQ(Items(*Form.cbFkOnDeleteOption), QStringList({ QString(), QStringLiteral("cascade") }));
    EXPECT_FALSE(Form.cbFkOnUpdateOption->isEnabled());
    EXPECT_TRUE(Form.cbFkOnDeleteOption->isEnabled());
    // The typed rule text is not changed by a new list.
    EXPECT_EQ(Form.cbFkOnUpdateOption->currentText(), QStringLiteral("restrict"));

    Form.cbRDBMSType->setCurrentIndex(rtSQLServer2008);
    // For this type IF EXISTS is cleared as well as disabled, so the stored DropTableIfExists=1
    // does not stay ticked behind a grey box.
    EXPECT_FALSE(Form.ckDropTableIfExists->isEnabled());
    EXPECT_FALSE(Form.ckDropTableIfExists->isChecked());
    // Leaving Oracle gives the update rule back while foreign keys are on.
    EXPECT_TRUE(Form.cbFkOnUpdateOption->isEnabled());

    Form.cbRDBMSType->setCurrentIndex(rtPostgreSQL);
    EXPECT_TRUE(Form.ckDropTableIfExists->isEnabled());
    // The type allows IF EXISTS again, but the box also depends on the drop statement, which this
    // click turns off.
    Form.ckGenerateDropTableStatement->click();
    EXPECT_FALSE(Form.ckDropTableIfExists->isEnabled());

    Form.ckCreateFK->click();
    EXPECT_FALSE(Form.cbFkOnDeleteOption->isEnabled());
    EXPECT_FALSE(Form.cbFkOnUpdateOption->isEnabled());
}

TEST_F(frmERCreateDDLTest, OkSavesOneUndoStepAndOpensTheScript)
{
    auto Doc = Document(QStringLiteral("RDBMSType=7\nSqlSeparator=0\n"));
    TfrmERCreateDDL &Form = Dialog(*Doc);
    // An empty index name is not refused: OK puts the default pattern back into the box and into
    // the document.
    Form.txDefaultIndexName->clear();
    Form.cmbSqlSeparator->setCurrentIndex(2);
    Form.cbGenerateCommentStatement->setCurrentIndex(5);
    Form.btCreateDDL->click();

    EXPECT_EQ(Form.result(), int(mrOk));
    EXPECT_EQ(Form.txDefaultIndexName->text(), QStringLiteral("%0:s_IX%1:d"));
    EXPECT_EQ(Doc->DefaultIndexName(), QStringLiteral("%0:s_IX%1:d"));
    EXPECT_EQ(Doc->SqlSeparator(), 2);
    EXPECT_EQ(Doc->GenerateCommentStatement_Separator(), QStringLiteral(","));
    EXPECT_EQ(Doc->RDBMSTypeName(), QStringLiteral("PostgreSQL"));
    EXPECT_TRUE(Doc->Modified);
    // Several options changed, yet they make one undo step.
    EXPECT_EQ(m_UndoSteps, QStringList({ QStringLiteral("DDL生成のオプション変更 modified") }));
    EXPECT_TRUE(Form.m_sDDL.contains(QStringLiteral("create table T")));
    // Stops here if no editor was opened, since front() on an empty list is undefined.
    ASSERT_EQ(m_Host->Editors.size(), 1u);
    TfrmSqlQuery &Editor = *m_Host->Editors.front();
    EXPECT_EQ(Editor.RunOption(), roAll);
    // The separator chosen as entry 2 reaches the editor as mssGO, so the editor splits the script
    // the way it was generated.
    EXPECT_EQ(Editor.SqlSeparator(), mssGO);
    EXPECT_TRUE(Editor.Sql().contains(QStringLiteral("create table T")));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
}

TEST_F(frmERCreateDDLTest, ReadOnlyDocumentGetsTheScriptOnly)
{
    auto Doc = Document(QStringLiteral("RDBMSType=7\n"));
    Doc->SetIsReadOnly(true);
    TfrmERCreateDDL &Form = Dialog(*Doc);
    // Lets the script be read from m_sDDL without an editor window being opened.
    Form.m_bCreateSqlEditor = false;
    Form.ckUpperCaseKeyword->setChecked(true);
    Form.btCreateDDL->click();
    EXPECT_EQ(Form.result(), int(mrOk));
    EXPECT_TRUE(Form.m_sDDL.contains(QStringLiteral("CREATE TABLE T")));
    // The option still reaches the document in memory, and the script is in upper case
    // accordingly. Only the modified flag and the undo step are left out for a read-only document.
    EXPECT_TRUE(Doc->UpperCaseKeyword());
    EXPECT_FALSE(Doc->Modified);
    EXPECT_TRUE(m_UndoSteps.isEmpty());
    EXPECT_TRUE(m_Host->Editors.empty());
}

TEST_F(frmERCreateDDLTest, PatternWarningKeepsTheDialogOpenAndSavesNothing)
{
    auto Doc = Document(QStringLiteral("RDBMSType=7\n"));
    TfrmERCreateDDL &Form = Dialog(*Doc);
    Form.ckUpperCaseKeyword->setChecked(true);
    // Both names lack a placeholder: this one has %0:s but not %1:d, and "FK" has neither. Only
    // one message is expected, the one on the index name, so checking stops at the first bad
    // pattern.
    Form.txDefaultIndexName->setText(QStringLiteral("%0:s_IX"));
    Form.txDefaultFkName->setText(QStringLiteral("FK"));
    Form.btCreateDDL->click();

    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText,
        QStringLiteral("その他のインデックス名には %0:s と %1:d が含まれなければなりません"));
    EXPECT_EQ(Form.result(), int(mrNone));
    // The patterns are checked before the first option is written, so the ticked box has not
    // reached the document.
    EXPECT_FALSE(Doc->UpperCaseKeyword());
    EXPECT_FALSE(Doc->Modified);
    EXPECT_TRUE(m_UndoSteps.isEmpty());
    EXPECT_TRUE(Form.m_sDDL.isEmpty());
}

TEST_F(frmERCreateDDLTest, GeneratorErrorKeepsTheOptionsAndClosesWithoutEditor)
{
    // This entity has no Field line, and that makes the generator fail.
    auto Doc = Document(QStringLiteral("RDBMSType=7\n"),
        QStringLiteral("\n[Entity]\nPName=EMPTY\nLName=EMPTY\nPosition=\"Main\",0,0\n"));
    TfrmERCreateDDL &Form = Dialog(*Doc);
    // A marker text: it shows that a failed run leaves m_sDDL as it was and does not clear it.
    Form.m_sDDL = QStringLiteral("previous");
    Form.ckUpperCaseKeyword->setChecked(true);
    Form.btCreateDDL->click();

    EXPECT_EQ(Form.result(), int(mrOk));
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    // The options are saved before the script is generated, so they and their undo step remain
    // although generation fails.
    EXPECT_TRUE(Doc->UpperCaseKeyword());
    EXPECT_EQ(m_UndoSteps.size(), 1);
    EXPECT_EQ(Form.m_sDDL, QStringLiteral("previous"));
    EXPECT_TRUE(m_Host->Editors.empty());
    // The entity that caused the error is left selected in the diagram.
    ASSERT_EQ(Doc->SelectedObjects().size(), 1);
    EXPECT_EQ(Doc->SelectedObjects()[0], static_cast<TERObject *>(Doc->SearchEntity(QStringLiteral("EMPTY"))));
}

TEST_F(frmERCreateDDLTest, CancelLeavesTheDocumentAlone)
{
    auto Doc = Document(QStringLiteral("RDBMSType=7\n"));
    TfrmERCreateDDL &Form = Dialog(*Doc);
    Form.ckUpperCaseKeyword->setChecked(true);
    Form.btCancel->click();
    EXPECT_EQ(Form.result(), int(mrCancel));
    EXPECT_FALSE(Doc->UpperCaseKeyword());
    EXPECT_FALSE(Doc->Modified);
}

TEST_F(frmERCreateDDLTest, RegisteredForTheMainWindowAnswersTheScript)
{
    // Fills in the shell's CreateDDLDialog hook, which the rest of the test calls.
    RegisterERGenerateDialogs(m_Shell);
    ASSERT_TRUE(m_Shell.CreateDDLDialog);
    auto Doc = Document(QStringLiteral("RDBMSType=7\n"));
    const auto run = [&](bool bOk) {
        // The hook blocks in a modal dialog, so the click has to be queued beforehand; the zero
        // timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [bOk] {
            auto *pDialog = qobject_cast<TfrmERCreateDDL *>(QApplication::activeModalWidget());
            ASSERT_NE(pDialog, nullptr);
            EXPECT_FALSE(pDialog->m_bCreateSqlEditor);
            (bOk ? pDialog->btCreateDDL : pDialog->btCancel)->click();
        });
        // The last argument, false, arrives in the dialog as m_bCreateSqlEditor, which the timer
        // checks.
        return m_Shell.CreateDDLDialog(*Doc, [this](const QString &sCaption, bool) { m_UndoSteps << sCaption; }, false);
    };
    // Cancel answers with an empty script and records no undo step, so the single step counted at
    // the end belongs to the OK run.
    EXPECT_TRUE(run(false).isEmpty());
    EXPECT_TRUE(m_UndoSteps.isEmpty());
    EXPECT_TRUE(run(true).contains(QStringLiteral("create table T")));
    EXPECT_EQ(m_UndoSteps.size(), 1);
}
