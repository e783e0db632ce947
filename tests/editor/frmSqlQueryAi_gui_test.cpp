/*
 * Tests the AI commands of the SQL editor: generating, modifying, commenting and explaining a
 * statement, plus their menus, keys and cancelling. The editor works on a real SQLite database,
 * while a local HTTP server plays the AI service and a recording widget plays the chat pane. A
 * command collects table definitions, sends a system and a user message, and turns the reply into
 * an edit, a review dialog or an error message. Tests set the reply first, trigger a menu item,
 * wait until the editor is idle, then compare the text, the requests and the messages shown.
 */
#include "ai/AiAssistant.h"
#include "ai/AiAssistantPaneApi.h"
#include "ai/AiSystemText.h"
#include "core/MessageBoxFlags.h"
#include "editor/SqlQueryWindowFixture.h"
#include "editor/frmDiff.h"
#include "sql/SqlAiText.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/AiPersonaOptions.h"
#include "support/FakeHttpServer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace {

// The chat pane as the editor sees it: its calls recorded in a list that
// outlives it, the shared tables and settings answered from fields.
class TRecordingAiPane : public QWidget, public TAiAssistantPaneApi
{
public:
    // The call list is held by reference and must outlive the pane, while the table names are
    // copied. A test that wants other shared tables has to change them before the pane is created.
    TRecordingAiPane(QWidget *pParent, QStringList &ssCalls, const QStringList &ssTables)
        : QWidget(pParent)
        , m_ssCalls(ssCalls)
        , m_ssTables(ssTables)
    {
    }
    QWidget *Widget() override { return this; }
    void Initialize() override { m_ssCalls << QStringLiteral("Initialize"); }
    void Finalize() override { }
    QString DatabaseName() const override { return m_sDatabaseName; }
    void SetDatabaseName(const QString &sName) override
    {
        m_sDatabaseName = sName;
        // The argument is recorded along with the call, so tests match whole entries such as
        // "SetDatabaseName aidb".
        m_ssCalls << QStringLiteral("SetDatabaseName ") + sName;
    }
    void LoadSettings() override { m_ssCalls << QStringLiteral("LoadSettings"); }
    void SetConnectionLookup(TConnectionLookup) override { }
    void SetParentForm(QWidget *) override { }
    void NewChat() override { m_ssCalls << QStringLiteral("NewChat"); }
    QString UserText() const override { return m_sUserText; }
    void SetUserText(const QString &sText) override
    {
        m_sUserText = sText;
        m_ssCalls << QStringLiteral("SetUserText ") + sText;
    }
    void FocusUserText() override { }
    void Ask() override { m_ssCalls << QStringLiteral("Ask"); }
    // Records the database set last, which shows whether the editor named it before asking for the
    // table choice.
    void SelectTable() override { m_ssCalls << QStringLiteral("SelectTable ") + m_sDatabaseName; }
    QStringList CreateTableList(bool &) override
    {
        m_ssCalls << QStringLiteral("CreateTableList");
        return m_ssTables;
    }
    bool SavingTokens() const override { return false; }
    bool WithIndex() const override { return false; }
    bool WithFk() const override { return false; }

private:
    QStringList &m_ssCalls;
    QStringList m_ssTables;
    QString m_sDatabaseName;
    QString m_sUserText;
};

// An OpenAI stream answering the text, with token counts; the first piece
// after nDelayMs.
velqtest::TFakeHttpReply Reply(const QString &sText, int nDelayMs = 0)
{
    const QJsonObject chunk { { QStringLiteral("choices"),
        QJsonArray { QJsonObject { { QStringLiteral("delta"), QJsonObject { { QStringLiteral("content"), sText } } } } } } };
    // Three events: the text, a chunk with empty choices that carries the usage, and the end mark.
    // The counts 12 and 34 are the ones expected later in AiTokens.
    velqtest::TFakeHttpReply reply = velqtest::TFakeHttpReply::Stream(
        { "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact),
            R"(data: {"choices":[],"usage":{"prompt_tokens":12,"completion_tokens":34,"total_tokens":46}})",
            "data: [DONE]" });
    reply.Pieces.first().nDelayMs = nDelayMs;
    return reply;
}

QString Fenced(const QString &sSql)
{
    // Puts prose before and after the fenced block, so a test passes only if the SQL alone is
    // taken from the answer.
    return QStringLiteral("こちらです。\n```sql\n") + sSql + QStringLiteral("\n```\n説明は以上です。");
}

