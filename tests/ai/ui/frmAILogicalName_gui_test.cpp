/*
 * Runs the logical-name dialog and its preview against a real PostgreSQL schema, with the AI's
 * answer supplied by the fake server. The path under test goes from the selected tables to the
 * request, from the answer's Markdown tables to the preview's grids, and from there to comments in
 * the database. The dialogs are modal, so each test arms its preview handler first and then acts
 * inside the dialog's loop. The results are read back from the database and from the recorded
 * message boxes.
 */
#include "AiLogicalNameTestSupport.h"
#include "AiUiTestSupport.h"
#include "ai/AiLogicalName.h"
#include "ai/ui/frmAILogicalName.h"
#include "ai/ui/frmAiLogicalNamePreview.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/ModalResult.h"
#include "ui/components/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The dialog over a schema of this process's own on PostgreSQL: tables emp
// (a stored column comment) and dept, and a view that is never offered.
class frmAILogicalNameTest : public NativeVendorTest
{
protected:
    void SetUp() override
    {
        NativeVendorTest::SetUp();
        m_World.emplace();
    }
    void TearDown() override
    {
        // Null when the test ended before Open had connected; there is no schema to drop then.
        if (m_pConnection) {
            try {
                m_pConnection->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
            } catch (const std::exception &) {
                // A schema of this process only.
            }
        }
        // Goes after the schema is dropped and before the base fixture is taken down, the reverse
        // of the order in SetUp.
        m_World.reset();
        NativeVendorTest::TearDown();
    }

    TKqExConnection &Open(const velqtest::TServerInfo &Server)
    {
        // The process id keeps test processes that run at the same time on one server apart.
        m_sSchema = QStringLiteral("ailnui%1").arg(QCoreApplication::applicationPid());
        TKqExConnection &c = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        c.Connect();
        // Set after Connect, so a failed connection leaves it null and TearDown skips the drop.
        m_pConnection = &c;
        // The first statement clears what an earlier process with the same id may have left. A
        // single arg call is enough for the view too, because it replaces both occurrences of %1.
        for (const QString &sSql :
            { QStringLiteral("drop schema if exists %1 cascade"), QStringLiteral("create schema %1"),
                QStringLiteral("create table %1.emp (id int primary key, name varchar(20), dept_id int)"),
                QStringLiteral("comment on column %1.emp.name is '氏名'"),
                QStringLiteral("create table %1.dept (id int primary key, title varchar(20))"),
                QStringLiteral("create view %1.v_emp as select id from %1.emp") })
            c.ExecuteSQL(sSql.arg(m_sSchema));
        // The tables were made behind the connection's table list, so the cached list is dropped
        // before the dialog asks for it.
        c.ClearTableListCache();
        return c;
    }

    // The answer naming both tables and their columns in this schema.
    QString FullAnswer() const
    {
        return QStringLiteral("Here you are.\n\n| schema name | table name | logical name |\n|---|---|---|\n"
                              "| %1 | emp | 社員 |\n| %1 | dept | 部署 |\n\n"
                              "| schema name | table name | column name | logical name |\n|---|---|---|---|\n"
                              "| %1 | emp | id | 社員ID |\n| | | name | 名前 |\n| | dept | title | 名称 |\n")
            .arg(m_sSchema);
    }

    // Lists the test's schema and selects every row.
    void SelectAll(TfrmAILogicalName &Dialog)
    {
        Dialog.ListupTables(m_sSchema, QString());
        Dialog.btSelectAll->click();
    }

    // Reads the comment straight from the catalog. The coalesce turns a missing comment into an
    // empty string, so tests can compare with QString().
    QString TableComment(const QString &sTable)
    {
        return m_pConnection->Query1(
            QStringLiteral("select coalesce(obj_description('%1.%2'::regclass, 'pg_class'), '')")
                .arg(m_sSchema, sTable));
    }
    QString ColumnComment(const QString &sTable, const QString &sColumn)
    {
        // Without this the comments read before the apply could be returned again from the cache.
        m_pConnection->ClearTableListCache();
        return m_pConnection->CreateTableColumnComment(m_sSchema + u'.' + sTable, cmLNameAndComment, true)
            ->Get(sColumn);
    }

    std::optional<TAiLogicalNameWorld> m_World;
    TKqExConnection *m_pConnection = nullptr;
    QString m_sSchema;
};

} // namespace

