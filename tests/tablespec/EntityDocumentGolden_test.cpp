#include "core/Utils.h"
#include "er/model/ERDocument.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "tablespec/TableSpecificationHtml.h"
#include "tablespec/TableSpecificationMarkdown.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &sFileName)
{
    QFile file(sFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every file below a folder, as paths relative to it, sorted.
QStringList FilesBelow(const QString &sFolder)
{
    QStringList files;
    QDirIterator it(sFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(sFolder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Compares a written folder with its golden folder byte for byte, file by
// file; the style sheets, written beside the index and the pages, are the
// one fixed sheet of the database form's goldens.
void ExpectSameFolder(const QString &sWritten, const QString &sGoldenName, int nStyleSheets)
{
    const QString sGolden = velqtest::TestDataPath(QStringLiteral("tablespec/data/er/") + sGoldenName);
    const QStringList files = FilesBelow(sGolden);
    ASSERT_FALSE(files.isEmpty()) << sGolden.toStdString();
    QStringList written = FilesBelow(sWritten);
    const QStringList sheets = written.filter(QRegularExpression(QStringLiteral("(^|/)velq\\.css$")));
    EXPECT_EQ(sheets.size(), nStyleSheets) << sGoldenName.toStdString();
    for (const QString &sSheet : sheets) {
        EXPECT_EQ(ReadAll(sWritten + u'/' + sSheet),
            ReadAll(velqtest::TestDataPath(QStringLiteral("tablespec/data/velq.css"))))
            << sSheet.toStdString();
        written.removeOne(sSheet);
    }
    EXPECT_EQ(written, files) << sGoldenName.toStdString();
    for (const QString &sFile : files)
        EXPECT_EQ(ReadAll(sWritten + u'/' + sFile), ReadAll(sGolden + u'/' + sFile))
            << (sGoldenName + u'/' + sFile).toStdString();
}

// The entity form over a diagram read from its file: keys, NOT NULL columns,
// defaults, a comment with markup characters and a line break, tags, indexes
// of every kind (one descending column, one with an option), a view of three
// lines, a relationship, a self-relationship, two domains and an entity whose
// name needs a file-name replacement.
class EntityDocumentGoldenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        const QString sFile = velqtest::TestDataPath(QStringLiteral("tablespec/data/er/spec.kqer"));
        m_Doc.OpenDocument(SplitTextLines(QString::fromUtf8(ReadAll(sFile))), sFile);
        m_Options.sSystemName = m_Doc.ProjectName();
        m_Options.sAuthor = m_Doc.Author();
        m_Options.bOutputIndexInfo = m_Options.bOutputFk = true;
        m_Options.Now = [] {
            return QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        };
    }
    void TearDown() override { QLocale::setDefault(m_Locale); }

    QString Folder(const QString &sName) const { return m_Dir.filePath(sName); }

    const QStringList m_ssNames { QStringLiteral("EMP"), QStringLiteral("dept"), QStringLiteral("a:b"),
        QStringLiteral("V_EMP") };
    TERDocument m_Doc;
    TEntitySpecificationOptions m_Options;
    QTemporaryDir m_Dir;
    QLocale m_Locale;
};

TEST_F(EntityDocumentGoldenTest, SiteWithAndWithoutDecodedDomains)
{
    // Undecoded: the domain list first in the menu and in the frame; the
    // folder given without its trailing slash.
    m_Options.sTagCaption = QStringLiteral("タグ");
    TTableSpecificationHtml::OutputHtml(Folder(QStringLiteral("site")), m_ssNames, m_Doc, m_Options);
    ExpectSameFolder(Folder(QStringLiteral("site")), QStringLiteral("site"), 2);

    // Decoded for PostgreSQL, with an empty tag caption (no optional row) and
    // the folder given with its trailing slash.
    m_Options.bDomainDecode = true;
    m_Options.rtRDBMSType = rtPostgreSQL;
    m_Options.sTagCaption.clear();
    ASSERT_TRUE(QDir().mkpath(Folder(QStringLiteral("decoded"))));
    TTableSpecificationHtml::OutputHtml(Folder(QStringLiteral("decoded/")), m_ssNames, m_Doc, m_Options);
    ExpectSameFolder(Folder(QStringLiteral("decoded")), QStringLiteral("site_decoded"), 2);
}

TEST_F(EntityDocumentGoldenTest, MarkdownPaddedAndPlain)
{
    m_Options.sTagCaption = QStringLiteral("タグ");
    m_Options.bCollumnArrange = true;
    ASSERT_TRUE(QDir().mkpath(Folder(QStringLiteral("padded"))));
    TTableSpecificationMarkdown::OutputMarkdown(Folder(QStringLiteral("padded")), m_ssNames, m_Doc, m_Options);
    ExpectSameFolder(Folder(QStringLiteral("padded")), QStringLiteral("md_padded"), 0);

    // Plain tables, an empty tag caption: the tag row stays, its caption empty.
    m_Options.bCollumnArrange = false;
    m_Options.sTagCaption.clear();
    ASSERT_TRUE(QDir().mkpath(Folder(QStringLiteral("plain"))));
    TTableSpecificationMarkdown::OutputMarkdown(Folder(QStringLiteral("plain")), m_ssNames, m_Doc, m_Options);
    ExpectSameFolder(Folder(QStringLiteral("plain")), QStringLiteral("md_plain"), 0);
}

} // namespace
