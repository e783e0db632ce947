/*
 * Checks how a script is cut into statements and how its log is written, without a database. A
 * recording subclass overrides RunSql, so the scanner's output lands in m_Sent as text plus line
 * number. Scan feeds a string through RunText, while other tests use RunScript on a byte stream to
 * cover decoding, blocks and counts. The last tests write and read a real log file and check the
 * escaping of table cells.
 */
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "transfer/ScriptRunner.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TSentSql
{
    QString sSql;
    // Counted from 1, at the first character that is not white space: "\n\n  select 1" reports 3.
    // A leading comment counts as the start, so "-- head\nselect 1" reports 1.
    int nLine = 0;
    bool operator==(const TSentSql &) const = default;
};

void PrintTo(const TSentSql &s, std::ostream *os)
{
    *os << s.nLine << ": \"" << s.sSql.toStdString() << "\"";
}

// Records what the scanner sends instead of running it.
class TRecordingRunner : public TScriptRunner
{
public:
    bool RunSql(const QString &sSql, TScriptLogWriter *, int nLine, bool) override
    {
        m_Sent.push_back({ sSql, nLine });
        // Any statement containing "fail" is reported as failed, which lets a script decide the
        // runner's counts.
        return !sSql.contains(QStringLiteral("fail"));
    }
    std::vector<TSentSql> m_Sent;
};

struct TScanCase
{
    const char *sName;
    const char *sScript;
    TMultiSqlSeparator Separator;
    TSqlQuoteRules Rules;
    std::vector<TSentSql> Expected;
};

std::vector<TSentSql> Scan(const QString &sScript, TMultiSqlSeparator Separator, TSqlQuoteRules Rules,
    qsizetype nBlockChars = TScriptRunner::kBlockChars)
{
    TRecordingRunner runner;
    runner.m_SqlSeparator = Separator;
    runner.m_QuoteRules = Rules;
    runner.m_nBlockChars = nBlockChars;
    runner.RunText(sScript, nullptr, false);
    return runner.m_Sent;
}

// As the cases show, the first flag turns on backslash escapes in strings and the second turns on
// dollar-quoted bodies. The plain rules have neither.
const TSqlQuoteRules kPlain;
const TSqlQuoteRules kMySql(true);
const TSqlQuoteRules kPostgres(false, true);