TEST_F(frmAILogicalNameTest, AnswerOpensThePreviewAndOkWritesTheComments)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    TAiLogicalNameWorld &world = *m_World;
    world.AnswerWith(FullAnswer());
    world.m_Shell.Answers = { IDOK };

    TfrmAILogicalName dialog;
    QStringList ssListed;
    QStringList ssTableRows;
    QStringList ssColumnRows;
    bool bOnlyLogicalEditable = false;
    // Armed before the dialog runs, because the preview opens by itself when the answer arrives,
    // inside the nested loop below.
    WhenModal<TfrmAiLogicalNamePreview>([&](TfrmAiLogicalNamePreview &preview) {
        // Row 0 holds the headings, so reading starts at 1; mid(1) leaves out the grid's leading
        // column.
        for (int i = 1; i < preview.gridTable->RowCount(); ++i)
            ssTableRows << preview.gridTable->Rows(i).mid(1).join(u'|');
        for (int i = 1; i < preview.gridColumn->RowCount(); ++i)
            ssColumnRows << preview.gridColumn->Rows(i).mid(1).join(u'|');
        EXPECT_EQ(preview.PageControl1->currentWidget(), preview.sheetTable);
        // In this grid column 4 is the logical name and column 3 the column name. Editing has to
        // be on at the first and off at the second, so the identifiers cannot be changed.
        preview.gridColumn->SetCol(4);
        const bool bOn = preview.gridColumn->Options() & goEditing;
        preview.gridColumn->SetCol(3);
        bOnlyLogicalEditable = bOn && !(preview.gridColumn->Options() & goEditing);
        // The user edits a proposal before writing.
        preview.gridTable->SetCells(3, 2, QStringLiteral("部門"));
        world.SaveShot(preview, QStringLiteral("ai_logical_name_preview.png"));
        preview.btOk->click();
    });
    velqtest::RunModal(
        dialog,
        [&] {
            SelectAll(dialog);
            for (int i = 0; i < dialog.ltTableList->count(); ++i)
                ssListed << dialog.ltTableList->item(i)->text();
            EXPECT_FALSE(dialog.ckOverride->isChecked());
            // emp.name already has the comment 氏名. With the box set, the answer's 名前 is offered
            // for it and replaces it.
            dialog.ckOverride->setChecked(true);
            world.SaveShot(dialog, QStringLiteral("ai_logical_name.png"));
            dialog.btAILogicalName->click();
            EXPECT_TRUE(dialog.btStop->isVisible());
            EXPECT_FALSE(dialog.btAILogicalName->isEnabled());
            // The wait must happen inside Act: RunModal ends a dialog that is still visible when
            // Act returns with mrAbort. Here the dialog closes itself after the preview, which the
            // mrOk below confirms.
            world.WaitUntil([&] { return !dialog.isVisible(); });
        },
        [&] {
            dialog.ShowModalEx(connection);
            return dialog.result();
        });
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(ssListed, (QStringList { m_sSchema + QStringLiteral(".dept"), m_sSchema + QStringLiteral(".emp") }));
    // The preview keeps the order of the answer, emp before dept, while the dialog lists dept
    // first.
    EXPECT_EQ(ssTableRows,
        (QStringList { m_sSchema + QStringLiteral("|emp|社員"), m_sSchema + QStringLiteral("|dept|部署") }));
    // The blank cells of the answer have been filled in: the second row got its schema and table,
    // and the third its schema.
    EXPECT_EQ(ssColumnRows,
        (QStringList { m_sSchema + QStringLiteral("|emp|id|社員ID"), m_sSchema + QStringLiteral("|emp|name|名前"),
            m_sSchema + QStringLiteral("|dept|title|名称") }));
    EXPECT_TRUE(bOnlyLogicalEditable);

    const QStringList texts = world.LastRequestTexts();
    EXPECT_TRUE(texts.contains(AiLogicalNameRequestText(QStringLiteral("日本語"))));
    // A single text must hold both the instruction and the definition of emp with its key mark, so
    // the two are tested on the same string.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &s) {
        return s.contains(QStringLiteral("Please reply answer only.")) && s.contains(QStringLiteral("emp(id int:PK"));
    }));
    ASSERT_EQ(world.m_Shell.AiTokens.size(), 1u);
    EXPECT_EQ(world.m_Shell.AiTokens[0].nOutputTokens, 34);
    EXPECT_EQ(world.m_Shell.MessageTexts(),
        (QStringList { QStringLiteral("データベースに論理名(DBのコメント)を登録します。よろしいですか？"),
            QStringLiteral("データベースへ論理名(DBのコメント)登録を完了しました。") }));
    // The three values have different sources: 社員 comes from the answer as it was, 部門 from the
    // edit in the preview, and 名前 has replaced the stored 氏名.
    EXPECT_EQ(TableComment(QStringLiteral("emp")), QStringLiteral("社員"));
    EXPECT_EQ(TableComment(QStringLiteral("dept")), QStringLiteral("部門"));
    EXPECT_EQ(ColumnComment(QStringLiteral("emp"), QStringLiteral("name")), QStringLiteral("名前"));
}

