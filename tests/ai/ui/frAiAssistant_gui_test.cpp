/*
 * Tests the AI pane of the SQL editor from question to stored conversation, over a fake streaming
 * server. The cases cover a complete answer, HTTP errors, stops, refusals, an editor closed
 * mid-stream, the pane's buttons and its keys. Each checks the visible chat text, the message
 * list, the saved history and the reported token counts together, because an ask that fails must
 * leave the last two untouched. StoreMarkdown(false) comes before the pane is made, so the chat
 * can be read as plain text.
 */
#include "AiPaneTestSupport.h"

#include "ai/AiServiceMessages.h"
#include "ai/AiAssistantSettings.h"
#include "ai/AiSystemText.h"
#include "ai/ui/frmAiAssistantHistories.h"
#include "ai/ui/frmAiAssistantTableSelect.h"
#include "ai/ui/frmAiInquilyInformation.h"
#include "editor/frmSqlError.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

// Gives an empty string when nothing is stored under the index, which the tests take as proof that
// a conversation was not saved.
QString SavedChat(int nIndex)
{
    return CreateSettings(velqtest::TSettingsSandbox::Root() + QStringLiteral("AiAssistant\\ChatHistories"))
        ->ReadString(QStringLiteral("Chat") + QString::number(nIndex), QString());
}

} // namespace

TEST_F(AiPaneTest, ErrorDialogQuestionStreamsIntoThePlainArea)
{
    StoreMarkdown(false);
    QStringList ssPieces { QStringLiteral("The "), QStringLiteral("fix:\n") };
    // The forty single dashes stretch the answer to 2 + 40 + 1 = 43 pieces, about 430 ms at 10 ms
    // each, which leaves time to watch the text grow.
    for (int i = 0; i < 40; ++i)
        ssPieces << QStringLiteral("-");
    ssPieces << QStringLiteral("\n```sql\nselect * from item\n```");
    m_Server.SetHandler([ssPieces](const TFakeHttpRequest &) { return Answer(ssPieces); });
    TfrmSqlQuery &editor = Editor();
    // Queued beforehand because ShowSqlError blocks in its modal loop; the lambda runs in that
    // loop and presses the button that hands the question to the pane.
    QTimer::singleShot(0, [] {
        auto *pDialog = qobject_cast<TfrmSqlError *>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        pDialog->findChild<QPushButton *>(QStringLiteral("btAiAssistant"))->click();
    });
    TfrmSqlError::ShowSqlError(QStringLiteral("syntax error"), QString(), QStringLiteral("select * form item"), &editor);
    ASSERT_TRUE(editor.AiAssistantVisible());
    TfrAiAssistant &pane = Pane(editor);
    EXPECT_FALSE(pane.MarkdownMode());
    EXPECT_EQ(pane.DatabaseName(), QStringLiteral("aidb"));
    EXPECT_EQ(pane.ParentForm(), &editor);
    // Current-schema sharing for a database with nothing stored.
    EXPECT_EQ(pane.lbTableList->text(), QStringLiteral("<カレントスキーマのテーブルを共有>"));
    // The request has started but its answer is not complete yet, so the stop button stands in for
    // the ask button and the question has left the prompt box.
    ASSERT_TRUE(pane.Busy());
    EXPECT_TRUE(pane.btStop->isVisible());
    EXPECT_FALSE(pane.btComplication->isVisible());
    EXPECT_TRUE(pane.UserText().isEmpty());

    QList<qsizetype> sizes;
    // Records the length of the chat at each change. An answer put in as a whole at the end would
    // give too few entries for the check below.
    QObject::connect(pane.memoChatArea, &QsciScintilla::textChanged, &pane,
        [&] { sizes << pane.memoChatArea->text().size(); });
    WaitIdle(pane);
    EXPECT_GE(sizes.size(), 3) << "the draft grows piece by piece";

    const QString sText = pane.memoChatArea->text();
    EXPECT_TRUE(sText.startsWith(QStringLiteral("\n") + TAiPlainChatArea::UserHeader() + QStringLiteral("\nこのSQLは誤りがあります。")))
        << sText.toStdString();
    EXPECT_TRUE(sText.endsWith(TAiPlainChatArea::AssistantHeader() + QStringLiteral("\nThe fix:\n") + QString(40, u'-')
                    + QStringLiteral("\n```sql\nselect * from item\n```")))
        << sText.toStdString();
    // The first question's code block is the code answers are compared with.
    EXPECT_EQ(pane.UserCode(), QStringLiteral("select * form item\r\n"));
    // Index 0 is the question and index 1 the answer. The stored answer must equal the joined
    // pieces exactly, line breaks and code fence included.
    ASSERT_EQ(pane.Messages().Count(), 2);
    EXPECT_EQ(pane.Messages().GetMessage(1).Content(), ssPieces.join(QString()));
    EXPECT_EQ(SavedChat(0), pane.Messages().StringMessages());
    // One report for the whole answer, although it came in 43 pieces; 12 and 34 are the counts of
    // the usage chunk that Answer adds near the end.
    ASSERT_EQ(m_Shell.AiTokens.size(), 1u);
    EXPECT_EQ(m_Shell.AiTokens[0].sModel, QStringLiteral("m1"));
    EXPECT_EQ(m_Shell.AiTokens[0].nInputTokens, 12);
    EXPECT_EQ(m_Shell.AiTokens[0].nOutputTokens, 34);
    EXPECT_TRUE(pane.btInquilyInformation->isVisibleTo(&pane));
    EXPECT_TRUE(pane.btComplication->isEnabled());

    // The request carried the system text about the database and the question.
    const QJsonObject body = m_Server.Requests().first().Json().object();
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    // The system text comes first and the question second. The table name item in the first shows
    // that the schema was shared with the assistant.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].toObject().value(QStringLiteral("content")).toString().contains(QStringLiteral("item")));

    SaveShot(editor, QStringLiteral("ai_pane_plain.png"));

    // The settings are kept per database when the editor goes.
    m_Window.reset();
    EXPECT_EQ(CreateSettings(velqtest::TSettingsSandbox::Root() + QStringLiteral("DataSources\\aidb.params\\AiAssistant"))
                  ->ReadString(QStringLiteral("TableSelectMode")),
        QStringLiteral("CurrentSchema"));
}

