/*
 * Checks the text that the HTML and Markdown table specification writers produce, from single
 * cells up to whole folders of pages. The first tests call the static helpers directly and compare
 * short strings. The next group runs full outputs over the fake connection of
 * TableSpecificationFakeTest, whose m_VendorOp counts the queries and can be told to fail. The
 * last group takes entities from a TERDocument built in memory instead of a connection. The full
 * runs write into temporary folders, and the tests then compare the file lists and look for
 * fragments in the files read back.
 */
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/FKList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/TriggerList.h"
#include "er/model/ERTestSupport.h"
#include "er/model/ERView.h"
#include "sql/WidthSupport.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "tablespec/TableSpecificationFake.h"
#include "tablespec/TableSpecificationHtml.h"
#include "tablespec/TableSpecificationMarkdown.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using velqtest::TableSpecificationFakeTest;

// Reads the raw bytes without the Text flag, so CRLF line ends stay visible to the comparisons. A
// file that cannot be opened gives "(missing)", which a failed comparison shows as something other
// than an empty file.
QByteArray ReadAll(const QString &sFileName)
{
    QFile file(sFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// OutputCSS takes only a file name, so its result is compared byte for byte with the reference
// copy in the test data. A change to the style sheet has to be made in that copy too.
TEST(TableSpecificationTextTest, StyleSheetIsTheFixedText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sFile = dir.filePath(QStringLiteral("velq.css"));
    TTableSpecificationHtml::OutputCSS(sFile);
    EXPECT_EQ(ReadAll(sFile), ReadAll(velqtest::TestDataPath(QStringLiteral("tablespec/data/velq.css"))));
}

TEST(TableSpecificationTextTest, MarkdownCellsAndNames)
{
    const TWidthSupport width(true);
    // The pair CR LF gives one <br>, not two, while the next check shows that a lone CR or a lone
    // LF also gives one. The backslash is doubled because it is itself the escape sign in
    // Markdown.
    EXPECT_EQ(TTableSpecificationMarkdown::MD_Sanitize(QStringLiteral("a|b\r\nc<d>&e\\")),
        QStringLiteral("a\\|b<br>c\\<d\\>\\&e\\\\"));
    EXPECT_EQ(TTableSpecificationMarkdown::MD_Sanitize(QStringLiteral("x\ry\nz")), QStringLiteral("x<br>y<br>z"));
    // With alignment on, a separator is two characters wider than the column, which covers the
    // blanks around a cell's text: width 3 gives four dashes and a colon, width 30 gives a colon
    // and 31 dashes. With alignment off the width has no effect here and three dashes are written.
    EXPECT_EQ(TTableSpecificationMarkdown::FixedSepR(3, true), QStringLiteral("----:"));
    EXPECT_EQ(TTableSpecificationMarkdown::FixedSepL(30, true), u':' + QString(31, u'-'));
    EXPECT_EQ(TTableSpecificationMarkdown::FixedSepR(3, false), QStringLiteral("---:"));
    EXPECT_EQ(TTableSpecificationMarkdown::FixedSepL(30, false), QStringLiteral(":---"));
    // Padding counts display columns, not characters. The kanji takes two columns under this
    // TWidthSupport, so two blanks bring it to width 4.
    EXPECT_EQ(TTableSpecificationMarkdown::FixedStrL(QStringLiteral("表"), 4, true, width), QStringLiteral("表  "));
    EXPECT_EQ(TTableSpecificationMarkdown::FixedStrR(QStringLiteral("7"), 3, true, width), QStringLiteral("  7"));
    // Text longer than the width is kept whole: six characters in a width of 4 come back uncut, so
    // the table loses its alignment there but no data.
    EXPECT_EQ(
        TTableSpecificationMarkdown::FixedStrL(QStringLiteral("abcdef"), 4, true, width), QStringLiteral("abcdef"));
    EXPECT_EQ(TTableSpecificationMarkdown::FixedStrL(QStringLiteral("a"), 4, false, width), QStringLiteral("a"));

    // Double quotes, square brackets and backquotes are dropped wherever they stand, while the dot
    // between schema and name stays.
    EXPECT_EQ(StripNameQuotes(QStringLiteral("\"s\".[t]`u`")), QStringLiteral("s.tu"));
    // Nine characters are replaced one for one, so nine underscores stand between "a" and "b".
    // Different names can therefore end up as the same page name.
    EXPECT_EQ(ReplacePageNameChars(QStringLiteral("a\\/:*?\"<>|b.html")), QStringLiteral("a_________b.html"));
    // In a link "#" would begin a fragment and "%" an escape, so both are percent-encoded. The
    // file on disk keeps its plain name; only the href differs.
    EXPECT_EQ(TTableSpecificationHtml::PageHref(QStringLiteral("a#1%.html")), QStringLiteral("a%231%25.html"));

    // The key list is "id,code". The columns "i" and "cod" are mere beginnings of names in that
    // list and must get no "(PK)", which shows that whole names are compared and not substrings.
    struct TKey
    {
        bool bNotNull;
        const char *pColumn;
        const char *pText;
    } keys[] = { { true, "id", "Yes (PK)" }, { false, "code", "(PK)" }, { true, "name", "Yes" }, { false, "i", "" },
        { false, "cod", "" } };
    for (const TKey &k : keys)
        EXPECT_EQ(NotNullText(k.bNotNull, QLatin1String(k.pColumn), QStringLiteral("id,code")), QLatin1String(k.pText))
            << k.pColumn;

    TTriggerInfo trigger;
    trigger.UseInsert = trigger.UseUpdate = true;
    // The column names belong to the update event only, so they appear in brackets behind "Update"
    // and not behind "Insert".
    trigger.ColumnNames = QStringLiteral("A,B");
    EXPECT_EQ(TriggerEventText(trigger), QStringLiteral("Insert,Update(A,B)"));
    TTriggerList triggers;
    // Adds two triggers on the same table s.t that differ only in their own schema, "s" and "x".
    // The page is made for schema "s", so the first is shown as "tr" and the second as "x.tr".
    for (const char *pSchema : { "s", "x" })
        triggers.AddTrigger(QLatin1String(pSchema) + QStringLiteral(".tr"), QLatin1String(pSchema),
            QStringLiteral("tr"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("TABLE"), QString(), false,
            false, true, ttAfterRow, true, true, QString(), false);
    const QString sTriggers = TTableSpecificationHtml::TriggerInfoTag(triggers, QStringLiteral("s"));
    // The blank in "After row" is expected as &#32;, the form in which the HTML writer puts out
    // spaces in cell text.
    EXPECT_TRUE(sTriggers.contains(
        QStringLiteral("\t\t\t<td>tr</td>\r\n\t\t\t<td>Delete</td>\r\n\t\t\t<td>After&#32;row</td>")))
        << sTriggers.toStdString();
    EXPECT_TRUE(sTriggers.contains(QStringLiteral("\t\t\t<td>x.tr</td>\r\n")))
        << "another schema's trigger by full name";
}

// The heading of a Markdown page escapes its names as the cells do: markup
// in a comment shows as text.
TEST(TableSpecificationTextTest, MarkdownHeadingEscapesItsNames)
{
    TTableSpecificationTable table;
    table.sTable = QStringLiteral("t<b>");
    table.sLName = QStringLiteral("<script>alert(1)</script>");
    // The column list and both dictionaries are created but left empty, so the page needs only the
    // two names that the heading is made of.
    table.Columns = std::make_unique<TColumnList>();
    table.ColumnLNames = std::make_unique<TCommentDictionary>();
    table.ColumnComments = std::make_unique<TCommentDictionary>();
    const QString sPage = TTableSpecificationMarkdown::BodyTag(table, QString(), QString(), QString(), QString(),
        QString(), QString(), nullptr, false, TWidthSupport(true), false);
    // The logical name comes first and the physical name follows in brackets. Only the angle
    // brackets get a backslash here; the slash and the round brackets stay as they are.
    EXPECT_TRUE(sPage.startsWith(QStringLiteral("# \\<script\\>alert(1)\\</script\\> (t\\<b\\>)\r\n")))
        << sPage.left(80).toStdString();
    EXPECT_FALSE(sPage.contains(QStringLiteral("<script>")));
}

// Links of the key sections go only to pages of this run, by the page name
// the run gave; an empty list still shows the heading row.
TEST(TableSpecificationTextTest, ForeignKeyLinks)
{
    // AddFkInfo takes the key's name, then schema, table and column of the referenced side, then
    // the same three of the referencing side, then the rules. So s.child refers to s.t1 by fk_out,
    // and s.t1 refers to x.elsewhere by fk_in.
    TFKList keys;
    keys.AddFkInfo(QStringLiteral("fk_out"), QStringLiteral("s"), QStringLiteral("t1"), QStringLiteral("id"),
        QStringLiteral("s"), QStringLiteral("child"), QStringLiteral("pid"), QStringLiteral("CASCADE"), QString());
    // The referencing table is spelled "S" and "T1" on purpose. The key must still be found for
    // "s" and "t1" below, so the search ignores case.
    keys.AddFkInfo(QStringLiteral("fk_in"), QStringLiteral("x"), QStringLiteral("elsewhere"), QStringLiteral("id"),
        QStringLiteral("S"), QStringLiteral("T1"), QStringLiteral("eid"), QString(), QString());
    // Only s.t1 has a page in this run. The tables "child" and "x.elsewhere" are absent from the
    // map, so their names must appear as plain cells without a link.
    const TTableSpecificationPages pages { { QStringLiteral("s.t1"), QStringLiteral("a#b.html") } };
    // FkInfoTag lists the keys in which the given table is the referencing side, so fk_out, which
    // points at s.t1, must not show up here.
    const QString sOwn
        = TTableSpecificationHtml::FkInfoTag(QStringLiteral("s"), QStringLiteral("t1"), keys, pages, false, true);
    EXPECT_TRUE(sOwn.contains(QStringLiteral("\t\t\t<td>x.elsewhere</td>\r\n"))) << sOwn.toStdString();
    EXPECT_FALSE(sOwn.contains(QStringLiteral("fk_out")));
    // FkPkInfoTag looks from the other end and lists the tables that refer to the given one. For
    // s.t1 that is "child", shown without its schema because both are in "s".
    const QString sReferenced
        = TTableSpecificationHtml::FkPkInfoTag(QStringLiteral("s"), QStringLiteral("t1"), keys, pages, false, false);
    EXPECT_TRUE(sReferenced.contains(QStringLiteral("\t\t\t<td>child</td>\r\n"))) << sReferenced.toStdString();
    const QString sSelf
        = TTableSpecificationHtml::FkInfoTag(QStringLiteral("s"), QStringLiteral("child"), keys, pages, true, false);
    EXPECT_TRUE(sSelf.contains(QStringLiteral("<caption>リレーションシップ情報</caption>")));
    // The link uses the page name from the map, "a#b.html", with the "#" encoded as %23. The text
    // of the link is still the table's name.
    EXPECT_TRUE(sSelf.contains(QStringLiteral("\t\t\t<td><a href=\"a%23b.html\">t1</a></td>\r\n")))
        << sSelf.toStdString();
    const QString sEmpty
        = TTableSpecificationHtml::FkInfoTag(QStringLiteral("s"), QStringLiteral("none"), keys, pages, false, true);
    EXPECT_TRUE(sEmpty.endsWith(QStringLiteral("\t\t\t<th>ON UPDATE</th>\r\n\t\t</tr>\r\n\t</table>\r\n")))
        << sEmpty.toStdString();
}

// Adds fixed output options to the fake connection and tables of the base class, so that the tests
// below differ only in what they change themselves.
class TableSpecificationTextFakeTest : public TableSpecificationFakeTest
{
protected:
    TTableSpecificationDocumentOptions Options() const
    {
        TTableSpecificationDocumentOptions options;
        options.bOutputProperties = true;
        options.cmCommentMode = cmLName;
        // The clock is replaced by a fixed moment, 4 March 2026 at 10:00, so the pages do not
        // depend on when the test runs.
        options.Now = [] {
            return QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        };
        return options;
    }
};

// Three tables of one schema: one column query and one pair of table
// dictionaries serve them all, in both forms.
TEST_F(TableSpecificationTextFakeTest, OneSchemaIsReadOnce)
{
    const QString sSite = m_Dir.filePath(QStringLiteral("site"));
    // Collects each progress call as a pair of position and maximum. Three tables give four calls:
    // one with 0 before the first table and one after each table, ending at 3 of 3.
    std::vector<std::pair<int, int>> progress;
    TTableSpecificationHtml::OutputHtml(sSite, m_Tables, m_Fake.Connection(), Options(),
        [&](int nPosition, int nMax) { progress.emplace_back(nPosition, nMax); });
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 0, 3 }, { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    EXPECT_EQ(m_VendorOp.nSchemaColumnQueries, 1);
    EXPECT_EQ(m_VendorOp.nTableDictionaries, 1);
    // QDir sorts by name unless told otherwise, so the expected list is in name order and not in
    // the order of writing. The schema "s" is not part of these page names.
    EXPECT_EQ(QDir(sSite + QStringLiteral("/tables")).entryList(QDir::Files),
        (QStringList { QStringLiteral("mv.html"), QStringLiteral("t1.html"), QStringLiteral("t2.html"),
            QStringLiteral("velq.css") }));
    const QString sIndex = QString::fromUtf8(ReadAll(sSite + QStringLiteral("/index.html")));
    EXPECT_TRUE(sIndex.contains(QStringLiteral("<div class=\"menu-tableinfo-lname\">表一</div>")));
    EXPECT_TRUE(sIndex.contains(QStringLiteral("<div class=\"menu-tableinfo-type\">MView</div>")));
    EXPECT_TRUE(sIndex.contains(QStringLiteral("src=\"tables/t1.html\"")));
    const QString sView = QString::fromUtf8(ReadAll(sSite + QStringLiteral("/tables/mv.html")));
    EXPECT_TRUE(sView.contains(QStringLiteral("<caption>ソース</caption>")));
    // The source was asked for once, for the materialized view. The list has a single entry, so
    // the two tables caused no such call.
    EXPECT_EQ(m_VendorOp.sourceCalls, QStringList { QStringLiteral("MATERIALIZED VIEW:s.mv") });

    // This path ends in a slash while the HTML path above has none; the writers have to cope with
    // both forms.
    const QString sMd = m_Dir.filePath(QStringLiteral("md/"));
    ASSERT_TRUE(QDir().mkpath(sMd));
    TTableSpecificationMarkdown::OutputMarkdown(sMd, m_Tables, m_Fake.Connection(), Options());
    // The connection keeps what it read for the schema.
    EXPECT_EQ(m_VendorOp.nSchemaColumnQueries, 1);
    // The counters are never reset between the two runs. Still 1 after the Markdown run means that
    // this run sent no query of its own, which holds only because it uses the same connection.
    EXPECT_EQ(m_VendorOp.nTableDictionaries, 1);
    // Unlike the HTML pages above, the Markdown files carry the schema in their names, under the
    // same options.
    EXPECT_EQ(QDir(sMd).entryList(QDir::Files),
        (QStringList { QStringLiteral("s.mv.md"), QStringLiteral("s.t1.md"), QStringLiteral("s.t2.md") }));
    const QByteArray t1 = ReadAll(sMd + QStringLiteral("s.t1.md"));
    EXPECT_TRUE(t1.startsWith(QStringLiteral("# 表一 (t1)\r\n\r\n## テーブル情報\r\n").toUtf8()))
        << t1.left(80).constData();
    // Without column alignment the separators have the fixed short form: the number column is set
    // to the right and the six others to the left.
    EXPECT_TRUE(t1.contains("|---:|:---|:---|:---|:---|:---|:---|\r\n| 1 | "));
    EXPECT_TRUE(t1.endsWith("|\r\n\r\n\r\n"));
}

// Without schemas a page name taken by another schema's table keeps the
// schema of the later one; names get "_" for characters files cannot hold.
TEST_F(TableSpecificationTextFakeTest, PageNamesWithoutSchema)
{
    // Each entry is listed under its full name and also holds schema and table apart. The name is
    // split at the first dot, so "s.a:b" gives the schema "s" and the table "a:b".
    TNamedList tables;
    for (const char *pFull : { "s.t1", "s2.t1", "s.a:b" }) {
        auto info = std::make_shared<TTableInfo>();
        const QString sFull = QLatin1String(pFull);
        info->SchemaName = sFull.section(u'.', 0, 0);
        info->TableName = sFull.section(u'.', 1);
        tables.AddObject(sFull, info);
    }
    const QString sSite = m_Dir.filePath(QStringLiteral("site/"));
    TTableSpecificationHtml::OutputHtml(sSite, tables, m_Fake.Connection(), Options());
    // The first t1 takes "t1.html". The t1 of s2 finds that name taken and becomes "s2.t1.html",
    // so no page overwrites another. The colon in "a:b" turns into "_" in the file name alone; the
    // menu checked below still shows "a:b".
    EXPECT_EQ(QDir(sSite + QStringLiteral("tables")).entryList(QDir::Files),
        (QStringList { QStringLiteral("a_b.html"), QStringLiteral("s2.t1.html"), QStringLiteral("t1.html"),
            QStringLiteral("velq.css") }));
    const QString sIndex = QString::fromUtf8(ReadAll(sSite + QStringLiteral("index.html")));
    for (const char *pLink : { "href=\"tables/t1.html\"", "href=\"tables/s2.t1.html\"", "href=\"tables/a_b.html\"",
             "<div class=\"menu-tableinfo-pname\">a:b</div>" })
        EXPECT_TRUE(sIndex.contains(QLatin1String(pLink))) << pLink;
    // Both tables stand in the menu as plain "t1". Their links are what tells them apart, so the
    // count must be 2.
    EXPECT_EQ(sIndex.count(QLatin1String("<div class=\"menu-tableinfo-pname\">t1</div>")), 2);
    const QString sPage = QString::fromUtf8(ReadAll(sSite + QStringLiteral("tables/s2.t1.html")));
    EXPECT_TRUE(sPage.contains(QStringLiteral("\t\t\t<td>t1</td>\r\n"))) << "no schema in the title box";
    EXPECT_FALSE(sPage.contains(QStringLiteral("<caption>ソース</caption>")));
}

// A run that does not finish keeps the pages written before and writes no
// index; a busy connection and a folder that cannot be made are errors.
TEST_F(TableSpecificationTextFakeTest, UnfinishedRunsWriteNoIndex)
{
    {
        const QString sSite = m_Dir.filePath(QStringLiteral("cancelled"));
        // The callback raises the flag when position 1 is reported, that is, after the first page.
        // The run sees it before the second table and throws EVelqAbort.
        std::atomic<bool> cancel { false };
        EXPECT_THROW(TTableSpecificationHtml::OutputHtml(
                         sSite, m_Tables, m_Fake.Connection(), Options(),
                         [&](int nPosition, int) { cancel = nPosition == 1; }, &cancel),
            EVelqAbort);
        // Only the first page is there. The style sheet is absent as well, so it is written after
        // the pages and not before them.
        EXPECT_EQ(
            QDir(sSite + QStringLiteral("/tables")).entryList(QDir::Files), QStringList { QStringLiteral("t1.html") });
        EXPECT_FALSE(QFile::exists(sSite + QStringLiteral("/index.html")));
    }
    {
        m_VendorOp.bBusyIndexes = true;
        TTableSpecificationDocumentOptions options = Options();
        // Options() leaves the index section off. It is switched on here so that the run reads the
        // indexes, the place where the fake reports a busy connection.
        options.bOutputIndexInfo = true;
        try {
            TTableSpecificationMarkdown::OutputMarkdown(m_Dir.path(), m_Tables, m_Fake.Connection(), options);
            // Reached only when no exception was thrown. Without this line a run that wrongly
            // succeeds would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EVelqError &e) {
            EXPECT_EQ(ExceptionMessage(e), QStringLiteral("現在非同期でSQLを実行中です。しばらくお待ち下さい。"));
        }
        // The fake is shared by the whole test, so the busy state is taken back before the next
        // block.
        m_VendorOp.bBusyIndexes = false;
    }
    {
        const QString sBlocked = m_Dir.filePath(QStringLiteral("blocked"));
        // An ordinary file takes the name "tables", so the folder of that name cannot be created.
        // The QFile only stores the path at this point; the parent folder has to exist before
        // open() can create the file.
        QFile file(sBlocked + QStringLiteral("/tables"));
        ASSERT_TRUE(QDir().mkpath(sBlocked));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        try {
            TTableSpecificationHtml::OutputHtml(sBlocked, m_Tables, m_Fake.Connection(), Options());
            ADD_FAILURE() << "no error";
        } catch (const EFileError &e) {
            EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("blocked/tables")))
                << ExceptionMessage(e).toStdString();
        }
        EXPECT_FALSE(QFile::exists(sBlocked + QStringLiteral("/index.html")));
    }
}

} // namespace

