// The format documents that ship beside the programs: every section and key
// the writer emits is described in both languages, and their examples are
// the writer's own text, so the documents cannot drift from the writer.
#include "ERTestSupport.h"

#include "core/Patch.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERTextFormat.h"

#include <QFile>
#include <QMap>

#include <optional>

#include <gtest/gtest.h>

namespace {

const char *const kDocuments[] = { "kqer_specification.enu.md", "kqer_specification.jpn.md" };

// A file that cannot be opened gives an empty string, the same as an empty file, so the tests
// assert that the documents are not empty before they use them.
QString ReadText(const QString &sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString Document(const char *pszName)
{
    // The documents lie outside the test tree, so the path steps up one level from the directory
    // named by the environment variable, which must be set for the tests to run.
    return ReadText(qEnvironmentVariable("VELQ_TEST_SOURCE_DIR") + QStringLiteral("/../data/docs/") + QLatin1String(pszName));
}

// The text under the "## " heading that names the section, up to the next
// such heading.
QString SectionPart(const QString &sDocument, const QString &sSection)
{
    const QStringList lines = sDocument.split(QLatin1Char('\n'));
    QStringList part;
    bool bIn = false;
    for (const QString &sLine : lines) {
        if (sLine.startsWith(QLatin1String("## "))) {
            if (bIn)
                break;
            // The section name is looked for with its brackets and in backticks. A "### " heading
            // does not start with "## " and so stays inside the part. If no heading matches, the
            // result is empty.
            bIn = sLine.contains(QLatin1Char('`') + sSection + QLatin1Char('`'));
        }
        if (bIn)
            part << sLine;
    }
    return part.join(QLatin1Char('\n'));
}

// The code blocks of a document, each as its lines.
QList<QStringList> CodeBlocks(const QString &sDocument)
{
    QList<QStringList> blocks;
    // Being unset means outside a block, which an empty list could not express, as a block may
    // have no lines. Each fence toggles the state, and a block that is never closed is left out.
    std::optional<QStringList> block;
    for (const QString &sLine : sDocument.split(QLatin1Char('\n'))) {
        if (sLine.startsWith(QLatin1String("```"))) {
            if (block)
                blocks << *block;
            block = block ? std::nullopt : std::optional<QStringList>(QStringList());
        } else if (block) {
            block->append(sLine);
        }
    }
    return blocks;
}

QStringList FirstBlock(const QString &sDocument, const QString &sStart, const QString &sHolding = QString())
{
    // value(0) gives an empty string for a block without lines, where indexing would be out of
    // bounds. sHolding has to equal a whole line, not just part of one.
    for (const QStringList &block : CodeBlocks(sDocument))
        if (block.value(0).startsWith(sStart) && (sHolding.isEmpty() || block.contains(sHolding)))
            return block;
    return {};
}

QStringList SavedText(TERDocument &Doc)
{
    QStringList lines;
    Doc.SaveDocument(lines, smComplate);
    return lines;
}

} // namespace

TEST(ERFormatDocuments, DescribeEverySectionAndKeyTheWriterEmits)
{
    // The golden diagram holds every object kind with its optional keys set;
    // the few flags it leaves off are switched on here.
    TERDocument Doc;
    // The split expects CRLF line ends; with any other ending the whole text would arrive as a
    // single line.
    Doc.OpenDocument(ReadText(qEnvironmentVariable("VELQ_TEST_SOURCE_DIR") + QStringLiteral("/er/model/data/golden.kqer"))
                         .split(QStringLiteral("\r\n")),
                     QString());
    for (TERObject *Object : Doc.Objects()) {
        if (auto *Shape = dynamic_cast<TERShape *>(Object))
            Shape->FontItalic = Shape->FontUnderline = true;
        if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            Relation->NoDDL = true;
    }
    // Maps each section header to the keys seen under it, gathered over all objects of that kind.
    // Lines before the first header are ignored.
    QMap<QString, QStringList> keysOf;
    QString sSection;
    for (const QString &sLine : SavedText(Doc)) {
        if (sLine.startsWith(QLatin1Char('['))) {
            sSection = sLine;
        } else if (!sSection.isEmpty() && sLine.contains(QLatin1Char('='))) {
            // Cut at the first equals sign, so a value may contain more of them.
            const QString sKey = sLine.left(sLine.indexOf(QLatin1Char('=')));
            if (!keysOf[sSection].contains(sKey))
                keysOf[sSection] << sKey;
        }
    }
    const QStringList sections = keysOf.keys();
    // Guards the check itself: if the diagram failed to load or lost an object kind, fewer
    // sections would be compared and the loops below would pass too easily. A section gets an
    // entry only once a key line is found in it.
    EXPECT_EQ(sections.size(), 8) << sections.join(u' ').toStdString();

    for (const char *pszDocument : kDocuments) {
        SCOPED_TRACE(pszDocument);
        const QString sDocument = Document(pszDocument);
        ASSERT_FALSE(sDocument.isEmpty());
        for (const QString &sHeader : ERText::HeaderLines().mid(0, 2))
            EXPECT_TRUE(sDocument.contains(sHeader)) << sHeader.toStdString();
        for (auto it = keysOf.cbegin(); it != keysOf.cend(); ++it) {
            const QString sPart = SectionPart(sDocument, it.key());
            EXPECT_FALSE(sPart.isEmpty()) << it.key().toStdString();
            // The backticks make the match exact, so a key that is only part of a longer name is
            // not taken as described.
            for (const QString &sKey : it.value())
                EXPECT_TRUE(sPart.contains(QLatin1Char('`') + sKey + QLatin1Char('`')))
                    << it.key().toStdString() << " " << sKey.toStdString();
        }
    }
}

TEST(ERFormatDocuments, ExamplesAreTheWritersTextAndThePatchesApply)
{
    const QString sManual = Document("velq_manual_for_ai.md");
    ASSERT_FALSE(sManual.isEmpty());
    for (const char *pszDocument : kDocuments) {
        SCOPED_TRACE(pszDocument);
        const QString sDocument = Document(pszDocument);
        // Several blocks may open with the format line; asking for a [Manager] line as well picks
        // a full document rather than an excerpt.
        const QStringList example = FirstBlock(sDocument, QStringLiteral("# Kq:ER FORMAT:"), QStringLiteral("[Manager]"));
        ASSERT_FALSE(example.isEmpty());
        TERDocument Doc;
        Doc.OpenDocument(example, QString());
        // Loading and saving must return the same lines in the same order, so a key that is
        // missing, misplaced or spelled differently in the example shows up as a difference.
        EXPECT_EQ(SavedText(Doc).join(u'\n').toStdString(), example.join(u'\n').toStdString());

        // The document's own patch, and for the English example the manual's.
        QList<QStringList> patches { FirstBlock(sDocument, QStringLiteral("--- ")) };
        // The manual's patch has no file header and is found by its first hunk line.
        if (QLatin1String(pszDocument).contains(QLatin1String("enu")))
            patches << FirstBlock(sManual, QStringLiteral("@@ "));
        for (const QStringList &patch : patches) {
            ASSERT_FALSE(patch.isEmpty());
            TERDocument Patched;
            // Each patch is applied to the untouched example and loaded into a new document, so
            // one patch cannot hide a failure of the other. The result must load and have a TOTAL
            // column in ORDERS with the new type.
            Patched.OpenDocument(ApplyUnifiedDiffStrict(example, patch), QString());
            const TEREntity *Orders = Patched.SearchEntity(QStringLiteral("ORDERS"));
            ASSERT_NE(Orders, nullptr);
            ASSERT_NE(Orders->GetAttributeByName(QStringLiteral("TOTAL")), nullptr);
            EXPECT_EQ(Orders->GetAttributeByName(QStringLiteral("TOTAL"))->DataType, QStringLiteral("NUMERIC(12,2)"));
        }
    }
}
