/*
 * Compares the HTML and Markdown table specifications of a live PostgreSQL fixture with golden
 * files, and checks that reading details for a whole schema answers the same as reading table by
 * table. Server name, constraint numbers, locale and clock would make the output vary, so the
 * first two are handled with placeholders and the last two are fixed by the test class. Written
 * files pass through Written and golden files through Golden before their bytes are compared. The
 * schema test turns constraints, triggers and properties into text lines and compares those lists.
 */
#include "db/connection/ConstraintList.h"
#include "db/connection/TriggerList.h"
#include "sql/WidthSupport.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "tablespec/TableSpecificationHtml.h"
#include "tablespec/TableSpecificationMarkdown.h"
#include "tablespec/TableSpecificationServer.h"
#include "transfer/DataSetHtml.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

using velqtest::TableSpecificationServerTest;

// A file that cannot be opened gives the text "(missing)", which a failed comparison then prints
// in place of an empty array.
QByteArray ReadAll(const QString &sFileName)
{
    QFile file(sFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The written file with the table number in the server's names of NOT NULL
// constraints replaced by "@OID@".
QByteArray Written(const QString &sFileName)
{
    // Only the middle number is replaced: "2200_16385_1_not_null" becomes "2200_@OID@_1_not_null".
    // The numbers around it are kept and still compared.
    static const QRegularExpression oid(QStringLiteral("\\b(\\d+)_\\d+_(\\d+_not_null)"));
    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray bytes = ReadAll(sFileName);
    // The byte order mark is set aside while the text is changed and put back afterwards, so a
    // file that gains or loses it still differs from the golden one.
    const bool bBom = bytes.startsWith(bom);
    const QString sText
        = QString::fromUtf8(bBom ? bytes.mid(bom.size()) : bytes).replace(oid, QStringLiteral("\\1_@OID@_\\2"));
    return (bBom ? bom : QByteArray()) + sText.toUtf8();
}

// The golden file with "@RDBMS@" replaced by the server's name and version
// as the file writes it.
QByteArray Golden(const QString &sName, const QString &sRdbms)
{
    // The caller passes the name already escaped for the format at hand, since it is inserted here
    // as it is.
    return ReadAll(velqtest::TestDataPath(QStringLiteral("tablespec/data/") + sName))
        .replace("@RDBMS@", sRdbms.toUtf8());
}

class TableSpecificationTextServerTest : public TableSpecificationServerTest
{
protected:
    void SetUp() override
    {
        TableSpecificationServerTest::SetUp();
        // QLocale() is the current default. It is kept so that TearDown can put it back, as the
        // default locale is shared by the whole process and would otherwise reach later tests.
        m_Locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_Locale);
        TableSpecificationServerTest::TearDown();
    }

    static TTableSpecificationDocumentOptions Options()
    {
        TTableSpecificationDocumentOptions options;
        options.bWithSchema = true;
        options.bOutputIndexInfo = options.bOutputConstraint = options.bOutputFk = options.bOutputTrigger = true;
        options.bOutputProperties = true;
        options.cmCommentMode = cmLNameAndComment;
        options.sSystemName = QStringLiteral("販売");
        options.sSubSystemName = QStringLiteral("受注");
        options.sAuthor = QStringLiteral("山田");
        // A fixed clock keeps the time in the output the same on every run.
        options.Now = [] {
            return QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        };
        return options;
    }

    QLocale m_Locale;
};

// The site and the Markdown files of the live fixture, byte for byte.
TEST_F(TableSpecificationTextServerTest, PostgreSqlSiteAndMarkdown)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const TOptionRestorer restore;
    GlobalOption().TableCommentSeparator = 4; // a colon ends the logical name
    TKqExConnection &c = OpenFixture(pg);
    // OpenFixture returns a reference, so it can only record a failure with EXPECT and go on. This
    // check stops the test before it works with a half-filled database; the one after Choose does
    // the same for missing tables.
    ASSERT_FALSE(HasFailure());
    const TNamedList tables = Choose(
        c, { QStringLiteral("dept"), QStringLiteral("emp"), QStringLiteral("emp_hist"), QStringLiteral("emp_view") });
    ASSERT_FALSE(HasFailure());
    // The server's name holds its version already: it is not written again.
    const QString sRdbms = TTableSpecificationReader::RdbmsText(c);
    // Guards the next check, which holds only when the name already contains the version.
    ASSERT_TRUE(c.GetRDBMSName().contains(c.GetRDBMSVersion()));
    EXPECT_EQ(sRdbms, c.GetRDBMSName());
    // Each format escapes the server name in its own way, so the placeholder needs a separate
    // replacement for HTML and for Markdown.
    const QString sHtmlRdbms = EscapeHtml(sRdbms);
    const QString sMdRdbms = TTableSpecificationMarkdown::MD_Sanitize(sRdbms);
    const QString sSite = m_Dir.filePath(QStringLiteral("site"));
    TTableSpecificationHtml::OutputHtml(sSite, tables, c, Options());
    EXPECT_EQ(QDir(sSite + QStringLiteral("/tables")).entryList(QDir::Files),
        (QStringList { QStringLiteral("public.dept.html"), QStringLiteral("public.emp.html"),
            QStringLiteral("public.emp_hist.html"), QStringLiteral("public.emp_view.html"),
            QStringLiteral("velq.css") }));
    const QByteArray css = Golden(QStringLiteral("velq.css"), sRdbms);
    // The same style sheet is expected beside the index page and again beside the table pages.
    EXPECT_EQ(ReadAll(sSite + QStringLiteral("/velq.css")), css);
    EXPECT_EQ(ReadAll(sSite + QStringLiteral("/tables/velq.css")), css);
    EXPECT_EQ(Written(sSite + QStringLiteral("/index.html")), Golden(QStringLiteral("pg_index.html"), sHtmlRdbms));
    EXPECT_EQ(Written(sSite + QStringLiteral("/tables/public.emp.html")),
        Golden(QStringLiteral("pg_public.emp.html"), sHtmlRdbms));
    EXPECT_EQ(Written(sSite + QStringLiteral("/tables/public.emp_view.html")),
        Golden(QStringLiteral("pg_public.emp_view.html"), sHtmlRdbms));

    const QString sMd = m_Dir.filePath(QStringLiteral("md"));
    // The Markdown folder is made here before the writer runs, while the site folder above is left
    // to OutputHtml.
    ASSERT_TRUE(QDir().mkpath(sMd));
    TTableSpecificationDocumentOptions options = Options();
    options.bCollumnArrange = true;
    TTableSpecificationMarkdown::OutputMarkdown(sMd, tables, c, options);
    EXPECT_EQ(QDir(sMd).entryList(QDir::Files),
        (QStringList { QStringLiteral("public.dept.md"), QStringLiteral("public.emp.md"),
            QStringLiteral("public.emp_hist.md"), QStringLiteral("public.emp_view.md") }));
    // With arranged columns the cells are padded, so the server name must be brought to width 100
    // before it replaces the placeholder; a bare name would leave the golden row too short.
    EXPECT_EQ(Written(sMd + QStringLiteral("/public.emp.md")),
        Golden(QStringLiteral("pg_public.emp.md"),
            TTableSpecificationMarkdown::FixedStrL(sMdRdbms, 100, true, TWidthSupport(true))));
    // A folder of its own keeps the second run from overwriting the padded files. The path ends in
    // a slash, so file names are appended directly.
    const QString sUnpadded = sMd + QStringLiteral("/unpadded/");
    ASSERT_TRUE(QDir().mkpath(sUnpadded));
    options.bCollumnArrange = false;
    TTableSpecificationMarkdown::OutputMarkdown(sUnpadded, tables, c, options);
    EXPECT_EQ(Written(sUnpadded + QStringLiteral("public.emp_view.md")),
        Golden(QStringLiteral("pg_public.emp_view.md"), sMdRdbms));
}

