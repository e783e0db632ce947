/*
 * Drives the assistant's chat page in a live web view and checks its effects on the SQL editor.
 * Messages are added through the pane, the rendered page is inspected with scripts, and buttons
 * are clicked on it; a click posts a command, a comma and the code, which the pane turns into a
 * run or an edit. Other tests check that an answer's content cannot run scripts or reach another
 * server, and that the pane falls back to its plain area when the page is late.
 */
#include "AiPaneTestSupport.h"

#include "ai/AiChatPage.h"
#include "ai/ui/AiChatWebView.h"
#include "editor/frmDiff.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ModalResult.h"

#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// Runs a script on the page and waits for its result.
QVariant Js(TAiChatWebView &View, const QString &sScript)
{
    return View.EvaluateScript(sScript, 5000);
}

// The selector is placed between single quotes in the script, so it must not contain one itself. A
// script result that is not a number also counts as 0.
int Count(TAiChatWebView &View, const QString &sSelector)
{
    return Js(View, QStringLiteral("document.querySelectorAll('%1').length").arg(sSelector)).toInt();
}

} // namespace

class AiChatPageTest : public AiPaneTest
{
protected:
    // The choice of markdown and the colours are set before the pane is shown, so that they are in
    // place when it builds its page. The checks are EXPECT and not ASSERT because a function that
    // returns a value cannot use ASSERT.
    TfrAiAssistant &MarkdownPane(TfrmSqlQuery &Editor)
    {
        StoreMarkdown(true);
        // The editor's syntax colours as a user would have them (the
        // fixture's options are restored afterwards).
        TKqOption &option = GlobalOption();
        option.SqlEditorKeywordColor = TColor(0x800000);
        option.SqlEditorValueColor = TColor(0x0000C0);
        option.SqlEditorCommentColor = TColor(0x008000);
        option.SqlEditorSymbolColor = TColor(0x000000);
        option.SqlEditorKeywordBgColor = option.SqlEditorValueBgColor = option.SqlEditorCommentBgColor
            = option.SqlEditorSymbolBgColor = clDefault;
        Editor.ShowAiAssistant(QString(), false);
        TfrAiAssistant &pane = Pane(Editor);
        EXPECT_TRUE(pane.MarkdownMode());
        EXPECT_NE(pane.WebChatArea(), nullptr);
        return pane;
    }
};

