/*
 * Tests the text side of an SQL assistant: finding the comment under the caret, composing the
 * request messages and extracting the SQL from a reply. The comment found also yields the position
 * where the answer is to be inserted, so both are checked together. Replies are reduced to the
 * first fenced block, and requests wrap the user's text in such a fence. The tests work on strings
 * only and send nothing.
 */
#include "core/VelqError.h"
#include "sql/SqlAiText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString Text(const char16_t *p)
{
    return QString::fromUtf16(p);
}

} // namespace

// The caret is the "|" of each text; an empty comment expects the refusal.
TEST(SqlAiText, CommentAtCaretAndWhereTheAnswerGoes)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *comment;
        // Left null in the refusal rows, where the loop continues before this field is read.
        const char16_t *beforeInsert; // the text up to the insert position
    };
    // Line comments on consecutive lines count as one comment, even with the caret at the start of
    // the second. Blanks after the comment, including the full-width one, belong neither to it nor
    // to the text before the insert position. An unclosed block comment runs to the end of the
    // text.
    const Case cases[] = {
        { u"-- 顧客一覧|\nselect 1", u"-- 顧客一覧", u"-- 顧客一覧" },
        { u"select 1;\n-- 売|上 \u3000\n", u"-- 売上", u"select 1;\n-- 売上" },
        { u"select 1;\r\n/* 件数\r\n を数える */|\r\n\r\n", u"/* 件数\r\n を数える */", u"select 1;\r\n/* 件数\r\n を数える */" },
        { u"-- a\n|-- b\nselect 2", u"-- a\n-- b", u"-- a\n-- b" },
        { u"/* open| comment", u"/* open comment", u"/* open comment" },
        // In a keyword, in a string, after the last token, on a blank line.
        { u"sel|ect 1 -- x", u"", nullptr },
        { u"select '-- no|t' from t", u"", nullptr },
        { u"select 1|", u"", nullptr },
        { u"select 1 |", u"", nullptr },
        { u"select 1;\n|\nselect 2", u"", nullptr },
    };
    for (const Case &c : cases) {
        QString sText = Text(c.text);
        // Caret positions count from 1. For "sel|ect" the marker has index 3, so the caret is 4,
        // and once the marker is removed that is the position of the "e".
        const int nCaret = int(sText.indexOf(u'|')) + 1;
        sText.remove(nCaret - 1, 1);
        const QString sComment = Text(c.comment);
        if (sComment.isEmpty()) {
            // Caught by hand so that the message can be compared as well as the type. Returning
            // normally reaches ADD_FAILURE.
            try {
                FindSqlAiComment(sText, nCaret, TSqlQuoteRules());
                ADD_FAILURE() << sText.toStdString();
            } catch (const EVelqError &e) {
                EXPECT_EQ(e.Message(), SqlAiNoCommentText());
            }
            continue;
        }
        const TSqlAiComment found = FindSqlAiComment(sText, nCaret, TSqlQuoteRules());
        EXPECT_EQ(found.sComment, sComment) << sText.toStdString();
        // The insert position also counts from 1, hence the minus one: the first row has 7
        // characters before it and a position of 8.
        EXPECT_EQ(sText.left(found.nInsertPos - 1), Text(c.beforeInsert)) << sText.toStdString();
    }
}

TEST(SqlAiText, AnswerIsTheFirstFencedBlockTrimmed)
{
    struct Case
    {
        const char16_t *reply;
        bool bGenerate;
        const char16_t *answer;
    };
    // The language tag after the fence is dropped, and a missing closing fence lets the block run
    // to the end of the reply. Trimming removes blanks and control characters but just one
    // semicolon, so "select 1 ;;" keeps its first. Line breaks come back as CR LF. With bGenerate
    // set, comments ahead of the statement are removed too; a reply with no fence gives an empty
    // answer.
    const Case cases[] = {
        { u"こちらです。\n```sql\nselect 1;\n```\n別案:\n```\nselect 2\n```", false, u"select 1" },
        { u"フェンスなし select 1;", false, u"" },
        { u"```\n\t select 1 ;;\n\x01\n```", false, u"select 1 ;" },
        { u"```sql\r\nselect a,\r\n  b\r\nfrom t;\r\n```", false, u"select a,\r\n  b\r\nfrom t" },
        { u"```\n-- 一覧\n/* c */\nselect 1\n```", true, u"select 1" },
        { u"```\n-- 一覧\n/* c */\nselect 1\n```", false, u"-- 一覧\r\n/* c */\r\nselect 1" },
        { u"```\nselect 1\n", false, u"select 1" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlAiAnswerFromReply(Text(c.reply), c.bGenerate), Text(c.answer)) << Text(c.reply).toStdString();
}

TEST(SqlAiText, RequestMessages)
{
    // The flag selects the sentence about comments: false asks for them in the SQL, true asks for
    // none.
    EXPECT_EQ(SqlAiGenerateMessage(QStringLiteral("-- 一覧"), false),
        QStringLiteral("以下のSQLコメントからSQLを完成させてください。SQLには適宜コメントを含めてください。\r\n\r\n```\r\n-- 一覧\r\n```\r\n"));
    EXPECT_EQ(SqlAiGenerateMessage(QStringLiteral("-- 一覧"), true),
        QStringLiteral("以下のSQLコメントからSQLを完成させてください。SQLにはコメントは含めないでください。\r\n\r\n```\r\n-- 一覧\r\n```\r\n"));
    EXPECT_EQ(SqlAiModifyMessage(QStringLiteral("並べ替えて"), QStringLiteral("select 1")),
        QStringLiteral("並べ替えて\r\n\r\n```\r\nselect 1\r\n```\r\n"));
    // The break after the first sentence is a lone CR, unlike the CR LF around the fence, and the
    // comparison is exact.
    EXPECT_TRUE(SqlAiAddCommentMessage(QStringLiteral("select 1"))
                    .startsWith(QStringLiteral("以下のSQLにコメントを付加してください。\r(SQL全体")));
    EXPECT_TRUE(SqlAiAddCommentMessage(QStringLiteral("select 1")).endsWith(QStringLiteral("\r\n\r\n```\r\nselect 1\r\n```\r\n")));
    // Unlike the other messages, this one ends right at the closing fence with no line break after
    // it.
    EXPECT_EQ(SqlAiDescriptionMessage(QStringLiteral("select 1")),
        QStringLiteral("以下のSQLを解説してください。\r\n\r\n```\r\nselect 1\r\n```"));
}