// A table's constraints, triggers and property lines as text, to compare the
// two ways of reading them.
QStringList DetailTexts(TKqExConnection &c, const QString &sFullName, const QString &sKind)
{
    // Each entry becomes one line of fields joined by "|", starting with its key in the list. The
    // lines keep the order of the lists, so a different order counts as a difference too.
    QStringList ss;
    const std::unique_ptr<TConstraintList> constraints = c.CreateConstraintList(sFullName);
    for (qsizetype i = 0; i < constraints->Count(); ++i) {
        const auto k = constraints->GetConstraintInfo(i);
        ss << QStringList { constraints->ConstraintList().Strings(i), k->ConstraintName, k->ConstraintType,
            k->ConstraintSchemaName, k->ConstraintTableName, k->ConstraintContents }
                  .join(u'|');
    }
    const std::unique_ptr<TTriggerList> triggers = c.CreateTriggerList(sFullName);
    for (qsizetype i = 0; i < triggers->Count(); ++i) {
        const auto t = triggers->GetTriggerInfo(i);
        ss << QStringList { triggers->TriggerList().Strings(i), t->SchemaName, t->TriggerName, t->TargetSchemaName,
            t->TargetTableName, TriggerEventText(*t), TriggerTimingText(t->Timing) }
                  .join(u'|');
    }
    // The property lines come last and depend on sKind, which must be "VIEW" or "TABLE" to suit
    // the object.
    return ss + c.CreateExtendProperty(sFullName, sKind);
}

