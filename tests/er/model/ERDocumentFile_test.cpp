/*
 * Checks the text form of a diagram in both directions: what a new document writes, whether a
 * stored file survives opening and saving byte for byte, and how the encoding of incoming bytes is
 * found. Saving produces a list of lines, which Bytes joins into file form, while opening goes
 * through an in-memory buffer. The entities are also read through the IERDocument interface.
 */
#include "ERTestSupport.h"

#include "core/Encoding.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERTextFormat.h"
#include "er/model/ERView.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace ERTest;

QString DataFile(const char *pszName)
{
    // The data directory is found through an environment variable that must be set before the run.
    // Without it the path is wrong and ReadFile returns nothing.
    return qEnvironmentVariable("VELQ_TEST_SOURCE_DIR") + QStringLiteral("/er/model/data/") + QLatin1String(pszName);
}

QStringList SavedText(TERDocument &Doc, TERSaveMode Mode = smComplate)
{
    QStringList lines;
    Doc.SaveDocument(lines, Mode);
    return lines;
}

// The lines of a [Manager] section of a new document, without the header.
QStringList ManagerLines(TERDocument &Doc)
{
    // The header lines depend on the format version and are checked separately, so they are cut
    // off by count.
    QStringList lines = SavedText(Doc);
    return lines.mid(ERText::HeaderLines().size());
}

void OpenBytes(TERDocument &Doc, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer has to be open for reading before the document is given it.
    buffer.open(QIODevice::ReadOnly);
    Doc.OpenDocument(buffer, QStringLiteral("x.kqer"));
}

TEST(ERDocumentFile, NewDocumentText)
{
    TERDocument Doc;
    const QStringList lines = SavedText(Doc);
    EXPECT_EQ(lines.at(0), QStringLiteral("# Kq:ER FORMAT:21"));
    EXPECT_EQ(lines.at(1), QStringLiteral("# Kq:ER ENCODING:UTF8"));
    const QStringList expected = {"[Manager]", "ProjectName=", "Author=", "MaxEntityRowShow=1000", "ReadOnlyRecommend=0",
        "PageInfo=\"Main\",2,\"A3Landscape\",$FFFFFF", "LogicalView=1", "DecodeDomain=0", "ViewFormat=0",
        "UseNondependenceDashLine=0", "FontName=Tahoma", "FontSize=9", "PaperSize=A4Landscape", "HeaderLeft=",
        "HeaderCenter=", "HeaderRight=", "FooterLeft=", "FooterCenter=", "FooterRight=", "ShowPageoutRelation=1",
        "DefaultPkName=%0:s_PKC", "DefaultPkIndexName=%0:s_PKI", "DefaultIndexName=%0:s_IX%1:d",
        "DefaultFkName=%0:s_FK%1:d", "SqlSeparator=0", "UpperCaseKeyword=0", "ShowTag=1", "ShowCommonAttributes=0",
        "ShowDisableAttributes=0", "BugFixEntityWidth=1"};
    EXPECT_EQ(ManagerLines(Doc), expected);
}

