/*
 * Checks the text side of the AI assistant chat: how questions and answers are escaped, reshaped
 * and labelled, what the plain chat area shows, what is stored in the settings, and the HTML of
 * the chat page. The text tests call plain functions and compare whole strings, so every line
 * break and blank counts. Each settings test first makes a TSettingsSandbox, then writes or reads
 * single values through Key beside the classes under test, which pins the stored form as well as
 * the round trip. The history tests follow the order load, PutOnTop, save, load. The page tests
 * compare against files kept in the test data.
 */
#include "ai/AiAssistantChat.h"
#include "ai/AiAssistantSettings.h"
#include "ai/AiChatPage.h"
#include "ai/AiServiceMessages.h"

#include "core/Utils.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"

#include "support/SettingsSandbox.h"
#include "support/TestData.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens a key below the sandbox's root, so the caller needs a live TSettingsSandbox. The sub path
// is joined on without a separator, and its parts are divided by backslashes.
std::unique_ptr<TSettings> Key(const QString &sSubPath)
{
    return CreateSettings(velqtest::TSettingsSandbox::Root() + sSubPath);
}

} // namespace

TEST(AiAssistantChat, ScriptStringsReachThePageUnchanged)
{
    // One text with each character that needs care: a double quote, a CR LF, an apostrophe and a
    // backslash. The expected value is a raw string, so the backslashes seen there are really in
    // the script.
    const QString sAnswer = QStringLiteral("He said \"hi\"\r\nit's C:\\x");
    EXPECT_EQ(AiAddAssistantMessageScript(sAnswer, true, false),
        QStringLiteral(R"(addAssistantMessage("He said \"hi\"\r\nit\'s C:\\x", true, false))"));
    // The compare flag only counts without the apply flag.
    EXPECT_EQ(AiAddAssistantMessageScript(QStringLiteral("x"), true, true), QStringLiteral(R"(addAssistantMessage("x", true, false))"));
    // With apply off, the compare flag passes through as it was given.
    EXPECT_EQ(AiAddAssistantMessageScript(QStringLiteral("x"), false, true), QStringLiteral(R"(addAssistantMessage("x", false, true))"));
    // A lone CR or LF is a line break too; an LF right after a CR adds nothing.
    EXPECT_EQ(EscapeScriptString(QStringLiteral("a\rb\nc\r\n")), QStringLiteral(R"(a\r\nb\r\nc\r\n)"));
    // A call without arguments still gets its empty parentheses.
    EXPECT_EQ(AiScriptCall(QStringLiteral("removeAssistantDraftMessage")), QStringLiteral("removeAssistantDraftMessage()"));
}

TEST(AiAssistantChat, QuestionLinesEndInAMarkdownHardBreak)
{
    // Two blanks before a line break are Markdown's hard break; without them the renderer would
    // join the question's lines into one paragraph. CR LF also shrinks to LF here.
    EXPECT_EQ(AiQuestionText(QStringLiteral("a\r\nb")), QStringLiteral("a  \nb"));
    // A break at the very end gets its two blanks too, though no line follows it.
    EXPECT_EQ(AiQuestionText(QStringLiteral("a\nb\n")), QStringLiteral("a  \nb  \n"));
    // A lone CR is left as it stands.
    EXPECT_EQ(AiQuestionText(QStringLiteral("a\rb")), QStringLiteral("a\rb"));
}

TEST(AiAssistantChat, CodePickupTakesTheFirstClosedBlock)
{
    // The fence lines and the word "sql" after the opening fence are dropped, the block's last
    // line break stays, and the second block is ignored.
    EXPECT_EQ(CodePickup(QStringLiteral("fix this\r\n```sql\r\nselect 1\r\nfrom t\r\n```\r\n```\r\nx\r\n```")),
        QStringLiteral("select 1\r\nfrom t\r\n"));
    // The questions the editor builds break lines with CR alone.
    EXPECT_EQ(CodePickup(QStringLiteral("q\r```sql\rselect * form t\r```\r")), QStringLiteral("select * form t\r\n"));
    // Single backticks open no block, and a text without a block gives an empty result, not an
    // error.
    EXPECT_EQ(CodePickup(QStringLiteral("no code `inline` here")), QString());
    // An opening fence that is never closed throws, so callers must be ready for EVelqError as
    // well as for an empty result.
    EXPECT_THROW(CodePickup(QStringLiteral("```sql\r\nselect 1")), EVelqError);
}