// The schema-wide reads answer every table as its own reads do, and are
// served from the cache until the catalog caches are cleared.
TEST_F(TableSpecificationTextServerTest, SchemaWideReadsEqualPerTableReads)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenFixture(pg);
    ASSERT_FALSE(HasFailure());
    // The trigger names columns for its update event, so the event text has to carry them:
    // "Insert,Update(hist_id,emp_id)".
    c.ExecuteSQL(QStringLiteral("create trigger emp_hist_tr after insert or update of hist_id, emp_id on emp_hist "
                                "for each row execute function emp_touch()"));
    c.ExecuteSQL(QStringLiteral("create schema other"));
    // The table shares its name with public.emp, so details looked up without regard to the schema
    // would be mixed up. PostgreSQL names the unnamed check emp_id_check, which is dropped further
    // down.
    c.ExecuteSQL(QStringLiteral("create table other.emp (id integer primary key check (id > 0))"));
    const std::unique_ptr<TTableList> all = c.CreateTableList(QString(), false, true);
    QStringList names;
    QStringList kinds;
    for (qsizetype i = 0; i < all->Count(); ++i) {
        const std::shared_ptr<TTableInfo> info = all->GetTableInfo(i);
        if (info->SchemaName == QLatin1String("public") || info->SchemaName == QLatin1String("other")) {
            names << all->TableList().Strings(i);
            // Materialized views are read as "VIEW" too. Both lists grow together, so one index
            // serves names and kinds.
            kinds << (info->IsView() || info->IsMaterializedView() ? QStringLiteral("VIEW") : QStringLiteral("TABLE"));
        }
    }
    // Keeps the comparison from passing on an empty or nearly empty list.
    ASSERT_GE(names.size(), 10);
    // These reads must come before the schema-wide ones below; afterwards the cache would answer,
    // and it would be compared with itself.
    QList<QStringList> perTable;
    for (qsizetype i = 0; i < names.size(); ++i)
        perTable << DetailTexts(c, names.at(i), kinds.at(i));
    EXPECT_TRUE(
        perTable.at(names.indexOf(QStringLiteral("public.emp_hist")))
            .contains(QStringLiteral(
                "public.emp_hist_tr|public|emp_hist_tr|public|emp_hist|Insert,Update(hist_id,emp_id)|After row")));

    // Each call covers one schema, so both have to be loaded before the loop compares their
    // tables.
    c.CacheSchemaTableDetails(QStringLiteral("public"), true, true, true);
    c.CacheSchemaTableDetails(QStringLiteral("other"), true, true, true);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(DetailTexts(c, names.at(i), kinds.at(i)), perTable.at(i)) << names.at(i).toStdString();

    // Served from the cache until it is cleared.
    c.ExecuteSQL(QStringLiteral("alter table other.emp drop constraint emp_id_check"));
    // The constraint is gone on the server, yet the answer must still equal the one read before
    // the drop, which shows that the cache gave it.
    EXPECT_EQ(DetailTexts(c, QStringLiteral("other.emp"), QStringLiteral("TABLE")),
        perTable.at(names.indexOf(QStringLiteral("other.emp"))));
    c.ClearTableListCache();
    // The filter keeps lines containing the check's expression. None may be left once the cleared
    // cache forces a new read.
    EXPECT_EQ(DetailTexts(c, QStringLiteral("other.emp"), QStringLiteral("TABLE")).filter(QStringLiteral("((id > 0))")),
        QStringList());
}

} // namespace