namespace {

// The entity form: a file per chosen entity named by its physical name, the
// view's query between backquote lines, the tag row also with an empty
// caption, names matching no entity skipped and the domain list last.
class TableSpecificationEntityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TEREntity *emp = ERTest::AddEntity(doc, "EMP", { { "ID", 0 }, { "NAME" } });
        emp->SetLName(QStringLiteral("社員"));
        // The tag is set while the caption for it in the options stays empty. HTML and Markdown
        // treat that case differently, and both tests below rely on it.
        emp->Tag = QStringLiteral("core");
        // Holds markup, an ampersand, a blank and a line break at once, so one cell shows how each
        // of them is written.
        emp->Comment = QStringLiteral("a<b &\nc");
        ERTest::AddEntity(doc, "a:b", { { "X" } });
        auto *view = doc.Add(std::make_unique<TERView>(&doc, QStringLiteral("V"), QString()));
        view->Query = QStringLiteral("select ID\r\nfrom EMP\r\nwhere 1 = 1");
        // The comment contains a pipe, which would end a cell in a Markdown table but means
        // nothing in HTML. The two tests expect it escaped in the one and unchanged in the other.
        doc.AddDomain(std::make_unique<TERDomain>(
            TERDomain { QStringLiteral("MONEY"), QString(), QStringLiteral("@DECIMAL(12,2)"), QStringLiteral("a|b") }));
        // EMP is the referenced side and "a:b" the referencing one, so EMP's page has to show the
        // key in its section for the PK side.
        ERTest::AddRelation(doc, "EMP", "a:b", "ID", "X")->PName = QStringLiteral("FK1");
        options.sSystemName = QStringLiteral("販売");
        options.bOutputIndexInfo = options.bOutputFk = true;
        options.Now = [] {
            return QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        };
    }

    // The lower-case "emp" must find EMP, and the files take the spelling of the model, not of
    // this list. "none" has no entity and must leave no file.
    const QStringList names { QStringLiteral("emp"), QStringLiteral("a:b"), QStringLiteral("V"),
        QStringLiteral("none") };
    TERDocument doc;
    TEntitySpecificationOptions options;
    QTemporaryDir dir;
};