// Declining the question writes nothing and still ends both dialogs with OK;
// a column dropped since the answer asks whether to go on, and No ends
// without the completion message.
TEST_F(frmAILogicalNameTest, QuestionsEndTheApply)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    TAiLogicalNameWorld &world = *m_World;
    world.AnswerWith(FullAnswer());
    // The declined round goes first because it writes nothing; the second round alters the table
    // and leaves comments behind, so the order cannot be swapped.
    for (const bool bDecline : { true, false }) {
        SCOPED_TRACE(bDecline ? "declined" : "column dropped");
        world.m_Shell.MessageBoxCalls.clear();
        // The answers are used in order: Cancel to the first question, or OK to that question and
        // then No when asked whether to go on after the error.
        world.m_Shell.Answers = bDecline ? std::deque<int> { IDCANCEL } : std::deque<int> { IDOK, IDNO };
        WhenModal<TfrmAiLogicalNamePreview>([&](TfrmAiLogicalNamePreview &preview) {
            // Dropped while the preview is open, when the proposal for emp.name is already in the
            // grid, so writing that comment fails.
            if (!bDecline)
                connection.ExecuteSQL(QStringLiteral("alter table %1.emp drop column name").arg(m_sSchema));
            preview.btOk->click();
        });
        TfrmAILogicalName dialog;
        velqtest::RunModal(
            dialog,
            [&] {
                dialog.ckOverride->setChecked(true);
                SelectAll(dialog);
                dialog.btAILogicalName->click();
                world.WaitUntil([&] { return !dialog.isVisible(); });
            },
            [&] {
                dialog.ShowModalEx(connection);
                return dialog.result();
            });
        EXPECT_EQ(dialog.result(), mrOk);
        const QStringList texts = world.m_Shell.MessageTexts();
        if (bDecline) {
            EXPECT_EQ(texts.size(), 1);
            // MB_DEFBUTTON2 makes Cancel the default, so pressing Enter without reading does not
            // write to the database.
            EXPECT_EQ(world.m_Shell.MessageBoxCalls.at(0).nFlags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
            EXPECT_EQ(TableComment(QStringLiteral("emp")), QString());
        } else {
            ASSERT_EQ(texts.size(), 2);
            EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("テーブル「%1.emp」のカラム「name」の論理名(DBのコメント)"
                                                              "のデータベースへの登録でエラーが発生しました。\r\n\r\n")
                                                   .arg(m_sSchema)))
                << texts.at(1).toStdString();
            EXPECT_TRUE(texts.at(1).endsWith(QStringLiteral("\r\n\r\n残りのコメント登録を継続しますか？")));
            EXPECT_EQ(world.m_Shell.MessageBoxCalls.at(1).nFlags, MB_YESNO | MB_ICONQUESTION);
            // Shows the order of the apply: the table comment of emp was written before the column
            // failed and is kept, while dept.title comes after the failure and is not reached.
            EXPECT_EQ(TableComment(QStringLiteral("emp")), QStringLiteral("社員"));
            EXPECT_EQ(ColumnComment(QStringLiteral("dept"), QStringLiteral("title")), QString());
        }
    }
}

