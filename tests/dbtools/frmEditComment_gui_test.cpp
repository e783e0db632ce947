/*
 * Checks the comment dialogs by driving them against a real PostgreSQL server and reading the
 * stored comments back with SQL. The fixture connects, builds a randomly named schema with two
 * tables and a view, and the database tests then queue a handler that fills in the modal dialog
 * and presses OK. Each such test must call Open() first and stop if it returns false. The
 * shortening of a comment for the tree is tested separately, without a server.
 */
#include "dbtools/frmEditComment.h"
#include "support/FakeShellServices.h"
#include "support/LiveConnectionFixture.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ValueListEditor.h"

#include <QLineEdit>
#include <QRandomGenerator>

// The comment editors over a live PostgreSQL schema of the test's own.

namespace {

class frmEditCommentTest : public velqtest::LiveConnectionTest
{
protected:
    // Returns false when no server is found. That counts as a failure only if servers are
    // required; otherwise the calling test returns early and passes without checking anything.
    bool Open()
    {
        const auto pg = velqtest::FindServer(velqtest::kPostgres);
        if (!pg) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing";
            return false;
        }
        Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *pg));
        // The random seven-digit suffix, as in cmt_1234567, makes it unlikely that runs sharing a
        // server touch each other's schema.
        m_sSchema = QStringLiteral("cmt_") + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
        // Handed over before anything is created; "if exists" keeps the drop valid even if the
        // create fails, and "cascade" takes the tables and view along.
        CleanUp(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        for (const QString &sSql : {
                 QStringLiteral("create schema %1"),
                 QStringLiteral("create table %1.emp (id int, name text)"),
                 QStringLiteral("create table %1.dept (id int)"),
                 QStringLiteral("comment on table %1.dept is 'Departments'"),
                 QStringLiteral("create view %1.emp_v as select id from %1.emp"),
             })
            m_Connection->ExecuteSQL(sSql.arg(m_sSchema));
        return true;
    }
    // A single arg() call replaces every %1 in the text, so a statement may name the schema more
    // than once.
    QString Query(const QString &sSql) { return m_Connection->Query1(sSql.arg(m_sSchema)); }

    TFakeShellServices m_Fake;
    QString m_sSchema;
};

} // namespace

TEST(frmEditComment, TheTreeShowsTheFirstLine)
{
    // The cut comes at the first control character, be it CR, LF or tab, so a comment that starts
    // with one gives an empty tree text.
    const struct
    {
        const char *pszComment;
        const char *pszTree;
    } cases[] = {
        { "Employees", "Employees" },
        { "Employees\r\nsecond line", "Employees" },
        { "one\ntwo", "one" },
        { "\tindented", "" },
        { "\nlater", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmEditComment::TreeComment(QString::fromUtf8(c.pszComment)), QString::fromUtf8(c.pszTree));
}

TEST_F(frmEditCommentTest, TableAndColumnCommentsReadBackWhole)
{
    if (!Open())
        return;
    const QString sTable = m_sSchema + QStringLiteral(".emp");
    // The line break, quote and backslash would each show up as a difference if the SQL literal
    // were escaped wrongly.
    const QString sComment = QStringLiteral("Employees\r\nit's a \\ line");
    QString sTold;
    TfrmEditComment dialog;
    dialog.OnWritten = [&sTold](TKqExConnection &, const QString &, const QString &sTree) { sTold = sTree; };
    // Has to be set up before ShowModalEx, which does not return until the dialog is closed by the
    // click on OK.
    WhenModal<TfrmEditComment>([&sComment](TfrmEditComment &Dialog) {
        EXPECT_EQ(Dialog.vleColumnComment->Strings(), (QStringList { "id=", "name=" }));
        Dialog.txTableComment->setText(sComment);
        // Column 1 holds the value and row 2 is the second entry, "name", which is also column
        // number 2 in the col_description query below.
        Dialog.vleColumnComment->SetCells(1, 2, QStringLiteral("full\nname's \\"));
        const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sScreens.isEmpty()) {
            EXPECT_TRUE(Dialog.grab().save(sScreens + QStringLiteral("/edit_comment.png")));
        }
        Dialog.btOk->click();
    });
    EXPECT_EQ(dialog.ShowModalEx(*m_Connection, sTable), mrOk);
    EXPECT_EQ(Query(QStringLiteral("select obj_description('%1.emp'::regclass, 'pg_class')")), sComment);
    EXPECT_EQ(Query(QStringLiteral("select col_description('%1.emp'::regclass, 2)")), QStringLiteral("full\nname's \\"));
    // The callback gets the shortened text, "Employees", while the database keeps both lines.
    EXPECT_EQ(sTold, QStringLiteral("Employees"));

    // Opened again it shows what was written; OK unchanged writes it again.
    TfrmEditComment again;
    WhenModal<TfrmEditComment>([&sComment](TfrmEditComment &Dialog) {
        EXPECT_EQ(Dialog.txTableComment->text(), sComment);
        Dialog.btOk->click();
    });
    EXPECT_EQ(again.ShowModalEx(*m_Connection, sTable), mrOk);
    EXPECT_EQ(Query(QStringLiteral("select obj_description('%1.emp'::regclass, 'pg_class')")), sComment);
}

TEST_F(frmEditCommentTest, SchemaListWritesEveryTableAndWarnsForAFailingOne)
{
    if (!Open())
        return;
    TfrmEditTableComments dialog;
    WhenModal<TfrmEditTableComments>([this](TfrmEditTableComments &Dialog) {
        // Views are listed too, each by its name without the schema.
        EXPECT_EQ(Dialog.vleTableComment->Strings(), (QStringList { "dept=Departments", "emp=", "emp_v=" }));
        Dialog.vleTableComment->SetCells(1, 2, QStringLiteral("People"));
        // A table dropped meanwhile: its own warning, the rest written.
        m_Connection->ExecuteSQL(QStringLiteral("drop view %1.emp_v").arg(m_sSchema));
        Dialog.btOk->click();
    });
    EXPECT_EQ(dialog.ShowModalEx(*m_Connection, m_sSchema), mrOk);
    // Exactly one message box, for the dropped view; the dialog still ends with mrOk.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Query(QStringLiteral("select obj_description('%1.emp'::regclass, 'pg_class')")), QStringLiteral("People"));
    // This row was not edited, so its comment must survive the OK.
    EXPECT_EQ(
        Query(QStringLiteral("select obj_description('%1.dept'::regclass, 'pg_class')")), QStringLiteral("Departments"));
}