// The site of entities: pages under "entities/", the domain list first in
// the menu and in the frame unless types are decoded, "a:b" as "a_b.html"
// in file, menu and relationship links, the tag row only with a caption.
TEST_F(TableSpecificationEntityTest, SiteOfEntities)
{
    TTableSpecificationHtml::OutputHtml(dir.path(), names, doc, options);
    // QDir's default order ignores case, which is why "EMP.html" stands between "domain_list.html"
    // and "V.html".
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("entities"))).entryList(QDir::Files),
        (QStringList { QStringLiteral("a_b.html"), QStringLiteral("domain_list.html"), QStringLiteral("EMP.html"),
            QStringLiteral("V.html"), QStringLiteral("velq.css") }));
    const QString sIndex = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("index.html"))));
    EXPECT_TRUE(sIndex.contains(
        QStringLiteral("<h1>エンティティ定義書</h1>\r\n\t\t\t\t<a class=\"undecoration-link\" "
                       "href=\"entities/domain_list.html\" target=\"main\"><div class=\"menu-domaininfo\">")));
    EXPECT_TRUE(sIndex.contains(QStringLiteral("href=\"entities/a_b.html\"")));
    EXPECT_TRUE(sIndex.contains(QStringLiteral("src=\"entities/domain_list.html\"")));
    const QString sEmp = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("entities/EMP.html"))));
    EXPECT_TRUE(sEmp.contains(QStringLiteral("<caption>エンティティ情報</caption>")));
    EXPECT_TRUE(sEmp.contains(QStringLiteral("<br>a&lt;b&#32;&amp;<br>c</td>"))) << sEmp.toStdString();
    EXPECT_TRUE(sEmp.contains(QStringLiteral("<td><a href=\"a_b.html\">a:b</a></td>")));
    EXPECT_FALSE(sEmp.contains(QStringLiteral("core"))) << "no tag row without a caption";
    const QString sDomains = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("entities/domain_list.html"))));
    EXPECT_TRUE(sDomains.contains(QStringLiteral("\t\t\t\t<td>a|b</td>\r\n")));

    // The second run gets a folder of its own. In the first one domain_list.html already exists,
    // and the check that it is not written would fail.
    QTemporaryDir decoded;
    options.bDomainDecode = true;
    options.rtRDBMSType = rtPostgreSQL;
    options.sTagCaption = QStringLiteral("タグ");
    TTableSpecificationHtml::OutputHtml(decoded.path(), names, doc, options);
    EXPECT_FALSE(QFile::exists(decoded.filePath(QStringLiteral("entities/domain_list.html"))));
    const QString sDecodedIndex = QString::fromUtf8(ReadAll(decoded.filePath(QStringLiteral("index.html"))));
    EXPECT_FALSE(sDecodedIndex.contains(QStringLiteral("menu-domaininfo")));
    // With no domain list to open, the frame starts with the first entity of the list.
    EXPECT_TRUE(sDecodedIndex.contains(QStringLiteral("src=\"entities/EMP.html\"")));
    EXPECT_TRUE(QString::fromUtf8(ReadAll(decoded.filePath(QStringLiteral("entities/EMP.html"))))
                    .contains(QStringLiteral("\t\t\t<th>タグ</th>\r\n\t\t\t<td colspan=\"3\">core</td>\r\n")));

    // An undefined domain ends the run with the decoder's message, no index.
    doc.SearchEntity(QStringLiteral("EMP"))->GetAttribute(0)->DataType = QStringLiteral("*NOPE");
    // The options still have decoding on from the run before, and the failure depends on that. The
    // leading "*" marks a reference to a domain; the message gives the name without it.
    QTemporaryDir undecodable;
    try {
        TTableSpecificationHtml::OutputHtml(undecodable.path(), names, doc, options);
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("[NOPE]"))) << ExceptionMessage(e).toStdString();
    }
    EXPECT_FALSE(QFile::exists(undecodable.filePath(QStringLiteral("index.html"))));
}

