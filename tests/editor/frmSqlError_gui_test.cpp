/*
 * Checks the SQL error dialog: its title, copy button and AI button, and the question it builds
 * from the statement and the message. The first test only prepares dialogs and inspects them
 * unshown. The second opens them modally through ShowSqlError and counts the questions that arrive
 * at the fake shell.
 */
#include "core/MessageBoxFlags.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/frmSqlError.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(SqlErrorDialog, ButtonTitleCopyAndQuestion)
{
    TFakeShellServices shell;
    TfrmSqlError dialog;
    dialog.Prepare(QStringLiteral("could not connect"), QStringLiteral("接続エラー"), QString(), nullptr);
    // isVisibleTo tells whether the button would show if the dialog did, which works here although
    // the dialog is never opened.
    EXPECT_FALSE(dialog.btAiAssistant->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.lbTitle->text(), QStringLiteral("接続エラー"));

    TfrmSqlQuery editor(std::make_unique<TFakeSqlQueryHost>(std::make_shared<TFakeSqlQueryHost::TState>()));
    TfrmSqlError withSql;
    EXPECT_EQ(withSql.lbTitle->text(), QStringLiteral("SQL 実行でエラーが発生しました。"));
    withSql.Prepare(QStringLiteral("syntax error"), QString(), QStringLiteral("select * form t"), &editor);
    EXPECT_TRUE(withSql.btAiAssistant->isVisibleTo(&withSql));
    EXPECT_EQ(withSql.AiQuestion(),
        QStringLiteral("このSQLは誤りがあります。原因と修正案を提示してください。\r\r**SQL**\r```sql\rselect * form t\r```\r\r"
                       "**Error message**\r```\rsyntax error\r```\r"));
    QTest::mouseClick(withSql.btCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("syntax error"));
    TfrmSqlError noForm;
    // A statement without an editor is not enough: the AI button stays hidden.
    noForm.Prepare(QStringLiteral("e"), QString(), QStringLiteral("select 1"), nullptr);
    EXPECT_FALSE(noForm.btAiAssistant->isVisibleTo(&noForm));
}

TEST(SqlErrorDialog, AskingTheAiClosesAndSendsTheQuestion)
{
    TFakeShellServices shell;
    TKqOption &option = GlobalOption();
    const bool bAiEnabled = option.AiEnabled;
    TfrmSqlQuery editor(std::make_unique<TFakeSqlQueryHost>(std::make_shared<TFakeSqlQueryHost::TState>()));
    // ShowSqlError blocks until its dialog closes, so the press is queued beforehand and fires
    // inside the modal loop. A nonzero nKey sends that key instead of clicking the named button.
    auto pressInDialog = [](const char *pButton, int nKey = 0) {
        QTimer::singleShot(0, [pButton, nKey] {
            auto *pDialog = qobject_cast<TfrmSqlError *>(QApplication::activeModalWidget());
            ASSERT_NE(pDialog, nullptr);
            if (nKey)
                QTest::keyClick(pDialog, Qt::Key(nKey));
            else
                pDialog->findChild<QPushButton *>(QLatin1String(pButton))->click();
        });
    };

    option.AiEnabled = true;
    pressInDialog("btAiAssistant");
    TfrmSqlError::ShowSqlError(QStringLiteral("syntax error"), QString(), QStringLiteral("select * form t"), &editor);
    ASSERT_EQ(shell.AiQuestions.size(), 1u);
    EXPECT_TRUE(shell.AiQuestions[0].contains(QStringLiteral("```sql\rselect * form t\r```")));

    // Esc closes like OK and asks nothing; AI switched off asks first.
    pressInDialog(nullptr, Qt::Key_Escape);
    TfrmSqlError::ShowSqlError(QStringLiteral("syntax error"), QString(), QStringLiteral("select * form t"), &editor);
    option.AiEnabled = false;
    shell.Answers.push_back(IDNO);
    pressInDialog("btAiAssistant");
    // After the No the dialog can still be open, and ShowSqlError would then not return; this
    // later timer closes whatever modal window is left.
    QTimer::singleShot(50, [] {
        if (QWidget *pDialog = QApplication::activeModalWidget())
            pDialog->close();
    });
    TfrmSqlError::ShowSqlError(QStringLiteral("syntax error"), QString(), QStringLiteral("select * form t"), &editor);
    // Still the one question from the first round.
    EXPECT_EQ(shell.AiQuestions.size(), 1u);
    // The option is global, so the value found at the start is put back for other tests.
    option.AiEnabled = bAiEnabled;
}