class SqlQueryAiTest : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        // The sandbox has to be in place before personas and options are changed, so that those
        // changes land in it.
        m_Sandbox.emplace();
        RegisterAiServices();
        m_Personas.emplace(QStringList { QStringLiteral("fake") });
        // Persona 0 is the "fake" one registered just above. Its address points to the local
        // server, so no request leaves the machine.
        TAiPersona &persona = TAiPersonaOptions::At(0);
        persona.ApiKey = QStringLiteral("sk-test");
        persona.Url = m_Server.Url(QStringLiteral("/v1"));
        persona.Model = QStringLiteral("m1");
        GlobalOption().SetAiSelectedPersona(&persona);
        // Registered before any editor opens, since the editor gets its pane from this factory.
        m_Shell.RegisterAiAssistantPane(
            [this](QWidget *pParent) { return new TRecordingAiPane(pParent, m_ssPaneCalls, m_ssSharedTables); });
        // The handler reads the reply and the delay at each request, so a test can change them
        // between commands.
        m_Server.SetHandler([this](const velqtest::TFakeHttpRequest &) { return Reply(m_sReply, m_nReplyDelayMs); });
    }

    void TearDown() override
    {
        // The window goes first, while the settings and the call list it uses still exist;
        // personas and sandbox follow in the reverse order of SetUp.
        m_Window.reset();
        m_Personas.reset();
        m_Sandbox.reset();
        SqlQueryWindowTest::TearDown();
    }

    TfrmSqlQuery &Editor(const QString &sText, int nCaret)
    {
        TKqExConnection &connection = Open(QStringLiteral("aidb"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("ai.db")));
        // Both tables really exist, so a system message without orders shows that the table was
        // left out on purpose and not merely absent.
        connection.ExecuteSQL(QStringLiteral("create table item (id integer primary key, name varchar(20))"));
        connection.ExecuteSQL(QStringLiteral("create table orders (id integer primary key, item_id integer)"));
        TfrmSqlQuery &editor = Window(connection);
        editor.show();
        // With Unix line ends the editor's text can be compared directly with literals that use
        // \n.
        editor.memoSql->setEolMode(QsciScintilla::EolUnix);
        editor.SetSql(sText);
        // The arguments are start and length; a length of 0 only places the caret.
        editor.memoSql->SetSelection(nCaret, 0);
        return editor;
    }

    // Runs a command by the object name of its item: a main-menu item, an
    // editor pop-up item (which runs its main-menu twin) or a pull-down item.
    static void Click(TfrmSqlQuery &Editor, const char *pName)
    {
        QAction *pAction = Editor.findChild<QAction *>(QLatin1String(pName));
        ASSERT_NE(pAction, nullptr) << pName;
        // Opening the pop-up refreshes the enabled state of its items. Triggering a disabled
        // action does nothing, so the check below keeps a test from passing without having run its
        // command.
        Editor.popmenuEditorPopup();
        ASSERT_TRUE(pAction->isEnabled()) << pName;
        pAction->trigger();
    }

    static void WaitIdle(const TfrmSqlQuery &Editor)
    {
        QElapsedTimer timer;
        timer.start();
        // qWait keeps the event loop running, without which the reply would never be handled. The
        // limit of 20 seconds turns a hang into a failure.
        while (Editor.AiBusy() && timer.elapsed() < 20000)
            QTest::qWait(10);
        ASSERT_FALSE(Editor.AiBusy());
    }

    // The system and user messages of the request sent.
    QStringList SentMessages(int nIndex = 0) const
    {
        // Index 0 of the result is the system message and 1 the user message. The request must
        // already have arrived, because at() does not accept an index beyond the list.
        const QJsonArray messages
            = m_Server.Requests().at(nIndex).Json().object().value(QStringLiteral("messages")).toArray();
        QStringList ssTexts;
        for (const QJsonValue &message : messages)
            ssTexts << message.toObject().value(QStringLiteral("content")).toString();
        return ssTexts;
    }

    static void Shot(QWidget &Widget, const QString &sFileName)
    {
        // Pictures are written only if the variable names a directory; an ordinary run saves
        // nothing.
        const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sDir.isEmpty()) {
            EXPECT_TRUE(Widget.grab().save(sDir + u'/' + sFileName));
        }
    }

    velqtest::FakeHttpServer m_Server;
    std::optional<velqtest::TSettingsSandbox> m_Sandbox;
    std::optional<TAiPersonaOptions> m_Personas;
    QStringList m_ssPaneCalls;
    QStringList m_ssSharedTables { QStringLiteral("item") };
    QString m_sReply;
    int m_nReplyDelayMs = 0;
};