QByteArray Bytes(const QStringList &lines)
{
    // join puts CRLF only between lines. The last line needs its own, or the result would be two
    // bytes shorter than a saved file.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray ReadFile(const QString &sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ERDocumentFile, GoldenFileRoundTrip)
{
    const QByteArray golden = ReadFile(DataFile("golden.kqer"));
    // Stops here when the data file wasn't found; otherwise the later lookups would run on an
    // empty document.
    ASSERT_FALSE(golden.isEmpty());
    TERDocument Doc;
    OpenBytes(Doc, golden);
    const QByteArray saved = Bytes(SavedText(Doc));
    // EXPECT_TRUE on a plain comparison prints the saved text as it stands, which is easier to
    // compare with the file than escaped bytes.
    EXPECT_TRUE(saved == golden) << saved.toStdString();

    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Main"));
    EXPECT_EQ(Doc.RDBMSType(), rtPostgreSQL);
    EXPECT_EQ(Doc.DecodeUserAndDefaultDomain(QStringLiteral("*MONEY")), QStringLiteral("numeric(12,2)"));
    // A value with a line break and one with an apostrophe must both come back unchanged from the
    // line-based text.
    EXPECT_EQ(Doc.ProjectName(), QStringLiteral("Sales\r\nSystem"));
    EXPECT_EQ(Doc.Author(), QStringLiteral("O'Brien"));
    TEREntity *Orders = Doc.SearchEntity(QStringLiteral("orders"));
    ASSERT_NE(Orders, nullptr);
    // The test never calls SetupFkFlag, so these flags must be in place once the file has been
    // opened.
    EXPECT_TRUE(Orders->GetAttributeByName(QStringLiteral("CUST_ID"))->IsFkFlag);
    EXPECT_TRUE(Orders->GetAttributeByName(QStringLiteral("ORDER_ID"))->IsFkFlag);
    TEREntity *Customer = Doc.SearchEntity(QStringLiteral("CUSTOMER"));
    EXPECT_FALSE(Customer->GetAttributeByName(QStringLiteral("ID"))->IsFkFlag);
    EXPECT_FALSE(Customer->GetAttributeByName(QStringLiteral("NAME"))->Enable);
    EXPECT_EQ(Customer->GetAttributeByName(QStringLiteral("NAME"))->DefaultValue, QStringLiteral("'x'"));
    EXPECT_FALSE(Customer->GetPosition(QStringLiteral("Main"))->UseSize);
    EXPECT_TRUE(Customer->GetPosition(QStringLiteral("Sheet2"))->UseSize);
    EXPECT_EQ(Doc.GetPageInfo(QStringLiteral("sheet2"))->PaperSize(), psA4Portrait);

    // A copy writes the same text; the clipboard order is front-most first.
    std::unique_ptr<TERDocument> Copy = Doc.CreateCopy();
    EXPECT_EQ(SavedText(*Copy), SavedText(Doc));
    // DelObj hands over ownership and leaves an empty slot, then Add puts the same object at the
    // end of the list, so Customer stays valid. PackNullObjects closes the gap. CUSTOMER now
    // stands behind ORDERS: the smSimplicity text follows that order, while the complete text
    // still has CUSTOMER first.
    Doc.Add(Doc.DelObj(Customer));
    Doc.PackNullObjects();
    const QStringList simple = SavedText(Doc, smSimplicity);
    const QStringList complete = SavedText(Doc, smComplate);
    EXPECT_LT(simple.indexOf(QStringLiteral("PName=ORDERS")), simple.indexOf(QStringLiteral("PName=CUSTOMER")));
    EXPECT_LT(complete.indexOf(QStringLiteral("PName=CUSTOMER")), complete.indexOf(QStringLiteral("PName=ORDERS")));
}

TEST(ERDocumentFile, TheConnectionLayerReadsEntitiesThroughTheSeam)
{
    // The first call returns the factory and the second one makes the document.
    std::unique_ptr<IERDocument> Seam = ERDocumentFactory()();
    QBuffer buffer;
    buffer.setData(ReadFile(DataFile("golden.kqer")));
    buffer.open(QIODevice::ReadOnly);
    Seam->OpenDocument(buffer, QStringLiteral("golden.kqer"));
    QStringList names;
    for (qsizetype i = 0; i < Seam->ObjectCount(); ++i) {
        // EntityAt gives null for an object that is no entity, so the index runs over all objects
        // and the others are skipped.
        if (const IEREntity *Entity = Seam->EntityAt(i))
            names << Entity->PName() + QLatin1Char('/') + Entity->LName();
    }
    EXPECT_EQ(names, QStringList({"CUSTOMER/顧客", "ORDERS/Orders", "V_ORDERS/注文ビュー", "S_PARTY/"}));
    // Both ends out of range give null here, whereas TERDocument::GetObj throws for -1.
    EXPECT_EQ(Seam->EntityAt(-1), nullptr);
    EXPECT_EQ(Seam->EntityAt(Seam->ObjectCount()), nullptr);
    const IEREntity *Customer = Seam->EntityAt(0);
    ASSERT_NE(Customer, nullptr);
    const QList<TERAttributeNames> columns = Customer->DDLAttributeNames();
    // NAME is disabled in this data file, so ID is the one column left for DDL.
    ASSERT_EQ(columns.size(), 1);
    EXPECT_EQ(columns.first().LName, QStringLiteral("顧客ID"));
}

TEST(ERDocumentFile, StreamEncodings)
{
    const QString sText = QStringLiteral("[Manager]\r\nProjectName=日本語\r\n");
    // The marker is in lower case here, unlike the one a document writes, so finding it must not
    // depend on case.
    const auto withMarker = [](const char *pszName) {
        return QByteArray("# kq:er encoding:") + pszName + "\r\n";
    };
    const std::unique_ptr<TEncoding> Sjis = TEncoding::GetEncoding(932);
    ASSERT_TRUE(Sjis);
    // A byte-order mark decides first in these cases, then the marker. The 40 spaces show that the
    // marker need not be at the very start. An unknown encoding name and a missing marker both
    // fall back to UTF-8.
    const struct
    {
        const char *pszCase;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + sText.toUtf8()},
        {"UTF-16LE BOM", TEncoding::Unicode()->GetPreamble() + TEncoding::Unicode()->GetBytes(sText)},
        {"UTF-16BE BOM", TEncoding::BigEndianUnicode()->GetPreamble() + TEncoding::BigEndianUnicode()->GetBytes(sText)},
        {"SJIS marker", QByteArray(40, ' ') + withMarker("sjis") + Sjis->GetBytes(sText)},
        {"unknown name", withMarker("Klingon") + sText.toUtf8()},
        {"no marker", sText.toUtf8()},
    };
    for (const auto &c : cases) {
        TERDocument Doc;
        OpenBytes(Doc, c.bytes);
        EXPECT_EQ(Doc.ProjectName(), QStringLiteral("日本語")) << c.pszCase;
    }

    TERDocument Latin;
    // The byte E9 is é in code page 1252 but isn't valid UTF-8 before a carriage return, so the
    // name comes out right only if the marker's number is used.
    OpenBytes(Latin, withMarker("CP1252") + QByteArray("[Manager]\r\nProjectName=caf\xE9\r\n"));
    EXPECT_EQ(Latin.ProjectName(), QStringLiteral("café"));

    TERDocument Bad;
    // "CP" followed by something that is no number is an error, unlike the unknown name above, and
    // the document must stay unfilled.
    EXPECT_THROW(OpenBytes(Bad, withMarker("CPabc") + QByteArray("[Manager]\r\nProjectName=x\r\n")), EVelqError);
    EXPECT_TRUE(Bad.ProjectName().isEmpty());

    // UTF-16 without a byte-order mark hides the marker: read as UTF-8, it
    // holds no section of a diagram and is refused.
    TERDocument Wide;
    EXPECT_THROW(OpenBytes(Wide,
                     TEncoding::Unicode()->GetBytes(QStringLiteral("# Kq:ER ENCODING:UTF16\r\n[Manager]\r\nAuthor=a\r\n"))),
        EERLoadError);
    EXPECT_TRUE(Wide.Author().isEmpty());
}

} // namespace