TEST_F(AiPaneTest, FailuresStopsAndRefusalsLeaveTheConversationUnsaved)
{
    StoreMarkdown(false);
    TfrmSqlQuery &editor = Editor();
    editor.ShowAiAssistant(QString(), false);
    TfrAiAssistant &pane = Pane(editor);

    // An empty prompt sends nothing.
    pane.btComplication->click();
    EXPECT_FALSE(pane.Busy());
    EXPECT_TRUE(m_Server.Requests().isEmpty());

    // HTTP 500: its text is shown, nothing is saved, the question stays last.
    m_Server.SetHandler([](const TFakeHttpRequest &) { return TFakeHttpReply::Body("overloaded", 500, "Internal Server Error"); });
    pane.SetUserText(QStringLiteral("why?"));
    pane.btComplication->click();
    WaitIdle(pane);
    EXPECT_TRUE(pane.memoChatArea->text().endsWith(
        TAiPlainChatArea::AssistantHeader() + QStringLiteral("\nError: 500 Internal Server Error\n\noverloaded")))
        << pane.memoChatArea->text().toStdString();
    // The question stays without an answer after it, and a conversation in that state is not
    // written to the history.
    ASSERT_EQ(pane.Messages().Count(), 1);
    EXPECT_EQ(pane.Messages().GetMessage(0).Role(), amrUser);
    EXPECT_TRUE(SavedChat(0).isEmpty());
    EXPECT_TRUE(m_Shell.AiTokens.empty());

    // Stopped before the first piece: the stop text, the question back in
    // the prompt box, the question still last in the conversation.
    pane.NewChat();
    // Three seconds before the first piece, so the stop below falls while nothing has been
    // received.
    m_Server.SetHandler([](const TFakeHttpRequest &) { return Answer({ QStringLiteral("late") }, 3000); });
    pane.SetUserText(QStringLiteral("first line\r\nsecond"));
    pane.btComplication->click();
    ASSERT_TRUE(pane.Busy());
    pane.btStop->click();
    // Checked without running the event loop in between: the stop takes effect within the click,
    // and the server notices the closed connection later.
    EXPECT_FALSE(pane.Busy());
    EXPECT_TRUE(pane.memoChatArea->text().endsWith(TAiPlainChatArea::AssistantHeader() + QStringLiteral("\n質問は取り消されました")));
    // The "\r\n" typed in has become two spaces and "\n", a hard line break in Markdown. The
    // prompt box and the stored message both hold this converted form.
    EXPECT_EQ(pane.UserText(), QStringLiteral("first line  \nsecond"));
    ASSERT_EQ(pane.Messages().Count(), 1);
    EXPECT_EQ(pane.Messages().GetMessage(0).Content(), QStringLiteral("first line  \nsecond"));
    EXPECT_FALSE(pane.btInquilyInformation->isVisibleTo(&pane));
    EXPECT_TRUE(m_Server.WaitForClientClose(5000));
    // Runs the event loop a little longer, so that a late report from the stopped request would
    // have had its chance to save something.
    QTest::qWait(100);
    EXPECT_TRUE(SavedChat(0).isEmpty()) << "no report after the stop";

    // A first question with a fence never closed holds no code but is sent.
    pane.NewChat();
    m_Server.SetHandler([](const TFakeHttpRequest &) { return Answer({ QStringLiteral("ok") }); });
    pane.SetUserText(QStringLiteral("look:\n```sql\nselect 1"));
    pane.btComplication->click();
    WaitIdle(pane);
    // The block opened by ```sql has no closing fence, so there is no code to compare answers
    // with; the question itself still goes out and is answered.
    EXPECT_TRUE(pane.UserCode().isEmpty());
    EXPECT_EQ(pane.Messages().Count(), 2);

    // No connection for the database: the ask's error path.
    pane.NewChat();
    // No connection is open under this name. Unlike after a stop, the question is taken out of the
    // conversation again (count 0) and is left in the prompt box.
    pane.SetDatabaseName(QStringLiteral("nodb"));
    pane.SetUserText(QStringLiteral("q"));
    pane.btComplication->click();
    EXPECT_FALSE(pane.Busy());
    EXPECT_EQ(m_Shell.MessageTexts().last(), QStringLiteral("データベースに接続されていません"));
    EXPECT_EQ(pane.UserText(), QStringLiteral("q"));
    EXPECT_EQ(pane.Messages().Count(), 0);
    EXPECT_TRUE(pane.btComplication->isVisible());

    // RAG without an embedding setting is refused and the box goes back off.
    pane.ckUseRAG->click();
    EXPECT_FALSE(pane.ckUseRAG->isChecked());
    EXPECT_FALSE(pane.UseRAG());
    EXPECT_EQ(m_Shell.MessageTexts().last(),
        QStringLiteral("RAGが登録されていません。オプションダイアログからRAG 用 Embedding モデルを登録してください。"));
}