const QString kComment = QStringLiteral("-- 品目の一覧");

TEST_F(SqlQueryAiTest, GenerateInsertsTheAnswerAfterTheCommentFromEveryMenu)
{
    struct Case
    {
        const char *pItem;
        bool bWithoutComment;
    };
    // The same command is reached from the main menu, the editor pop-up and the pull-down, with
    // and without the request to leave comments out.
    const Case cases[] = {
        { "menuSqlAiGenerateSQL", false },
        { "popmenuEditorAiGenerateSQLNoComment", true },
        { "popmenuAiGenerateSql", false },
        { "popmenuAiGenerateSql_WithoutComment", true },
    };
    // The answer opens with a comment and ends with a semicolon. Neither may show up in the
    // editor, which should receive just the two lines of the select.
    m_sReply = Fenced(QStringLiteral("-- 先頭のコメント\nselect id, name\n  from item;"));
    const QString sText = kComment + QStringLiteral("\nselect 1");
    TfrmSqlQuery &editor = Editor(sText, 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pItem);
        editor.SetSql(sText);
        editor.memoSql->SetSelection(4, 0);
        // The server keeps the requests of earlier cases, so the count before the click is also
        // the index of the request this case sends.
        const qsizetype nSent = m_Server.Requests().size();
        m_Shell.AiTokens.clear();
        Click(editor, c.pItem);
        // The text is locked as soon as the command starts, so the place where the answer goes
        // cannot move meanwhile.
        EXPECT_TRUE(editor.memoSql->isReadOnly());
        WaitIdle(editor);
        ASSERT_EQ(m_Server.Requests().size(), nSent + 1);
        const QStringList ssMessages = SentMessages(int(nSent));
        ASSERT_EQ(ssMessages.size(), 2);
        EXPECT_TRUE(ssMessages[0].contains(QStringLiteral("CREATE TABLE item"))) << ssMessages[0].toStdString();
        // The pane shares only item, so the definition of orders must stay out of the system
        // message.
        EXPECT_FALSE(ssMessages[0].contains(QStringLiteral("orders")));
        EXPECT_EQ(ssMessages[1], SqlAiGenerateMessage(kComment, c.bWithoutComment));
        // The answer lands on its own lines between the comment and "select 1", and stays
        // selected.
        EXPECT_EQ(editor.Sql(), kComment + QStringLiteral("\nselect id, name\n  from item\nselect 1"));
        EXPECT_EQ(editor.memoSql->SelText(), QStringLiteral("select id, name\n  from item"));
        EXPECT_FALSE(editor.memoSql->isReadOnly());
        ASSERT_EQ(m_Shell.AiTokens.size(), 1u);
        EXPECT_EQ(m_Shell.AiTokens[0].sModel, QStringLiteral("m1"));
        EXPECT_EQ(m_Shell.AiTokens[0].nInputTokens, 12);
        EXPECT_EQ(m_Shell.AiTokens[0].nOutputTokens, 34);
    }
    EXPECT_TRUE(m_ssPaneCalls.contains(QStringLiteral("SetDatabaseName aidb")));
    // One call for each of the four cases: the shared tables are asked for anew every time.
    EXPECT_EQ(m_ssPaneCalls.count(QStringLiteral("CreateTableList")), 4);
}

