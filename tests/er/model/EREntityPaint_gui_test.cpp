/*
 * Draws entities with a real QPainter onto an image, where fonts have their true widths. One test
 * runs through the view modes and asserts little beyond getting to the end, with the picture saved
 * on request; the other reads the pixels back to see whether text runs out past the right edge of
 * its box. In both the document gets the painter first, then the page mode is set and the entity
 * placed, fitted and drawn, and the painter is ended before the image is used.
 */
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every level on a real painter, in colour and monochrome; the picture is
// for a person to look at and never compared.
TEST(EREntityPaintTest, RealPainterDrawsEveryLevel)
{
    QImage Image(1400, 700, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    TERDocument Doc;
    Doc.SetCanvas(&Painter);
    Doc.SetShowTag(true);
    Doc.FindAttributeText = QStringLiteral("amount");
    int nX = 60;
    // Walks the view modes as integers and casts back below, which relies on the enumerators from
    // vmEntity to vmAttrLandPandType2 having consecutive values.
    for (int Mode = vmEntity; Mode <= vmAttrLandPandType2; ++Mode) {
        for (bool bColor : {true, false}) {
            auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("ORDERS"), QStringLiteral("注文")));
            Entity->Tag = QStringLiteral("sales");
            Entity->EffectMode = bColor ? emGradation : emNone;
            Entity->BkColor = 0xE0F0FF;
            Entity->Color = 0x800000;
            // Name, logical name, type and key position; the position is text so that one array
            // can hold them all, and "-1" marks a column outside the key.
            const char *const columns[][4] = {{"ORDER_ID", "注文ID", "INTEGER", "0"},
                {"CUSTOMER_ID", "顧客ID", "INTEGER", "-1"}, {"AMOUNT", "金額", "NUMERIC(10,2)", "-1"},
                {"NOTE", "備考", "VARCHAR(200)", "-1"}};
            for (const auto &c : columns) {
                auto Attribute = std::make_unique<TERAttribute>();
                Attribute->PName = QString::fromUtf8(c[0]);
                Attribute->LName = QString::fromUtf8(c[1]);
                Attribute->DataType = QString::fromUtf8(c[2]);
                Attribute->KeyIdx = QByteArray(c[3]).toInt();
                Attribute->NotNull = Attribute->KeyIdx == 0;
                Attribute->IsFkFlag = Attribute->PName == QStringLiteral("CUSTOMER_ID");
                Attribute->Enable = Attribute->PName != QStringLiteral("NOTE");
                Entity->Attributes().AddAttribute(std::move(Attribute));
            }
            // Colour goes in the upper half and monochrome in the lower, with odd modes 150 pixels
            // further down: 40 and 190, or 380 and 530. P2L turns these pixels into the units
            // SetPosition takes.
            const int nY = (bColor ? 40 : 380) + Mode % 2 * 150;
            Entity->SetPosition(QStringLiteral("Main"), Doc.P2L(nX), Doc.P2L(nY));
            Doc.GetCurrentPageInfo()->ViewMode = static_cast<TERViewMode>(Mode);
            Doc.SetShowDisableAttributes(true);
            Entity->Fit();
            // Set after Fit, which works the flag out from the relations. There are none here, so
            // setting it earlier would be undone.
            Entity->Dependence = Mode % 3 == 0;
            Entity->NoDDL = Mode == vmAttrAndType;
            Entity->DrawShadow();
            Entity->Draw(Mode == vmAttribute, bColor, false);
            // Moves on only after the monochrome copy, so both copies share a column. An even mode
            // advances by a third of its width, as the next one sits lower and may overlap it
            // sideways.
            if (!bColor)
                nX += static_cast<int>(Entity->PPosition().Width) / (Mode % 2 ? 1 : 3) + 30;
        }
    }
    Painter.end();
    EXPECT_FALSE(Image.isNull());
    const QString sOut = qEnvironmentVariable("VELQ_ER_IMAGE_OUT");
    // With the variable unset or empty no picture is written.
    if (!sOut.isEmpty())
        Image.save(sOut);
}

} // namespace

namespace {

// At every zoom the texts of an entity stay inside its box: the box is as
// wide as its texts are drawn, not as they would be drawn unzoomed.
TEST(EREntityPaintTest, TextsStayInTheBoxAtEveryZoom)
{
    for (const int nScale : {40, 60, 75, 100, 130}) {
        for (const TERViewMode Mode : {vmAttribute, vmAttrAndType, vmAttrLandPandType2}) {
            SCOPED_TRACE(nScale);
            SCOPED_TRACE(int(Mode));
            QImage Image(900, 500, QImage::Format_RGB32);
            Image.fill(Qt::white);
            QPainter Painter(&Image);
            TERDocument Doc;
            Doc.SetCanvas(&Painter);
            Doc.SetScale(nScale);
            Doc.GetCurrentPageInfo()->ViewMode = Mode;
            auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("ORDER_LINES"), QStringLiteral("注文明細")));
            // Wide letters, narrow names and Japanese text scale differently in real fonts. Each
            // serves as physical and logical name, so modes that show both get two long columns.
            for (const char *pszName : {"LINE_IDENTIFIER_NUMBER", "WWWWWWWWWWWWWWWW", "mmmmmmmmmmmmmmmmmmmm", "商品名称の長い名前"}) {
                auto Attribute = std::make_unique<TERAttribute>();
                Attribute->PName = QString::fromUtf8(pszName);
                Attribute->LName = QString::fromUtf8(pszName);
                Attribute->DataType = QStringLiteral("VARCHAR(200)");
                Entity->Attributes().AddAttribute(std::move(Attribute));
            }
            Entity->SetPosition(QStringLiteral("Main"), Doc.P2L(20), Doc.P2L(20));
            Entity->Fit();
            // Drawn without colour, focus or shadow, so that nothing but overflowing text should
            // darken the area to the right of the box.
            Entity->Draw(false, false, false);
            Painter.end();
            const TERPosition &Box = Entity->PPosition();
            // Leaves a little room for the edge itself: a right side at 220.3 gives 222, and the
            // scan starts at 223.
            const int nRight = int(std::ceil(Box.Left + Box.Width)) + 1;
            int nSpill = 0;
            // Scans only the height of the box; the title stands above it and may be wider.
            for (int y = int(Box.Top); y < int(Box.Top + Box.Height) && y < Image.height(); ++y) {
                for (int x = nRight + 1; x < Image.width(); ++x) {
                    // The background is white, 255, so a grey below 160 is a clear stroke and not
                    // the faint rim of a smoothed one.
                    if (qGray(Image.pixel(x, y)) < 160)
                        ++nSpill;
                }
            }
            EXPECT_EQ(nSpill, 0);
        }
    }
}

} // namespace