// The Markdown form writes straight into the given folder, without the "entities" subfolder of the
// site, and gives the domain list a leading underscore.
TEST_F(TableSpecificationEntityTest, MarkdownFilesOfEntities)
{
    TTableSpecificationMarkdown::OutputMarkdown(dir.path(), names, doc, options);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
        (QStringList { QStringLiteral("_domain_list.md"), QStringLiteral("a_b.md"), QStringLiteral("EMP.md"),
            QStringLiteral("V.md") }));
    const QString sEmp = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("EMP.md"))));
    EXPECT_TRUE(sEmp.startsWith(QStringLiteral("# 社員 (EMP)\r\n"))) << sEmp.toStdString();
    EXPECT_TRUE(sEmp.contains(QStringLiteral("| 物理エンティティ名 | EMP |\r\n")));
    EXPECT_TRUE(sEmp.contains(QStringLiteral("\r\n|  | core |\r\n\r\n"))) << "the tag row under an empty caption";
    EXPECT_TRUE(sEmp.contains(QStringLiteral("## リレーションシップ情報(PK側)\r\n")));
    // An entity without a logical name has a heading of its physical name alone, with no brackets.
    // The colon stays in the heading although the file is called "a_b.md".
    EXPECT_TRUE(
        QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("a_b.md")))).startsWith(QStringLiteral("# a:b\r\n")));
    // The query goes between the backquote lines as it is, with its line breaks kept and no <br>
    // or escapes put in.
    EXPECT_TRUE(QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("V.md"))))
                    .contains(QStringLiteral("## ソース\r\n```\r\nselect ID\r\nfrom EMP\r\nwhere 1 = 1\r\n```\r\n")));
    // The whole file is compared, so the number of columns, the CRLF line ends and the single line
    // end at the close are fixed too. "@DECIMAL(12,2)" is written undecoded.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("_domain_list.md"))),
        QStringLiteral("# ドメイン一覧\r\n\r\n| No. | ドメイン名 | データ型 | コメント |\r\n|---:|:---|:---|:---|\r\n"
                       "| 1 | MONEY | @DECIMAL(12,2) | a\\|b |\r\n")
            .toUtf8());
}

} // namespace