TEST_F(SqlQueryAiTest, GenerateWithoutACommentAtTheCaretSendsNothing)
{
    const QString sText = QStringLiteral("select name from item");
    TfrmSqlQuery &editor = Editor(sText, 0);
    // Tries a caret inside the statement and one at its very end; the text has no comment at
    // either place.
    for (const int nCaret : { 2, int(sText.size()) }) {
        editor.memoSql->SetSelection(nCaret, 0);
        m_Shell.MessageBoxCalls.clear();
        Click(editor, "menuSqlAiGenerateSQL");
        EXPECT_EQ(m_Shell.MessageTexts(), QStringList { SqlAiNoCommentText() });
        EXPECT_FALSE(editor.AiBusy());
        EXPECT_FALSE(editor.memoSql->isReadOnly());
        EXPECT_EQ(editor.Sql(), sText);
    }
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

TEST_F(SqlQueryAiTest, ModifyIsReviewedAndOkEditOrCancelDecide)
{
    enum TAction
    {
        taOk,
        taEdit,
        taCancel
    };
    struct Case
    {
        TAction Action;
        const char16_t *expected;
    };
    const Case cases[] = {
        { taOk, u"select id from item order by id;\nselect 2;" },
        { taEdit, u"select id from item order by id desc;\nselect 2;" },
        { taCancel, u"select id from item;\nselect 2;" },
    };
    m_sReply = Fenced(QStringLiteral("select id from item order by id;"));
    // Stands for the dialog that asks what to change: it fills in the request, and true means it
    // was confirmed.
    m_Shell.OnAiModifySql = [](const QString &, QString &sUserMessage) {
        sUserMessage = QStringLiteral("並べ替えて");
        return true;
    };
    const QString sText = QStringLiteral("select id from item;\nselect 2;");
    TfrmSqlQuery &editor = Editor(sText, 3);
    for (const Case &c : cases) {
        editor.SetSql(sText);
        editor.memoSql->SetSelection(3, 0);
        QString sCaption;
        QString sOriginal;
        editor.OnShowAiDiff = [&](TfrmDiff &Dialog) {
            sCaption = Dialog.windowTitle();
            sOriginal = Dialog.memoOriginal->text();
            Dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
            if (c.Action == taOk)
                Shot(Dialog, QStringLiteral("sqleditor_ai_review.png"));
            if (c.Action == taEdit) {
                // Switches to the modified side before replacing the proposal, so that OK has to
                // deliver the edited text (with desc) and not the AI's answer.
                Dialog.rbModified->click();
                Dialog.memoModified->setText(QStringLiteral("select id from item order by id desc"));
            }
            (c.Action == taCancel ? Dialog.btCancel : Dialog.btOk)->click();
            return Dialog.result();
        };
        const qsizetype nSent = m_Server.Requests().size();
        Click(editor, "menuSqlAiModifySQL");
        WaitIdle(editor);
        EXPECT_EQ(sCaption, QStringLiteral("AIで修正されたSQLを受け入れますか？"));
        // The statement at the caret is passed on without its semicolon and without the second
        // statement.
        EXPECT_EQ(sOriginal, QStringLiteral("select id from item"));
        EXPECT_EQ(SentMessages(int(nSent)).value(1), SqlAiModifyMessage(QStringLiteral("並べ替えて"), QStringLiteral("select id from item")));
        // The reply ends with a semicolon and so does the statement in the editor, yet the result
        // has just one: only the part before the original semicolon is replaced. After Cancel the
        // text is as before.
        EXPECT_EQ(editor.Sql(), QString::fromUtf16(c.expected)) << int(c.Action);
    }
    ASSERT_FALSE(m_Shell.AiModifySqlCalls.empty());
    EXPECT_EQ(m_Shell.AiModifySqlCalls.front(), QStringLiteral("select id from item"));

    // The dialog cancelled: nothing is sent.
    m_Shell.OnAiModifySql = nullptr;
    const qsizetype nSent = m_Server.Requests().size();
    Click(editor, "popmenuAiModifySql");
    EXPECT_FALSE(editor.AiBusy());
    EXPECT_EQ(m_Server.Requests().size(), nSent);
}

TEST_F(SqlQueryAiTest, AddCommentsAcceptsOnlyAnAnswerThatChangesComments)
{
    struct Case
    {
        const char16_t *reply;
        bool bReviewed;
        const char16_t *expected;
    };
    const QString sText = QStringLiteral("select i.name from item i join orders o on o.item_id = i.id;");
    // The first reply differs only in comments and line breaks and goes to review. The second also
    // adds distinct, and the third has no fenced block; both are refused before any review, so
    // their expected text is never read.
    const Case cases[] = {
        { u"```\n-- 品目名\nselect i.name -- 名前\n  from item i join orders o on o.item_id = i.id;\n```", true,
            u"-- 品目名\nselect i.name -- 名前\n  from item i join orders o on o.item_id = i.id;" },
        { u"```\n-- 品目名\nselect distinct i.name from item i join orders o on o.item_id = i.id\n```", false, nullptr },
        { u"フェンスのない回答", false, nullptr },
    };
    TfrmSqlQuery &editor = Editor(sText, 3);
    for (const Case &c : cases) {
        editor.SetSql(sText);
        editor.memoSql->SetSelection(3, 0);
        m_sReply = QString::fromUtf16(c.reply);
        bool bReviewed = false;
        editor.OnShowAiDiff = [&](TfrmDiff &Dialog) {
            bReviewed = true;
            Dialog.show();
            Dialog.btOk->click();
            return Dialog.result();
        };
        m_Shell.MessageBoxCalls.clear();
        const qsizetype nSent = m_Server.Requests().size();
        Click(editor, "popmenuEditorAiAddComment");
        WaitIdle(editor);
        // The tables of the statement are shared, not the pane's.
        const QStringList ssMessages = SentMessages(int(nSent));
        EXPECT_TRUE(ssMessages.value(0).contains(QStringLiteral("orders"))) << ssMessages.value(0).toStdString();
        EXPECT_TRUE(ssMessages.value(0).contains(QStringLiteral("item_id")));
        // chopped(1) drops the semicolon, which is not part of the statement sent.
        EXPECT_EQ(ssMessages.value(1), SqlAiAddCommentMessage(sText.chopped(1)));
        EXPECT_EQ(bReviewed, c.bReviewed);
        if (c.bReviewed) {
            EXPECT_EQ(editor.Sql(), QString::fromUtf16(c.expected));
            EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
        } else {
            EXPECT_EQ(editor.Sql(), sText);
            // A refused answer gives exactly one message and leaves the text alone.
            ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
            EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("AIでコメント生成がうまく処理できませんでした"));
            EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_OK);
        }
    }
}

