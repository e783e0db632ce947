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

QByteArray ReadAll(const QString &sFileName)
{
    QFile file(sFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The written file with the table number in the server's names of NOT NULL
// constraints replaced by "@OID@".
QByteArray Written(const QString &sFileName)
{
    static const QRegularExpression oid(QStringLiteral("\\b(\\d+)_\\d+_(\\d+_not_null)"));
    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray bytes = ReadAll(sFileName);
    const bool bBom = bytes.startsWith(bom);
    const QString sText
        = QString::fromUtf8(bBom ? bytes.mid(bom.size()) : bytes).replace(oid, QStringLiteral("\\1_@OID@_\\2"));
    return (bBom ? bom : QByteArray()) + sText.toUtf8();
}

// The golden file with "@RDBMS@" replaced by the server's name and version
// as the file writes it.
QByteArray Golden(const QString &sName, const QString &sRdbms)
{
    return ReadAll(velqtest::TestDataPath(QStringLiteral("tablespec/data/") + sName))
        .replace("@RDBMS@", sRdbms.toUtf8());
}

class TableSpecificationTextServerTest : public TableSpecificationServerTest
{
protected:
    void SetUp() override
    {
        TableSpecificationServerTest::SetUp();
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
    ASSERT_FALSE(HasFailure());
    const TNamedList tables = Choose(
        c, { QStringLiteral("dept"), QStringLiteral("emp"), QStringLiteral("emp_hist"), QStringLiteral("emp_view") });
    ASSERT_FALSE(HasFailure());
    const QString sRdbms = c.GetRDBMSName() + u' ' + c.GetRDBMSVersion();
    const QString sHtmlRdbms = EscapeHtml(sRdbms);
    const QString sMdRdbms = TTableSpecificationMarkdown::MD_Sanitize(sRdbms);
    const QString sSite = m_Dir.filePath(QStringLiteral("site"));
    fprintf(stderr, "DIR=%s\n", qPrintable(m_Dir.path()));
    TTableSpecificationHtml::OutputHtml(sSite, tables, c, Options());
    EXPECT_EQ(QDir(sSite + QStringLiteral("/tables")).entryList(QDir::Files),
        (QStringList { QStringLiteral("public.dept.html"), QStringLiteral("public.emp.html"),
            QStringLiteral("public.emp_hist.html"), QStringLiteral("public.emp_view.html"),
            QStringLiteral("velq.css") }));
    const QByteArray css = Golden(QStringLiteral("velq.css"), sRdbms);
    EXPECT_EQ(ReadAll(sSite + QStringLiteral("/velq.css")), css);
    EXPECT_EQ(ReadAll(sSite + QStringLiteral("/tables/velq.css")), css);
    EXPECT_EQ(Written(sSite + QStringLiteral("/index.html")), Golden(QStringLiteral("pg_index.html"), sHtmlRdbms));
    EXPECT_EQ(Written(sSite + QStringLiteral("/tables/public.emp.html")),
        Golden(QStringLiteral("pg_public.emp.html"), sHtmlRdbms));
    EXPECT_EQ(Written(sSite + QStringLiteral("/tables/public.emp_view.html")),
        Golden(QStringLiteral("pg_public.emp_view.html"), sHtmlRdbms));

    const QString sMd = m_Dir.filePath(QStringLiteral("md"));
    ASSERT_TRUE(QDir().mkpath(sMd));
    TTableSpecificationDocumentOptions options = Options();
    options.bCollumnArrange = true;
    TTableSpecificationMarkdown::OutputMarkdown(sMd, tables, c, options);
    EXPECT_EQ(QDir(sMd).entryList(QDir::Files),
        (QStringList { QStringLiteral("public.dept.md"), QStringLiteral("public.emp.md"),
            QStringLiteral("public.emp_hist.md"), QStringLiteral("public.emp_view.md") }));
    EXPECT_EQ(Written(sMd + QStringLiteral("/public.emp.md")),
        Golden(QStringLiteral("pg_public.emp.md"),
            TTableSpecificationMarkdown::FixedStrL(sMdRdbms, 100, true, TWidthSupport(true))));
    const QString sUnpadded = sMd + QStringLiteral("/unpadded/");
    ASSERT_TRUE(QDir().mkpath(sUnpadded));
    options.bCollumnArrange = false;
    TTableSpecificationMarkdown::OutputMarkdown(sUnpadded, tables, c, options);
    EXPECT_EQ(Written(sUnpadded + QStringLiteral("public.emp_view.md")),
        Golden(QStringLiteral("pg_public.emp_view.md"), sMdRdbms));
}

} // namespace