TEST(AiAssistantChat, ThinkingLinesAreLeftOutOfTheShownAnswer)
{
    struct TCase
    {
        QString sResponse;
        QString sShown;
    };
    // Row 1: an empty line and a blank before the tag do not hide it, the closing tag matches in
    // capitals, and the empty line at the end is dropped. Rows 2 and 3: when nothing follows the
    // closing tag, or there is none, the whole text is shown, so the user never faces an empty
    // answer. In each row the lines come out with CR LF, the last one included.
    const TCase cases[] = {
        { QStringLiteral("\r\n <think>\nhmm\n</THINK>\nAnswer\nline 2\n\n"), QStringLiteral("Answer\r\nline 2\r\n") },
        { QStringLiteral("<think>\n</think>"), QStringLiteral("<think>\r\n</think>\r\n") },
        { QStringLiteral("<think>\nno end\nAnswer"), QStringLiteral("<think>\r\nno end\r\nAnswer\r\n") },
        { QStringLiteral("Plain\r\nanswer"), QStringLiteral("Plain\r\nanswer\r\n") },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(AiAnswerDisplayText(c.sResponse), c.sShown) << c.sResponse.toStdString();
}

TEST(AiAssistantChat, TableListLabelNamesUpToTenEntries)
{
    QStringList ssTables;
    // Ten names are the most that are still spelled out; the eleventh, added below, turns the
    // label into a count.
    for (int i = 1; i <= 10; ++i)
        ssTables << QStringLiteral("s.t%1").arg(i);
    EXPECT_EQ(AiTableListLabel(aatTable, ssTables), QStringLiteral("共有するテーブル: ") + ssTables.join(QStringLiteral(", ")));
    EXPECT_EQ(AiTableListLabel(aatSchema, { QStringLiteral("a"), QStringLiteral("b") }),
        QStringLiteral("スキーマ単位でテーブルを共有: a, b"));
    // An empty list leaves the caption without its colon.
    EXPECT_EQ(AiTableListLabel(aatTable, {}), QStringLiteral("共有するテーブル"));
    // In this mode the label is fixed, and the list passed in does not show.
    EXPECT_EQ(AiTableListLabel(aatCurrentSchema, { QStringLiteral("public") }),
        QStringLiteral("<カレントスキーマのテーブルを共有>"));
    ssTables << QStringLiteral("s.t11");
    EXPECT_EQ(AiTableListLabel(aatTable, ssTables), QStringLiteral("多くのテーブル (11)"));
    EXPECT_EQ(AiTableListLabel(aatSchema, ssTables), QStringLiteral("多くのスキーマ (11)"));
}

TEST(AiAssistantChat, PlainAreaBlocksAndPieces)
{
    // With the Japanese letters two columns wide, both headers fill 50 columns: 12 + 38 here and
    // 19 + 31 for the assistant.
    EXPECT_EQ(TAiPlainChatArea::UserHeader(), QStringLiteral("<< ユーザー ") + QString(38, QLatin1Char('<')));
    EXPECT_EQ(TAiPlainChatArea::AssistantHeader(), QStringLiteral(">> AI アシスタント ") + QString(31, QLatin1Char('>')));

    // Each call returns just the piece it added, which a view can append. Collecting the pieces in
    // sShown proves that they add up to Text().
    TAiPlainChatArea area;
    QString sShown;
    sShown += area.AddUserMessage(AiQuestionText(QStringLiteral("a\r\nb")));
    sShown += area.AddAssistantMessage(QStringLiteral("An"));
    sShown += area.AppendAssistantMessageDelta(QStringLiteral("swer\r\n")); // the break adds no line
    // Goes on in the line the previous piece seemed to end, so "Answer" and " more" form one line,
    // while the break inside this piece does start a new one.
    sShown += area.AppendAssistantMessageDelta(QStringLiteral(" more\nnext"));
    sShown += area.AddAssistantMessage(QString()); // an empty message: one empty line
    const QString sExpected = QStringLiteral("\n") + TAiPlainChatArea::UserHeader() + QStringLiteral("\na  \nb\n\n")
        + TAiPlainChatArea::AssistantHeader() + QStringLiteral("\nAnswer more\nnext\n\n")
        + TAiPlainChatArea::AssistantHeader() + QStringLiteral("\n");
    EXPECT_EQ(area.Text(), sExpected);
    EXPECT_EQ(sShown, sExpected); // what was appended is the whole text
    area.Clear();
    // After Clear a delta comes back bare, with no empty line or header before it, because only
    // the Add methods write those.
    EXPECT_EQ(area.AppendAssistantMessageDelta(QStringLiteral("x")), QStringLiteral("x"));
}

TEST(AiAssistantSettings, TableSharingIsKeptPerDatabase)
{
    velqtest::TSettingsSandbox sandbox;
    // Nothing stored: the defaults.
    TAiAssistantDbSettings loaded = TAiAssistantDbSettings::Load(QStringLiteral("db1"));
    EXPECT_EQ(loaded.TableSelectMode, aatCurrentSchema);
    EXPECT_TRUE(loaded.ssTableList.isEmpty());
    EXPECT_TRUE(loaded.bSavingTokens);
    // The values are joined with "or", so one flag that is on fails the check.
    EXPECT_FALSE(loaded.bUseRAG || loaded.bWithIndex || loaded.bWithFk);

    TAiAssistantDbSettings settings;
    settings.TableSelectMode = aatTable;
    // Blanks, commas and quotes also have a meaning in the stored list text, so these names come
    // back whole only if saving quotes them and loading undoes it.
    settings.ssTableList = { QStringLiteral("s.plain"), QStringLiteral("s.\"with blank\""), QStringLiteral("a,b"),
        QStringLiteral("q\"uote") };
    settings.bSavingTokens = false;
    settings.bWithFk = true;
    settings.Save(QStringLiteral("db1"));
    loaded = TAiAssistantDbSettings::Load(QStringLiteral("db1"));
    EXPECT_EQ(loaded.TableSelectMode, aatTable);
    EXPECT_EQ(loaded.ssTableList, settings.ssTableList);
    EXPECT_FALSE(loaded.bSavingTokens);
    EXPECT_TRUE(loaded.bWithFk);
    // The mode is stored as a word, below a key that carries the database name.
    EXPECT_EQ(Key(QStringLiteral("DataSources\\db1.params\\AiAssistant"))->ReadString(QStringLiteral("TableSelectMode")),
        QStringLiteral("Table"));

    // Another database keeps its own; the mode reads without regard to case.
    Key(QStringLiteral("DataSources\\db2.params\\AiAssistant"))->WriteString(QStringLiteral("TableSelectMode"), QStringLiteral("table"));
    EXPECT_EQ(TAiAssistantDbSettings::Load(QStringLiteral("db2")).TableSelectMode, aatTable);
    // A word that matches no mode falls back to the default; a mere prefix match would wrongly
    // read this as aatTable.
    Key(QStringLiteral("DataSources\\db2.params\\AiAssistant"))->WriteString(QStringLiteral("TableSelectMode"), QStringLiteral("Tables"));
    EXPECT_EQ(TAiAssistantDbSettings::Load(QStringLiteral("db2")).TableSelectMode, aatCurrentSchema);
    // Blanks outside quotes separate items when reading.
    EXPECT_EQ(AiTableListFromText(QStringLiteral("a b,\"c d\"")),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c d") }));

    // These settings take no database name: there is one set for all.
    TAiAssistantCommonSettings common = TAiAssistantCommonSettings::Load();
    EXPECT_TRUE(common.bTableListShare && common.bMarkdown && !common.bEditorSqlShare);
    common.bMarkdown = false;
    common.Save();
    EXPECT_FALSE(TAiAssistantCommonSettings::Load().bMarkdown);
}

TEST(AiAssistantSettings, SavedConversationsKeepTheTwentyMostRecent)
{
    velqtest::TSettingsSandbox sandbox;
    QStringList ssList;
    // 21 conversations are one more than the list keeps, so "question 0" must fall out and
    // "question 1" becomes the last.
    for (int i = 0; i < 21; ++i) {
        TAiServiceMessages messages;
        messages.AddMessage(QStringLiteral("question %1").arg(i));
        TAiAssistantHistories::LoadHistories(ssList);
        TAiAssistantHistories::PutOnTop(ssList, messages.Id(), messages.StringMessages());
        TAiAssistantHistories::SaveHistories(ssList);
    }
    TAiAssistantHistories::LoadHistories(ssList);
    ASSERT_EQ(ssList.size(), 20);
    EXPECT_TRUE(ssList.first().endsWith(QStringLiteral("u:question 20")));
    EXPECT_TRUE(ssList.last().endsWith(QStringLiteral("u:question 1")));

    // Continuing a conversation replaces its line and moves it up.
    TAiServiceMessages continued;
    // Entry 5 is "question 15", as entry 0 is "question 20". Its id comes back with its messages,
    // and by that id PutOnTop finds the line to replace.
    continued.SetStringMessages(ssList[5]);
    continued.AddMessage(amrAiModel, QStringLiteral("answer"));
    TAiAssistantHistories::PutOnTop(ssList, continued.Id(), continued.StringMessages());
    TAiAssistantHistories::SaveHistories(ssList);
    TAiAssistantHistories::LoadHistories(ssList);
    ASSERT_EQ(ssList.size(), 20);
    EXPECT_EQ(ssList.first(), continued.StringMessages());
    // A line added without removing the earlier one would give two matches here.
    EXPECT_EQ(ssList.filter(QStringLiteral("i:") + continued.Id()).size(), 1);
}

TEST(AiAssistantSettings, EarlierHistoryRingIsReadNewestFirstAndNotWrittenBack)
{
    velqtest::TSettingsSandbox sandbox;
    const std::unique_ptr<TSettings> old = Key(QStringLiteral("AiAssistant\\Histories"));
    old->WriteInteger(QStringLiteral("HisIdx"), 102); // the next slot is 2
    // The ring is read backwards from the slot before the next one: 1, 0, then 99 and down to 3,
    // which makes History3 the oldest. The "\\n" is a backslash and an n, the stored form of a
    // line break.
    old->WriteString(QStringLiteral("History1"), QStringLiteral("newest\\nline"));
    old->WriteString(QStringLiteral("HistoryResponse1"), QStringLiteral("answer \"1\""));
    // Questions are compared without regard to case, and the newer spelling from slot 1 wins.
    old->WriteString(QStringLiteral("History0"), QStringLiteral("NEWEST\\nLINE")); // the same question
    old->WriteString(QStringLiteral("History99"), QStringLiteral("older"));
    old->WriteString(QStringLiteral("HistoryResponse99"), QStringLiteral("a99"));
    old->WriteString(QStringLiteral("History3"), QStringLiteral("oldest"));
    old->CloseKey();

    QStringList ssQuestions;
    QStringList ssAnswers;
    TAiAssistantHistories::LoadHistories_old(ssQuestions, ssAnswers);
    EXPECT_EQ(ssQuestions, (QStringList { QStringLiteral("newest\\nline"), QStringLiteral("older"), QStringLiteral("oldest") }));
    // History3 has no stored response. An empty answer takes its place, so both lists keep the
    // same length and index.
    EXPECT_EQ(ssAnswers, (QStringList { QStringLiteral("answer \"1\""), QStringLiteral("a99"), QString() }));

    QStringList ssList;
    // The new key is still empty, so the lines are built from the earlier ring.
    TAiAssistantHistories::LoadHistories(ssList);
    ASSERT_EQ(ssList.size(), 3);
    // The line is an id of 16 hex digits, then the messages, parted by tabs. After C++ and the
    // pattern have each taken their backslashes, this matches a literal \n for the line break and
    // \Q for each double quote.
    const QRegularExpression line(QStringLiteral("^i:[0-9A-F]{16}\tu:newest\\\\nline\ta:answer \\\\Q1\\\\Q$"));
    EXPECT_TRUE(line.match(ssList.first()).hasMatch()) << ssList.first().toStdString();
    TAiServiceMessages conversation;
    conversation.SetStringMessages(ssList.first());
    EXPECT_EQ(conversation.GetMessage(0).Content(), QStringLiteral("newest\r\nline"));
    // Loading alone must not store the converted lines; that waits for SaveHistories below.
    EXPECT_FALSE(Key(QStringLiteral("AiAssistant\\ChatHistories"))->ValueExists(QStringLiteral("Chat0")));

    TAiAssistantHistories::SaveHistories(ssList);
    EXPECT_EQ(Key(QStringLiteral("AiAssistant\\ChatHistories"))->ReadString(QStringLiteral("Chat2")), ssList[2]);
}

TEST(AiChatPage, PageTextMatchesTheGoldenFiles)
{
    TAiChatPageStyle light;
    light.BackgroundColor = clWhite;
    light.Keyword = { TColor(0x800000), true, clDefault };
    light.Operator = { TColor(0x000080), false, clDefault };
    light.String = { TColor(0x0000FF), false, TColor(0xEEEEEE) };
    light.Number = light.String;
    light.Comment = { TColor(0x008000), false, clDefault };
    // Only the dark flag and the background differ from the light style, so any other difference
    // between the two pages follows from these.
    TAiChatPageStyle dark = light;
    dark.bDark = true;
    dark.BackgroundColor = TColor(0x202020);

    for (const auto &[sName, style] : { std::pair { QStringLiteral("page_light.html"), light },
             std::pair { QStringLiteral("page_dark.html"), dark } }) {
        // Opened without text mode, so the line ends in the file are compared as they stand.
        QFile file(velqtest::TestDataPath(QStringLiteral("ai/data/chat/") + sName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sName.toStdString();
        EXPECT_EQ(BuildAiChatPage(style), QString::fromUtf8(file.readAll())) << sName.toStdString();
    }

    // From the options: dark when the window colour is dark; the own dark
    // scheme paints the page with its secondary background.
    TKqOption option;
    // The window colour decides bDark, but the background is the last argument, not 0x303030.
    const TAiChatPageStyle fromDark = TAiChatPageStyle::FromOptions(option, TColor(0x303030), true, TColor(0x101010));
    EXPECT_TRUE(fromDark.bDark);
    EXPECT_EQ(fromDark.BackgroundColor, TColor(0x101010));
    // Without the own dark scheme the page takes the window colour and leaves the secondary
    // background unused.
    const TAiChatPageStyle fromLight = TAiChatPageStyle::FromOptions(option, clWhite, false, TColor(0x101010));
    EXPECT_FALSE(fromLight.bDark);
    EXPECT_EQ(fromLight.BackgroundColor, clWhite);
}