TEST_F(SqlQueryAiTest, ExplainGoesToThePaneAndThePaneCommandToggles)
{
    TfrmSqlQuery &editor = Editor(QStringLiteral("select * from item;\nselect 2;"), 3);
    Click(editor, "menuSqlAiDescription");
    EXPECT_TRUE(editor.AiAssistantVisible());
    const QString sMessage = QStringLiteral("以下のSQLを解説してください。\r\n\r\n```\r\nselect * from item\r\n```");
    // Setup calls such as Initialize come earlier in the list, so the comparison starts at
    // NewChat. From there the order matters: the text has to be set before Ask.
    const qsizetype nAt = m_ssPaneCalls.indexOf(QStringLiteral("NewChat"));
    ASSERT_GE(nAt, 0);
    EXPECT_EQ(m_ssPaneCalls.mid(nAt), (QStringList { QStringLiteral("NewChat"), QStringLiteral("SetUserText ") + sMessage, QStringLiteral("Ask") }));

    Click(editor, "popmenuAiAssistant");
    EXPECT_FALSE(editor.AiAssistantVisible());
    m_ssPaneCalls.clear();
    // Eight characters select "select *". Showing the pane hands this over as the user text but
    // must not ask by itself.
    editor.memoSql->SetSelection(0, 8);
    editor.btAiAssistant->click();
    EXPECT_TRUE(editor.AiAssistantVisible());
    EXPECT_TRUE(m_ssPaneCalls.contains(QStringLiteral("SetUserText select *")));
    EXPECT_FALSE(m_ssPaneCalls.contains(QStringLiteral("Ask")));
    // The recording pane only notes Ask, so a request seen here would have come from the editor
    // itself.
    EXPECT_TRUE(m_Server.Requests().isEmpty());

    Click(editor, "popmenuEditorAiSelectTable");
    EXPECT_EQ(m_ssPaneCalls.last(), QStringLiteral("SelectTable aidb"));
}