// Nothing selected, no persona, an HTTP failure and a stop: a message each,
// the controls idle again, and no preview.
TEST_F(frmAILogicalNameTest, RefusalsFailuresAndStop)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    TAiLogicalNameWorld &world = *m_World;
    // Watches through the whole test and would cancel a preview that opened by mistake, so the
    // count can be checked at the end without a hang.
    TModalWatch<TfrmAiLogicalNamePreview> previews;
    TfrmAILogicalName dialog;
    velqtest::RunModal(
        dialog,
        [&] {
            dialog.ListupTables(m_sSchema, QString());
            // The tables are listed but none is selected, so the request is refused with a message
            // before anything is sent.
            dialog.btAILogicalName->click();
            EXPECT_EQ(
                world.m_Shell.MessageTexts(), QStringList { QStringLiteral("テーブルを1つ以上選択してください。") });

            dialog.btSelectAll->click();
            GlobalOption().SetAiSelectedPersona(nullptr);
            // Index 5 lies beyond the list's single persona; together with the cleared selection
            // this leaves no assistant to use.
            GlobalOption().AiDefaultPersonaIdx = 5;
            dialog.btAILogicalName->click();
            EXPECT_EQ(world.m_Shell.MessageTexts().value(1), AiSettingErrorText());
            // Back to the fake persona by its index, as the selection stays null; the requests
            // that follow need it.
            GlobalOption().AiDefaultPersonaIdx = 0;
            EXPECT_TRUE(world.m_Server.Requests().isEmpty());

            world.m_Server.SetHandler([](const velqtest::TFakeHttpRequest &) {
                return velqtest::TFakeHttpReply::Body("overloaded", 500, "Internal Server Error");
            });
            dialog.btAILogicalName->click();
            world.WaitUntil([&] { return !dialog.RequestRunning(); });
            // value(2) gives an empty string when the message is missing, so the check below fails
            // with a report instead of ending the program.
            const QString sFailure = world.m_Shell.MessageTexts().value(2);
            EXPECT_TRUE(sFailure.contains(QStringLiteral("500")) && sFailure.contains(QStringLiteral("overloaded")))
                << sFailure.toStdString();
            EXPECT_EQ(world.m_Shell.MessageBoxCalls.back().nFlags, MB_OK | MB_ICONERROR);

            // The answer is held back for 800 ms, which leaves the request running when the stop
            // button is clicked.
            world.AnswerWith(FullAnswer(), 800);
            dialog.btAILogicalName->click();
            ASSERT_TRUE(dialog.RequestRunning());
            dialog.btStop->click();
            EXPECT_FALSE(dialog.RequestRunning());
            EXPECT_FALSE(dialog.btStop->isVisible());
            EXPECT_TRUE(dialog.btAILogicalName->isEnabled());
            EXPECT_EQ(world.m_Shell.MessageTexts().value(3), QStringLiteral("依頼は取り消されました"));
            // The late answer is dropped.
            world.WaitUntil([&] { return world.m_Server.Requests().size() == 2; });
            QTest::qWait(1500);
            // Closed by its own button, so the result is mrClose and not the mrAbort that RunModal
            // would set.
            dialog.btClose->click();
        },
        [&] {
            dialog.ShowModalEx(connection);
            return dialog.result();
        });
    EXPECT_EQ(previews.nSeen, 0);
    EXPECT_EQ(dialog.result(), mrClose);
    // Neither the HTTP failure nor the stopped request may report token counts.
    EXPECT_TRUE(world.m_Shell.AiTokens.empty());
}

// Closed while its request runs, the dialog lives on: the answer still opens
// the preview, and the dialog goes once that is done.
TEST_F(frmAILogicalNameTest, ClosedDuringARequestStillOpensThePreview)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);
    TAiLogicalNameWorld &world = *m_World;
    world.AnswerWith(FullAnswer(), 300);
    // Becomes null when the dialog is destroyed, which lets the test see the end of an object that
    // it does not own.
    QPointer<TfrmAILogicalName> dialog;
    WhenModal<TfrmAILogicalName>([&](TfrmAILogicalName &form) {
        dialog = &form;
        SelectAll(form);
        form.btAILogicalName->click();
        // Closes at once, well inside the 300 ms the answer takes, so Execute returns while the
        // request is still running.
        form.btClose->click();
    });
    TfrmAILogicalName::Execute(connection, nullptr);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->RequestRunning());
    int nPreviewRows = 0;
    // Armed after Execute has returned; the answer is handled once WaitUntil runs the event loop,
    // so the handler is in place in time.
    WhenModal<TfrmAiLogicalNamePreview>([&](TfrmAiLogicalNamePreview &preview) {
        // The heading row is taken off, which leaves 2 for emp and dept.
        nPreviewRows = preview.gridTable->RowCount() - 1;
        preview.btCancel->click();
    });
    // The dialog is expected to go after the preview has been cancelled, so this wait covers the
    // answer, the preview and the deletion.
    EXPECT_TRUE(world.WaitUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(nPreviewRows, 2) << world.m_Shell.MessageTexts().join(u'|').toStdString();
}