TEST(ScriptRunnerScan, CutsStatementsAsTheSeparatorAndQuoteRulesSay)
{
    // Text after a separator belongs to the next piece, so line breaks after a semicolon lead the
    // following statement. A slash or GO line is swallowed whole with its own break, while the
    // break before it stays with the statement. Pieces holding only comments or white space are
    // not sent, but their lines still count.
    const std::vector<TScanCase> cases = {
        { "semicolon in string, name and comments", "select ';' from \"a;b\" /* ; */ -- ;\nwhere 1=1;select 2",
            mssSemicolon, kPlain,
            { { "select ';' from \"a;b\" /* ; */ -- ;\nwhere 1=1", 1 }, { "select 2", 2 } } },
        { "line comment ends at the line break", "select 1 -- x\n;select 2", mssSemicolon, kPlain,
            { { "select 1 -- x\n", 1 }, { "select 2", 2 } } },
        { "last statement without separator", "\n\n  select 1;\nselect 2\n", mssSemicolon, kPlain,
            { { "\n\n  select 1", 3 }, { "\nselect 2\n", 4 } } },
        { "CR LF, CR and LF each count one line", "select 1;\r\n\r\nselect 2;\r\rselect 3;\n\nselect 4",
            mssSemicolon, kPlain,
            { { "select 1", 1 }, { "\r\n\r\nselect 2", 3 }, { "\r\rselect 3", 5 }, { "\n\nselect 4", 7 } } },
        { ";; gives the next statement its own line", "select 1;\n;\nselect 2;", mssSemicolon, kPlain,
            { { "select 1", 1 }, { "\nselect 2", 3 } } },
        { "comments-only piece skipped, leading comments sent", "-- head\nselect 1;\n/* only */;\n-- tail\n",
            mssSemicolon, kPlain, { { "-- head\nselect 1", 1 } } },
        { "backslash escape on MySQL", "select 'It\\'s;' as a;select 2", mssSemicolon, kMySql,
            { { "select 'It\\'s;' as a", 1 }, { "select 2", 1 } } },
        { "no backslash escape elsewhere", "select 'a\\';select 2", mssSemicolon, kPlain,
            { { "select 'a\\'", 1 }, { "select 2", 1 } } },
        { "doubled quote stays in the string", "select 'it''s;';", mssSemicolon, kPlain, { { "select 'it''s;'", 1 } } },
        { "dollar body on PostgreSQL",
            "create function f() returns int as $$ begin; return 1; end $$ language plpgsql;\nselect f();",
            mssSemicolon, kPostgres,
            { { "create function f() returns int as $$ begin; return 1; end $$ language plpgsql", 1 },
                { "\nselect f()", 2 } } },
        { "tagged dollar body", "do $x$ a; $$ b; $x$;select 1", mssSemicolon, kPostgres,
            { { "do $x$ a; $$ b; $x$", 1 }, { "select 1", 1 } } },
        { "no dollar quote after a word or before a digit", "select a$b$;select $1;", mssSemicolon, kPostgres,
            { { "select a$b$", 1 }, { "select $1", 1 } } },
        { "dollars are plain text without the rule", "select $$;$$", mssSemicolon, kPlain,
            { { "select $$", 1 }, { "$$", 1 } } },
        { "slash line keeps the PL/SQL semicolons", "begin\n  x := 1;\nend;\n  /  \nselect 1 from dual\n/\n",
            mssSlash, kPlain, { { "begin\n  x := 1;\nend;\n", 1 }, { "select 1 from dual\n", 5 } } },
        { "slash inside a comment is no separator", "select 1 /*\n/\n*/\n/\nselect 2", mssSlash, kPlain,
            { { "select 1 /*\n/\n*/\n", 1 }, { "select 2", 5 } } },
        { "lower-case go on its own line", "select 1\ngo\nselect 2\r\nGo\r\n", mssGO, kPlain,
            { { "select 1\n", 1 }, { "select 2\r\n", 3 } } },
        { "semicolon is plain with GO", "select 1; select 2\nGO", mssGO, kPlain, { { "select 1; select 2\n", 1 } } },
        { "empty pieces between separator lines", "GO\nGO\n\nselect 1\nGO", mssGO, kPlain, { { "\nselect 1\n", 4 } } },
        { "unclosed quote makes the rest one statement", "select 'a;\nselect 2;", mssSemicolon, kPlain,
            { { "select 'a;\nselect 2;", 1 } } },
        { "unclosed block comment with code is still sent", "select 1 /* ;", mssSemicolon, kPlain,
            { { "select 1 /* ;", 1 } } },
    };
    for (const TScanCase &c : cases) {
        SCOPED_TRACE(c.sName);
        const QString sScript = QString::fromUtf8(c.sScript);
        const std::vector<TSentSql> whole = Scan(sScript, c.Separator, c.Rules);
        EXPECT_EQ(whole, c.Expected);
        // Tiny blocks cut exactly as one block does.
        EXPECT_EQ(Scan(sScript, c.Separator, c.Rules, 3), whole);
    }
}

TEST(ScriptRunnerScan, CountsOutcomesAndReadsTheStreamInBlocks)
{
    QString sScript;
    // Each line is 39 or 40 characters long against blocks of 64, so statements run across block
    // edges, and the Japanese text takes several bytes per character.
    for (int i = 0; i < 40; ++i)
        sScript += QStringLiteral("insert into t values (%1, '日本語;テキスト');\r\n").arg(i);
    sScript += QStringLiteral("select fail;\r\n");
    QByteArray bytes = TEncoding::UTF8()->GetPreamble() + TEncoding::UTF8()->GetBytes(sScript);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

    TRecordingRunner runner;
    runner.m_Encoding = TEncoding::UTF8();
    runner.m_nBlockChars = 64;
    EXPECT_FALSE(runner.RunScript(buffer, nullptr, false));
    EXPECT_EQ(runner.m_nSuccessCount, 40);
    EXPECT_EQ(runner.m_nFailureCount, 1);
    ASSERT_EQ(runner.m_Sent.size(), 41u);
    // The byte-order mark is no part of the first statement.
    EXPECT_EQ(runner.m_Sent.front().sSql, QStringLiteral("insert into t values (0, '日本語;テキスト')"));
    // The break after the fortieth semicolon leads this piece, yet the line is that of the word
    // "select": 40 inserts come before it, so 41.
    EXPECT_EQ(runner.m_Sent.back(), (TSentSql { QStringLiteral("\r\nselect fail"), 41 }));
}