TEST_F(AiChatPageTest, CodeBlocksGetButtonsThatPostTheirPlainText)
{
    TfrmSqlQuery &editor = Editor();
    TfrAiAssistant &pane = MarkdownPane(editor);
    TAiChatWebView &view = *pane.WebChatArea();

    pane.AddUserMessage(QStringLiteral("**why**"));
    // Two fenced blocks, one with a language and one without, and one piece of inline code. The
    // counts of 2 below show that both blocks get buttons and the inline code gets none.
    pane.AddAssistantMessage(QStringLiteral("Two:\n\n```sql\nselect 41 + 1 as x\n```\n\nand `inline`\n\n```\nselect 2 as y\n```\n"),
        true, false);
    EXPECT_EQ(Count(view, QStringLiteral("#contents > div")), 2);
    EXPECT_EQ(Count(view, QStringLiteral(".userMessage strong")), 1);
    EXPECT_EQ(Count(view, QStringLiteral(".assistantMessage #btCopy")), 2);
    EXPECT_EQ(Count(view, QStringLiteral(".assistantMessage #btExec")), 2);
    EXPECT_EQ(Count(view, QStringLiteral(".assistantMessage #btApplyEditor")), 2);
    EXPECT_EQ(Count(view, QStringLiteral(".assistantMessage #btDiff")), 0);
    EXPECT_GE(Count(view, QStringLiteral(".assistantMessage pre .hljs-keyword")), 2) << "highlighted";
    SaveShot(editor, QStringLiteral("ai_pane_page.png"));

    // Run: the first block's plain text, as the editor's own run.
    std::vector<QString> ssMessages;
    QObject::connect(&view, &TAiChatWebView::WebMessageReceived, &view,
        [&](const QString &sMessage) { ssMessages.push_back(sMessage); });
    // The click only posts a message; the run follows asynchronously. The loop below therefore
    // keeps events running until a data set appears or ten seconds have passed.
    Js(view, QStringLiteral("document.querySelectorAll('#btExec')[0].click()"));
    QElapsedTimer timer;
    timer.start();
    while (editor.DataSetList().empty() && timer.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_EQ(ssMessages.size(), 1u);
    // Everything after the first comma is the code as written, with its final line break and
    // without the markup of the highlighting.
    EXPECT_EQ(ssMessages[0], QStringLiteral("execute,select 41 + 1 as x\n"));
    // A data set may be listed before the run has ended, so its value is read only once the editor
    // is idle.
    SqlQueryWindowTest::WaitIdle(editor);
    ASSERT_EQ(editor.DataSetList().size(), 1u);
    EXPECT_EQ(editor.DataSet()->Fields(0)->AsString(), QStringLiteral("42"));

    // Apply: the difference dialog, then the selection replaced.
    editor.SetSql(QStringLiteral("select 0;\nselect 1 from item;"));
    // Lines and columns count from 0, so this selects the 18 characters "select 1 from item" on
    // the second line and leaves the semicolon outside.
    editor.memoSql->setSelection(1, 0, 1, 18);
    QString sOriginal;
    // Scheduled before the click because the dialog is modal: the timer fires while the dialog is
    // open, reads its text and accepts it.
    QTimer::singleShot(100, [&sOriginal] {
        auto *pDiff = qobject_cast<TfrmDiff *>(QApplication::activeModalWidget());
        ASSERT_NE(pDiff, nullptr);
        sOriginal = pDiff->memoOriginal->text();
        pDiff->done(mrOk);
    });
    Js(view, QStringLiteral("document.querySelectorAll('#btApplyEditor')[1].click()"));
    timer.restart();
    while (sOriginal.isEmpty() && timer.elapsed() < 10000)
        QTest::qWait(20);
    // sOriginal is set before the dialog closes, so the editor needs a little more time to replace
    // the selection.
    QTest::qWait(50);
    EXPECT_EQ(sOriginal, QStringLiteral("select 1 from item"));
    // The block's text ends with a line break, which puts the semicolon that was not selected on a
    // line of its own.
    EXPECT_EQ(editor.Sql(), QStringLiteral("select 0;\nselect 2 as y\n;"));

    // Messages without a comma or with an unknown command are ignored.
    const size_t nRuns = editor.DataSetList().size();
    pane.webChatAreaWebMessageReceived(QStringLiteral("execute"));
    pane.webChatAreaWebMessageReceived(QStringLiteral("bogus,select 1"));
    EXPECT_EQ(editor.DataSetList().size(), nRuns);
    EXPECT_FALSE(editor.BusyAsyncSql());
}

TEST_F(AiChatPageTest, AnswersCannotRunScriptsLoadOrNavigate)
{
    // This server answers any request, so whatever the page manages to load from outside is
    // recorded in Requests.
    velqtest::FakeHttpServer outside([](const velqtest::TFakeHttpRequest &) { return velqtest::TFakeHttpReply::Body("x"); });
    TfrmSqlQuery &editor = Editor();
    TfrAiAssistant &pane = MarkdownPane(editor);
    TAiChatWebView &view = *pane.WebChatArea();

    // A draft shows tags as typed; the same text in an answer is rendered.
    pane.AddAssistantDraftMessage(QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(Js(view, QStringLiteral("document.querySelector('#contents').lastElementChild.textContent")).toString(),
        QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(Count(view, QStringLiteral(".assistantDraftMessage b")), 0);
    // Text added to a draft must be shown literally as well, not only the text it started with.
    pane.AppendAssistantMessageDelta(QStringLiteral(" <i>more</i>"));
    EXPECT_EQ(Js(view, QStringLiteral("document.querySelector('#contents').lastElementChild.textContent")).toString(),
        QStringLiteral("<b>bold</b> <i>more</i>"));
    pane.RemoveAssistantDraftMessage();
    EXPECT_EQ(Count(view, QStringLiteral("#contents > *")), 0);

    const QString sImage = outside.Url(QStringLiteral("/image.png"));
    // The message mixes harmless markup with an event handler, a script element, javascript links
    // and outside addresses. Each way of running code would set its own flag, so a failure shows
    // which one got through.
    pane.AddAssistantMessage(QStringLiteral("<b>bold</b>\n\n<img src=\"x\" onerror=\"window.flag1 = 1\">\n\n"
                                            "<script>window.flag2 = 1</script>\n\n[link](javascript:window.flag3=1)\n\n"
                                            "<a id=\"js\" href=\"javascript:window.flag4=1\">js</a>\n\n![pic](%1)\n\n"
                                            "[away](%2)\n")
                                 .arg(sImage, outside.Url(QStringLiteral("/away"))),
        false, false);
    EXPECT_EQ(Count(view, QStringLiteral(".assistantMessage b")), 1);
    Js(view, QStringLiteral("document.querySelectorAll('.assistantMessage a').forEach(function (a) { a.click(); })"));
    // Something that must not happen cannot be waited for, so a fixed pause gives the clicks and
    // loads time to take effect.
    QTest::qWait(300);
    EXPECT_EQ(Js(view, QStringLiteral("[typeof window.flag1, typeof window.flag2, typeof window.flag3, typeof window.flag4].join()"))
                  .toString(),
        QStringLiteral("undefined,undefined,undefined,undefined"));
    EXPECT_EQ(Count(view, QStringLiteral("script")), 5) << "only the page's own scripts";
    // Neither the image nor the link reached the outside server; the page
    // is still there.
    Js(view, QStringLiteral("window.location.href = '%1'").arg(outside.Url(QStringLiteral("/navigate"))));
    QTest::qWait(300);
    EXPECT_TRUE(outside.Requests().isEmpty());
    EXPECT_EQ(Count(view, QStringLiteral("#contents")), 1);
    // Shows that addresses were really tried and turned down by the view; an empty request list
    // alone could also mean that nothing was attempted.
    EXPECT_FALSE(view.RefusedUrls().isEmpty());
}

TEST_F(AiChatPageTest, APageThatDoesNotLoadInTimeLeavesThePlainAreaForTheRun)
{
    TfrmSqlQuery &editor = Editor();
    // The page's scripts missing below its base: never ready.
    TAiChatWebView view;
    EXPECT_FALSE(view.LoadPage(BuildAiChatPage(TAiChatPageStyle()), QStringLiteral("qrc:/missing/"), 5000));

    // The timeout is static and thus shared by all panes. It is 0 only while this pane is created,
    // so that the page counts as late at once, and is put back before the checks.
    const int nOldTimeout = TfrAiAssistant::s_nPageTimeoutMs;
    TfrAiAssistant::s_nPageTimeoutMs = 0;
    StoreMarkdown(true);
    editor.ShowAiAssistant(QString(), false);
    TfrAiAssistant &pane = Pane(editor);
    TfrAiAssistant::s_nPageTimeoutMs = nOldTimeout;
    EXPECT_FALSE(pane.MarkdownMode());
    EXPECT_TRUE(pane.memoChatArea->isVisibleTo(&pane));
    pane.AddUserMessage(QStringLiteral("q"));
    // The header of the plain area proves that the message went there and not to the web page.
    EXPECT_TRUE(pane.memoChatArea->text().contains(TAiPlainChatArea::UserHeader()));
    // The stored choice stays for the next run.
    m_Window.reset();
    // Read from the stored settings after the window is gone, so anything written while it closed
    // would show here too.
    EXPECT_TRUE(CreateSettings(velqtest::TSettingsSandbox::Root() + QStringLiteral("AiAssistant"))
                    ->ReadBool(QStringLiteral("Markdown")));
}