TEST_F(SqlQueryAiTest, KeysReachTheCommandsWithoutTakingTheEditorAndGridKeys)
{
    TfrmSqlQuery &editor = Editor(QStringLiteral("select id\nfrom item"), 3);
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.memoSql->setFocus();
    // Ctrl+I indents a selection, and shows the pane without one.
    editor.memoSql->SetSelection(0, 9);
    QTest::keyClick(editor.memoSql, Qt::Key_I, Qt::ControlModifier);
    EXPECT_NE(editor.Sql(), QStringLiteral("select id\nfrom item"));
    EXPECT_FALSE(editor.AiAssistantVisible());
    editor.memoSql->SetSelection(3, 0);
    QTest::keyClick(editor.memoSql, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(editor.AiAssistantVisible());
    // Ctrl+M asks for a modification in the editor; the grid keeps its own.
    editor.memoSql->setFocus();
    // No modify hook is set, so the dialog counts as cancelled: the call is recorded, but nothing
    // is sent.
    QTest::keyClick(editor.memoSql, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(m_Shell.AiModifySqlCalls.size(), 1u);
    QAction *pMap = editor.findChild<QAction *>(QStringLiteral("popmenuDBMap"));
    int nMapClicks = 0;
    QObject::connect(pMap, &QAction::triggered, [&] { ++nMapClicks; });
    editor.SetGridDataVisible(true);
    editor.gridData->setFocus();
    // The same key on the grid must trigger the map command once and leave the count of modify
    // calls at 1.
    QTest::keyClick(editor.gridData, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(nMapClicks, 1);
    EXPECT_EQ(m_Shell.AiModifySqlCalls.size(), 1u);
    EXPECT_TRUE(m_Server.Requests().isEmpty());

    // The pull-down opens under the AI button and shows the menu's keys.
    QMenu *pShown = nullptr;
    QPoint shownAt;
    // The hook notes the menu and its position in place of opening it, which would wait for a
    // choice.
    editor.OnPopupMenu = [&](QMenu &Menu, const QPoint &At) {
        pShown = &Menu;
        shownAt = At;
    };
    editor.btAiPulldown->click();
    EXPECT_EQ(pShown, editor.popmenuAI);
    // The menu opens at the lower left corner of the AI button, not of the small pull-down button
    // that was clicked.
    EXPECT_EQ(shownAt, editor.btAiAssistant->mapToGlobal(QPoint(0, editor.btAiAssistant->height())));
    EXPECT_EQ(editor.popmenuAI->findChild<QAction *>(QStringLiteral("popmenuAiModifySql"))->shortcut(),
        QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(editor.popmenuAI->defaultAction()->objectName(), QStringLiteral("popmenuAiAssistant"));
}

TEST_F(SqlQueryAiTest, CancelWhileBuildingSendsNothing)
{
    // Two tables give the progress bar a maximum of 2.
    m_ssSharedTables = QStringList { QStringLiteral("item"), QStringLiteral("orders") };
    TfrmSqlQuery &editor = Editor(kComment + QStringLiteral("\n"), 3);
    Click(editor, "menuSqlAiGenerateSQL");
    // No event loop has run since the click, so the system message is still being built and the
    // task panel can be checked in that state.
    EXPECT_TRUE(editor.pnlTask->isVisible());
    EXPECT_EQ(editor.lbTask->text(), QStringLiteral("システムプロンプトの生成中..."));
    EXPECT_EQ(editor.TaskProgressBar->maximum(), 2);
    EXPECT_FALSE(editor.menuSqlAiGenerateSQL->isEnabled());
    editor.btTaskCancel->click();
    EXPECT_FALSE(editor.pnlTask->isVisible());
    EXPECT_FALSE(editor.memoSql->isReadOnly());
    WaitIdle(editor);
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { AiQuestionCancelledText() });
    EXPECT_TRUE(editor.menuSqlAiGenerateSQL->isEnabled());
    // Leaves time for a request that was started in spite of the cancel to reach the server.
    QTest::qWait(100);
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

TEST_F(SqlQueryAiTest, CancelWhileWaitingReportsAndTheLateReplyChangesNothing)
{
    struct Case
    {
        const char *pItem;
        QString sText;
        QString sMessage;
    };
    // Cancelling is worded differently by command: generating says that the question was
    // cancelled, the other two report a failed AI operation.
    const Case cases[] = {
        { "menuSqlAiGenerateSQL", kComment + QStringLiteral("\nselect 1"), AiQuestionCancelledText() },
        { "menuSqlAiModifySQL", QStringLiteral("select id from item"), QStringLiteral("AI処理が失敗しました") },
        { "menuSqlAiAddComment", QStringLiteral("select id from item"), QStringLiteral("AI処理が失敗しました") },
    };
    m_Shell.OnAiModifySql = [](const QString &, QString &sUserMessage) {
        sUserMessage = QStringLiteral("並べ替えて");
        return true;
    };
    m_sReply = Fenced(QStringLiteral("-- 品目名\nselect id from item"));
    // Holding back the first piece for 600 ms leaves room to cancel while the request is still
    // open.
    m_nReplyDelayMs = 600;
    bool bShot = false;
    TfrmSqlQuery &editor = Editor(QString(), 0);
    editor.OnShowAiDiff = [](TfrmDiff &) {
        ADD_FAILURE() << "a cancelled answer was reviewed";
        return int(mrCancel);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pItem);
        editor.SetSql(c.sText);
        editor.memoSql->SetSelection(3, 0);
        const qsizetype nSent = m_Server.Requests().size();
        Click(editor, c.pItem);
        QTRY_COMPARE_WITH_TIMEOUT(editor.lbTask->text(), QStringLiteral("AIに質問中..."), 10000);
        // The label alone does not show that the request is out, so the server's count is awaited
        // too; otherwise the cancel could hit the building stage.
        QTRY_COMPARE_WITH_TIMEOUT(m_Server.Requests().size(), nSent + 1, 10000);
        EXPECT_TRUE(editor.pnlTask->isVisible());
        EXPECT_TRUE(editor.memoSql->isReadOnly());
        // No second request while one runs.
        for (QAction *pAction : { editor.menuSqlAiGenerateSQL, editor.menuSqlAiModifySQL, editor.menuSqlAiAddComment })
            EXPECT_FALSE(pAction->isEnabled());
        // Triggering the disabled action must have no effect; the request count further down would
        // reveal a second one.
        editor.menuSqlAiGenerateSQL->trigger();
        if (!bShot) {
            Shot(editor, QStringLiteral("sqleditor_ai_task.png"));
            bShot = true;
        }
        m_Shell.MessageBoxCalls.clear();
        editor.btTaskCancel->click();
        EXPECT_FALSE(editor.AiBusy());
        EXPECT_FALSE(editor.memoSql->isReadOnly());
        EXPECT_FALSE(editor.pnlTask->isVisible());
        ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
        EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, c.sMessage);
        EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONSTOP);
        // 900 ms is longer than the 600 ms delay, so a late reply would have arrived by now. Text,
        // request count and message count must all be unchanged.
        QTest::qWait(900);
        EXPECT_EQ(editor.Sql(), c.sText);
        EXPECT_EQ(m_Server.Requests().size(), nSent + 1);
        EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    }
}

TEST_F(SqlQueryAiTest, BadInputIsRefusedAndAFailedRequestChangesNothing)
{
    TfrmSqlQuery &editor = Editor(QString(), 0);
    // The AI switched off and the question answered No: nothing more.
    GlobalOption().AiEnabled = false;
    // Queues the answer No for the question that is about to come. The options window must then
    // stay closed, as the count of 0 shows.
    m_Shell.Answers = { IDNO };
    Click(editor, "menuSqlAiAddComment");
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_Shell.nShowAiOptionsCount, 0);
    GlobalOption().AiEnabled = true;

    // No statement at the caret.
    m_Shell.MessageBoxCalls.clear();
    // The editor is empty here, so the command stops before it even asks what to modify.
    Click(editor, "menuSqlAiModifySQL");
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QStringLiteral("対象のSQLがありません。") });
    EXPECT_TRUE(m_Shell.AiModifySqlCalls.empty());

    // A failed request leaves the text.
    editor.SetSql(kComment);
    editor.memoSql->SetSelection(3, 0);
    // Replaces the fixture's handler for the rest of this test: requests now get status 500 with
    // an error body.
    m_Server.SetHandler([](const velqtest::TFakeHttpRequest &) {
        return velqtest::TFakeHttpReply::Body(R"({"error":{"message":"boom"}})", 500, "Internal Server Error");
    });
    m_Shell.MessageBoxCalls.clear();
    Click(editor, "menuSqlAiGenerateSQL");
    WaitIdle(editor);
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QStringLiteral("AI処理が失敗しました") });
    EXPECT_EQ(editor.Sql(), kComment);
    EXPECT_FALSE(editor.memoSql->isReadOnly());

    // No database in the box: the box takes the focus.
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Picks the blank entry of the box, so the command finds no database name.
    editor.cmbDatabase->setCurrentIndex(editor.cmbDatabase->findText(QString()));
    ASSERT_TRUE(editor.cmbDatabase->currentText().isEmpty());
    // The focus starts in the text, so finding it in the box afterwards proves that the command
    // moved it. hasFocus also needs the window to be active, hence the wait above.
    editor.memoSql->setFocus();
    m_Shell.MessageBoxCalls.clear();
    Click(editor, "popmenuAiGenerateSql");
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QStringLiteral("データベースが指定されていません。") });
    EXPECT_TRUE(editor.cmbDatabase->hasFocus());
}

} // namespace