TEST_F(AiPaneTest, ClosingTheEditorMidStreamDetachesTheRequest)
{
    StoreMarkdown(false);
    TFakeHttpReply slow = Answer({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    // Sets the same gap before each piece: "a" is due at about 300 ms and "b" at about 600 ms, so
    // the 400 ms wait below ends between the two.
    for (auto &piece : slow.Pieces)
        piece.nDelayMs = 300;
    m_Server.SetHandler([slow](const TFakeHttpRequest &) { return slow; });
    TfrmSqlQuery &editor = Editor();
    editor.ShowAiAssistant(QStringLiteral("hello"), true);
    ASSERT_TRUE(Pane(editor).Busy());
    QTest::qWait(400); // the first piece has arrived
    // Destroys the editor and its pane while the answer is still coming in. The request must let
    // go of the pane, or a later piece would reach a deleted object.
    m_Window.reset();
    EXPECT_TRUE(m_Server.WaitForClientClose(5000));
    // Gives the pieces still outstanding time to cause a report; no tokens and no saved chat after
    // this wait show that nothing was delivered.
    QTest::qWait(200);
    EXPECT_TRUE(m_Shell.AiTokens.empty());
    EXPECT_TRUE(SavedChat(0).isEmpty());
}

TEST_F(AiPaneTest, ButtonsOpenTheTableSharingHistoryAndInformationWindows)
{
    StoreMarkdown(false);
    TfrmSqlQuery &editor = Editor();
    editor.ShowAiAssistant(QString(), false);
    TfrAiAssistant &pane = Pane(editor);
    QStringList ssOpened;
    const auto closeModal = [&ssOpened] {
        // Started before the click, since the click blocks in the dialog's modal loop. The timer
        // fires in that loop, notes the class name and cancels the dialog so that the click can
        // return.
        QTimer::singleShot(50, [&ssOpened] {
            QWidget *pModal = QApplication::activeModalWidget();
            ASSERT_NE(pModal, nullptr);
            ssOpened << QString::fromLatin1(pModal->metaObject()->className());
            qobject_cast<QDialog *>(pModal)->reject();
        });
    };
    closeModal();
    pane.btTableSelect->click();
    closeModal();
    pane.btHistories->click();
    EXPECT_EQ(ssOpened, (QStringList { QStringLiteral("TfrmAiAssistantTableSelect"), QStringLiteral("TfrmAiAssistantHistories") }));
    // The table-sharing dialog saves the pane's settings even after Cancel.
    EXPECT_TRUE(CreateSettings(velqtest::TSettingsSandbox::Root() + QStringLiteral("DataSources\\aidb.params\\AiAssistant"))
                    ->ValueExists(QStringLiteral("TableSelectMode")));

    // No answer has been received in this test, so the button is still hidden and is shown by hand
    // to make it clickable.
    pane.btInquilyInformation->show();
    pane.btInquilyInformation->click();
    TfrmAiInquilyInformation *pInformation = nullptr;
    // This window is not modal, so it is looked up among the visible top-level windows instead of
    // through activeModalWidget.
    for (QWidget *pWidget : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmAiInquilyInformation *>(pWidget); p && p->isVisible())
            pInformation = p;
    ASSERT_NE(pInformation, nullptr);
    pInformation->close();

    // The close button hides the pane through its editor.
    pane.btClose->click();
    EXPECT_FALSE(editor.AiAssistantVisible());
}

TEST_F(AiPaneTest, KeysMissingAssistantAndRefusedStoredRag)
{
    StoreMarkdown(false);
    m_Server.SetHandler([](const TFakeHttpRequest &) { return Answer({ QStringLiteral("fine") }); });
    TfrmSqlQuery &editor = Editor();
    editor.ShowAiAssistant(QString(), false);
    TfrAiAssistant &pane = Pane(editor);

    // Ctrl+Enter in the prompt box asks; Ctrl+Alt+R takes the last question
    // back into the prompt box.
    pane.SetUserText(QStringLiteral("by key"));
    QTest::keyClick(pane.memoUserMessage, Qt::Key_Return, Qt::ControlModifier);
    WaitIdle(pane);
    ASSERT_EQ(pane.Messages().Count(), 2);
    QTest::keyClick(pane.memoUserMessage, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    // The key removes the answer together with its question, taking the count from 2 to 0, and the
    // question's text goes back to the box.
    EXPECT_EQ(pane.Messages().Count(), 0);
    EXPECT_EQ(pane.UserText(), QStringLiteral("by key"));

    // No assistant to take the request settings from: the setting error on
    // the ask's error path, the question kept in the conversation.
    GlobalOption().SetAiSelectedPersona(nullptr);
    // The list holds a single persona, so index 5 matches none; with the selection cleared too,
    // neither way of finding an assistant succeeds.
    GlobalOption().AiDefaultPersonaIdx = 5;
    // The prompt box still holds "by key" from the step before, so there is a question to send.
    pane.btComplication->click();
    EXPECT_FALSE(pane.Busy());
    EXPECT_EQ(m_Shell.MessageTexts().last(), AiSettingErrorText());
    EXPECT_EQ(pane.Messages().Count(), 1);

    // A stored RAG choice without an embedding setting is refused once the
    // rest of the settings has loaded.
    TAiAssistantDbSettings stored;
    stored.TableSelectMode = aatTable;
    stored.ssTableList = { QStringLiteral("item") };
    stored.bUseRAG = true;
    stored.Save(QStringLiteral("aidb"));
    // The exception comes after the table list has been applied, so the label below already shows
    // the stored table while RAG remains off.
    EXPECT_THROW(pane.LoadSettings(), EVelqError);
    EXPECT_EQ(pane.lbTableList->text(), QStringLiteral("共有するテーブル: item"));
    EXPECT_FALSE(pane.ckUseRAG->isChecked());
    EXPECT_FALSE(pane.UseRAG());
}
