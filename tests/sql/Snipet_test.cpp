/*
 * Tests code snippets stored one per line as identifier=description, a TAB and the escaped code,
 * and the list that sorts, saves and loads them. Single snippets are checked first in each
 * direction and then as a round trip. The list tests build on the same format, compare the saved
 * file byte for byte and read it back through a second list.
 */
#include "core/VelqError.h"
#include "sql/Snipet.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TSnipet Make(const QString &sIdentifier, const QString &sDescription, const QString &sSnipet)
{
    TSnipet snipet;
    snipet.Identifier = sIdentifier;
    snipet.Description = sDescription;
    snipet.Snipet = sSnipet;
    return snipet;
}

// Starts with "old" in each field, so a field that Deserialize fails to overwrite shows up as a
// difference, even where an empty value is expected.
TSnipet Read(const QString &sLine)
{
    TSnipet snipet = Make(QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old"));
    snipet.Deserialize(sLine);
    return snipet;
}

} // namespace

TEST(Snipet, SerializeEscapesTheCodeOnlyAndTrimsItsOuterBlankLines)
{
    // In the code a single quote becomes \q, a double quote \Q, a line break \n, a TAB \t and a
    // backslash is doubled. This keeps the snippet on one line and leaves the first raw TAB as the
    // separator.
    EXPECT_EQ(Make("sel", "a query", "SELECT 'a'\r\nx").Serialize(), QStringLiteral("sel=a query\tSELECT \\qa\\q\\nx"));
    // Trimming also removes the indentation of the first code line, not just the blank lines
    // around it.
    EXPECT_EQ(Make("s", "d", "\r\n\r\n  SELECT 1\n\n\t").Serialize(), QStringLiteral("s=d\tSELECT 1"));
    // Identifier and description stay as they are; a full-width blank is code.
    EXPECT_EQ(Make("a\\b", "x\"y", QStringLiteral("\"q\"\t\\\u3000")).Serialize(),
        QStringLiteral("a\\b=x\"y\t\\Qq\\Q\\t\\\\\u3000"));
}

TEST(Snipet, DeserializeAcceptsEveryLine)
{
    struct TCase
    {
        QString sLine, sIdentifier, sDescription, sSnipet;
    };
    const TCase cases[] = {
        { "sel=a query\tSELECT \\qa\\q\\nx", "sel", "a query", "SELECT 'a'\r\nx" },
        { "SELECT \\Qx\\Q", "", "", "SELECT \"x\"" },     // no "=": all of it is code
        { "desc\tSELECT 1", "", "desc", "SELECT 1" },    // no "=", a TAB: code after it
        { "id=SELECT 1", "id", "", "SELECT 1" },         // no TAB: no description
        { "id=", "id", "", "" },                          // nothing after "="
        { "", "", "", "" },                               // an empty line
        { "a=b=c\td\te", "a", "b=c", "d\te" },            // first "=" and first TAB
        { "id=d\tend\\", "id", "d", "end\\" },            // a stray backslash at the end
        { "id=d\t\\x\\u00e9\\uzzzz!", "id", "d", QStringLiteral("\\\u00e9?!") },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sLine.toStdString());
        EXPECT_EQ(Read(c.sLine), Make(c.sIdentifier, c.sDescription, c.sSnipet));
    }
}

TEST(Snipet, RoundTrip)
{
    // The code uses CR LF because Deserialize produces that for each \n. Code with a bare LF would
    // come back changed and fail this comparison.
    const TSnipet snipets[] = {
        Make("sel", "query", "SELECT 'a', \"b\"\r\nFROM t\r\n\tWHERE c = '\\'"),
        Make(QStringLiteral("日本"), QStringLiteral("説明"), QStringLiteral("SELECT '\u3000' -- 注")),
        Make("empty", "", ""),
    };
    for (const TSnipet &snipet : snipets) {
        SCOPED_TRACE(snipet.Identifier.toStdString());
        EXPECT_EQ(Read(snipet.Serialize()), snipet);
    }
}

TEST(SnipetList, SortsByIdentifierIgnoringCaseKeepingEqualOnesInOrder)
{
    TSnipetList list;
    list.Assign({ Make("b", "1", ""), Make("A", "", ""), Make("B", "2", ""), Make("a_", "", "") });
    list.SortByIdentifier();
    QStringList ssOrder;
    // The description is appended to tell b and B apart. They compare equal without case, so b1
    // must stay ahead of B2 as assigned, while A sorts before a_ as its prefix.
    for (const TSnipet &snipet : list.Items())
        ssOrder << snipet.Identifier + snipet.Description;
    EXPECT_EQ(ssOrder, QStringList({ "A", "a_", "b1", "B2" }));
}

TEST(SnipetList, FileIsUtf8WithByteOrderMarkAndCrLfAndReadsBackAppending)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QString::fromLatin1(kSnipetFileName));
    TSnipetList list;
    list.Assign({ Make("s", QStringLiteral("説明"), "SELECT 'a'\nx"), Make("t", "", "1") });
    list.SaveToFile(sFile);

    QFile file(sFile);
    // Opened without text mode, so the CR LF pairs are compared as they are on disk.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFs=\xE8\xAA\xAC\xE6\x98\x8E\tSELECT \\qa\\q\\nx\r\nt=\t1\r\n"));

    TSnipetList loaded;
    // An item present before loading must stay first, which shows that loading adds to the list
    // and doesn't replace it.
    loaded.Assign({ Make("first", "", "") });
    loaded.LoadFromFile(sFile);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Items()[0].Identifier, QStringLiteral("first"));
    // The code was saved with a bare LF, written as \n, and therefore returns with CR LF.
    EXPECT_EQ(loaded.Items()[1], Make("s", QStringLiteral("説明"), "SELECT 'a'\r\nx"));
    EXPECT_EQ(loaded.Items()[2], Make("t", "", "1"));

    // A file without byte-order mark and with LF only reads the same way.
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("u=d\tSELECT 2\nv\n");
    plain.close();
    TSnipetList other;
    other.LoadFromFile(plain.fileName());
    // The final LF ends the second line and does not start an empty third snippet.
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Items()[1], Make("", "", "v"));
}

TEST(SnipetList, FileErrorsAreRaised)
{
    QTemporaryDir dir;
    TSnipetList list;
    // The folder exists but the file does not. The error must leave the list empty, with no
    // half-read item.
    EXPECT_THROW(list.LoadFromFile(dir.filePath("missing.txt")), EFileError);
    EXPECT_EQ(list.Count(), 0);
    // Saving into a folder that does not exist fails without a file.
    list.Assign({ Make("s", "", "1") });
    EXPECT_THROW(list.SaveToFile(dir.filePath("no/such/Snipet.txt")), EFileError);
}