TEST(ScriptRunnerScan, UndecodableBytesStopAtTheirBlockAfterEarlierStatementsRan)
{
    QByteArray bytes;
    // Ten lines of ten bytes put the first bad byte at offset 108, well past the first block of 16
    // characters, so there are statements to run before decoding fails.
    for (int i = 0; i < 10; ++i)
        bytes += "select 1;\n";
    bytes += "select '\xff\xfe';\nselect 2;\n";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TRecordingRunner runner;
    runner.m_Encoding = TUTF8NEncoding::GetEncoding();
    runner.m_nBlockChars = 16;
    EXPECT_THROW(runner.RunScript(buffer, nullptr, false), EEncodingError);
    // Blocks before the bad one ran; nothing of or after it did.
    EXPECT_GE(runner.m_Sent.size(), 8u);
    // From the second piece on, the text starts with the line break left behind by the previous
    // semicolon, hence the trimming.
    for (const TSentSql &sent : runner.m_Sent)
        EXPECT_EQ(sent.sSql.trimmed(), QStringLiteral("select 1"));
}

TEST(ScriptRunnerScan, CancelStopsBeforeTheNextStatement)
{
    struct TCancelling : TRecordingRunner
    {
        bool RunSql(const QString &sSql, TScriptLogWriter *Log, int nLine, bool b) override
        {
            // Cancels while the first statement is being handled. That statement is still
            // recorded, and the runner notices the request before it sends the second one.
            Cancel();
            return TRecordingRunner::RunSql(sSql, Log, nLine, b);
        }
    } cancelling;
    EXPECT_THROW(cancelling.RunText(QStringLiteral("select 1;select 2;"), nullptr, false), EVelqAbort);
    EXPECT_EQ(cancelling.m_Sent.size(), 1u);
}

TEST(ScriptRunnerScan, MissingScriptOrUnwritableLogRunsNothing)
{
    QTemporaryDir dir;
    TRecordingRunner runner;
    EXPECT_THROW(runner.RunScript(dir.filePath(QStringLiteral("none.sql")), nullptr, false), EFileError);
    // The log's folder does not exist, so opening has to throw instead of returning a writer that
    // loses its lines.
    EXPECT_THROW(TScriptLogWriter::Open(dir.filePath(QStringLiteral("no/such/dir.log")), nullptr), EFileError);
    EXPECT_TRUE(runner.m_Sent.empty());
}

TEST(ScriptRunnerLog, NewLogStartsWithThePreambleAnAppendedOneNever)
{
    QTemporaryDir dir;
    const QString sLog = dir.filePath(QStringLiteral("run.log"));
    // The writer goes out of scope at the end of each pass, so the second pass reopens a finished
    // file and adds to it.
    for (int i = 0; i < 2; ++i) {
        const auto log = TScriptLogWriter::Open(sLog, TEncoding::UTF8());
        log->WriteLine(QStringLiteral("行%1").arg(i));
    }
    QFile file(sLog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The three leading bytes are the UTF-8 byte-order mark, expected once although the log was
    // opened twice. Lines end in CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF行0\r\n行1\r\n"));
}

TEST(ScriptRunnerLog, MarkdownCellsEscapeBarsAndLineBreaks)
{
    // CR LF counts as one break and gives a single <br>. An unescaped bar would end the table cell
    // early.
    EXPECT_EQ(TScriptRunner::MarkdownCell(QStringLiteral("a|b\r\nc\rd\ne")), QStringLiteral("a\\|b<br>c<br>d<br>e"));
    EXPECT_EQ(TScriptRunner::MarkdownCell(QString()), QString());
}

} // namespace
