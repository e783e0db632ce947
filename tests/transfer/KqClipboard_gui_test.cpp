#include "transfer/DataSetHtml.h"
#include "transfer/KqClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_TRUE(data.hasFormat(QStringLiteral("application/x-velq-empty")));
    EXPECT_TRUE(data.data(QStringLiteral("application/x-velq-empty")).isEmpty());
}

TEST(KqClipboard, EmptyTextAndListClear)
{
    ASSERT_TRUE(TKqClipboard::ToClipboard(QStringLiteral("before")));
    TKqClipboardDataList none;
    EXPECT_TRUE(TKqClipboard::ToClipboard(QString(), &none));
    const QMimeData *pData = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!pData || pData->formats().isEmpty());
}

// The blocks are one text/plain, as text and as UTF-8, whichever a paste
// asks for first; a character split over two blocks stays whole.
TEST(KqClipboard, TextBlocksAreOnePlainText)
{
    const QString sText = QStringLiteral("a,é\r\n日本\U0001F600z");
    const qsizetype nSplit = sText.indexOf(QStringLiteral("\U0001F600")) + 1; // between the surrogates
    const QStringList blocks { sText.left(nSplit), QString(), sText.mid(nSplit) };
    for (const bool bBytesFirst : { false, true }) {
        SCOPED_TRACE(bBytesFirst);
        ASSERT_TRUE(TKqClipboard::TextBlocksToClipboard(blocks));
        const QMimeData &data = Clip();
        EXPECT_EQ(data.formats(), QStringList { QStringLiteral("text/plain") });
        EXPECT_TRUE(data.hasText());
        if (bBytesFirst)
            EXPECT_EQ(data.data(QStringLiteral("text/plain")), sText.toUtf8());
        EXPECT_EQ(data.text(), sText);
        EXPECT_EQ(data.data(QStringLiteral("text/plain")), sText.toUtf8());
        EXPECT_TRUE(data.data(QStringLiteral("text/html")).isEmpty());
    }

    for (const QStringList &empty : { QStringList(), QStringList { QString(), QString() } }) {
        ASSERT_TRUE(TKqClipboard::ToClipboard(QStringLiteral("before")));
        EXPECT_TRUE(TKqClipboard::TextBlocksToClipboard(empty));
        const QMimeData *pData = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(!pData || pData->formats().isEmpty());
    }
}

TEST(KqClipboard, MimeTypesOfFormatNames)
{
    EXPECT_EQ(TKqClipboard::MimeTypeOf(QStringLiteral("HTML Format")), QStringLiteral("text/html"));
    EXPECT_EQ(TKqClipboard::MimeTypeOf(QStringLiteral("rows")), QStringLiteral("application/x-velq-rows"));
    EXPECT_EQ(TKqClipboard::MimeTypeOf(QStringLiteral("image/png")), QStringLiteral("image/png"));
}

TEST(KqClipboard, HtmlWithoutPlainTextOffersTheFragmentAsText)
{
    ASSERT_TRUE(HtmlToClipboard(QStringLiteral("<p>é</p>"), QString()));
    EXPECT_EQ(Clip().text(), QStringLiteral("<p>é</p>"));
    EXPECT_EQ(Clip().data(QStringLiteral("text/html")), QStringLiteral("<p>é</p>").toUtf8());
    ASSERT_TRUE(HtmlToClipboard(QStringLiteral("<p>1</p>"), QStringLiteral("1")));
    EXPECT_EQ(Clip().text(), QStringLiteral("1"));
}

} // namespace
