/*
 * Checks what ends up on the application's clipboard after TKqClipboard and HtmlToClipboard calls,
 * by reading the MIME data back through Qt. The clipboard is shared by the whole process, so the
 * tests that read it first put their own content there, and those about clearing store a text
 * beforehand to prove that it goes away. A QGuiApplication has to exist while they run.
 */
#include "transfer/DataSetHtml.h"
#include "transfer/KqClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Meant for use after something has been put on the clipboard, as it dereferences the pointer
// directly. The clipboard owns the object, so fetch it again after each change instead of keeping
// the reference.
const QMimeData &Clip()
{
    return *QGuiApplication::clipboard()->mimeData();
}

TEST(KqClipboard, OneCallPutsEveryFormatSideBySide)
{
    TKqClipboardDataList blocks;
    blocks.Add(QStringLiteral("HTML Format"), QByteArrayLiteral("<b>x</b>"));
    blocks.Add(QStringLiteral("x"), QByteArrayLiteral("\x01\x02"));
    blocks.Add(QStringLiteral("empty"), QByteArray());
    ASSERT_TRUE(TKqClipboard::ToClipboard(QStringLiteral("x\ty"), &blocks));
    const QMimeData &data = Clip();
    EXPECT_EQ(data.text(), QStringLiteral("x\ty"));
    EXPECT_EQ(data.data(QStringLiteral("text/html")), QByteArrayLiteral("<b>x</b>"));
    EXPECT_EQ(data.data(QStringLiteral("application/x-velq-x")), QByteArrayLiteral("\x01\x02"));
    // data() gives an empty array for a missing format too, so hasFormat is what proves that the
    // empty block was stored.
    EXPECT_TRUE(data.hasFormat(QStringLiteral("application/x-velq-empty")));
    EXPECT_TRUE(data.data(QStringLiteral("application/x-velq-empty")).isEmpty());
}

TEST(KqClipboard, EmptyTextAndListClear)
{
    ASSERT_TRUE(TKqClipboard::ToClipboard(QStringLiteral("before")));
    TKqClipboardDataList none;
    EXPECT_TRUE(TKqClipboard::ToClipboard(QString(), &none));
    const QMimeData *pData = QGuiApplication::clipboard()->mimeData();
    // An empty clipboard may show up as no MIME data at all or as data without formats; either one
    // counts as cleared.
    EXPECT_TRUE(!pData || pData->formats().isEmpty());
}

// The UTF-8 blocks are one text/plain, as text and as bytes; a character
// split over two blocks stays whole, and a leading U+FEFF is part of the
// text.
TEST(KqClipboard, Utf8BlocksAreOnePlainText)
{
    const QString sText = QStringLiteral("\uFEFFa,é\r\n日本\U0001F600z");
    const QByteArray utf8 = sText.toUtf8();
    // U+1F600 is F0 9F 98 80 in UTF-8, so the first block ends in F0 9F and the last begins with
    // 98 80. Decoding each block alone would give replacement characters.
    const qsizetype nSplit = utf8.indexOf("\xF0\x9F") + 2; // inside the 4 bytes of U+1F600
    const QByteArrayList blocks { utf8.left(nSplit), QByteArray(), utf8.mid(nSplit) };
    ASSERT_TRUE(TKqClipboard::Utf8TextToClipboard(blocks));
    const QMimeData &data = Clip();
    EXPECT_EQ(data.formats(), QStringList { QStringLiteral("text/plain") });
    EXPECT_TRUE(data.hasText());
    EXPECT_EQ(data.text(), sText);
    EXPECT_EQ(data.data(QStringLiteral("text/plain")), utf8);
    EXPECT_TRUE(data.data(QStringLiteral("text/html")).isEmpty());

    // No blocks at all and blocks without a single byte must both clear the clipboard.
    for (const QByteArrayList &empty : { QByteArrayList(), QByteArrayList { QByteArray(), QByteArray() } }) {
        ASSERT_TRUE(TKqClipboard::ToClipboard(QStringLiteral("before")));
        EXPECT_TRUE(TKqClipboard::Utf8TextToClipboard(empty));
        const QMimeData *pData = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(!pData || pData->formats().isEmpty());
    }
}

TEST(KqClipboard, MimeTypesOfFormatNames)
{
    // A Windows format name maps to its MIME type, a plain name gets the application prefix, and a
    // name that is already a MIME type is kept.
    EXPECT_EQ(TKqClipboard::MimeTypeOf(QStringLiteral("HTML Format")), QStringLiteral("text/html"));
    EXPECT_EQ(TKqClipboard::MimeTypeOf(QStringLiteral("rows")), QStringLiteral("application/x-velq-rows"));
    EXPECT_EQ(TKqClipboard::MimeTypeOf(QStringLiteral("image/png")), QStringLiteral("image/png"));
}

TEST(KqClipboard, HtmlWithoutPlainTextOffersTheFragmentAsText)
{
    // With a null plain text, the markup itself is offered as text, tags included; a given text is
    // used as it is.
    ASSERT_TRUE(HtmlToClipboard(QStringLiteral("<p>é</p>"), QString()));
    EXPECT_EQ(Clip().text(), QStringLiteral("<p>é</p>"));
    EXPECT_EQ(Clip().data(QStringLiteral("text/html")), QStringLiteral("<p>é</p>").toUtf8());
    ASSERT_TRUE(HtmlToClipboard(QStringLiteral("<p>1</p>"), QStringLiteral("1")));
    EXPECT_EQ(Clip().text(), QStringLiteral("1"));
}

} // namespace
