#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridPaint.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace KVDBGridPaint;

namespace {

// A grid over ID, NAME, FLAG (Boolean) and NOTE with cached updates, probed
// pixel by pixel offscreen.
class KVDBGridPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        ds.AddFieldDef(QStringLiteral("FLAG"), ftBoolean);
        ds.AddFieldDef(QStringLiteral("NOTE"), ftString, 20);
        ds.CreateDataSet();
        for (int i = 1; i <= 20; ++i)
            ds.AppendRecord({ i, i == 2 ? QVariant() : QVariant(QStringLiteral("xxABCxx")),
                              i == 3 ? QVariant() : QVariant(i % 2 == 1), QStringLiteral("n%1").arg(i) });
        ds.SetCachedUpdates(true);
        ds.First();
        grid.resize(900, 400);
        grid.SetBackgroundColorIndex(bciNone);
        grid.show();
        grid.SetDataSource(&source);
        for (int c = 1; c <= 4; ++c)
            grid.SetColWidths(c, 200);
    }

    QImage Shot() { return grid.viewport()->grab().toImage(); }
    // The cell of a field (1-based column) and record (1-based).
    QRect Cell(int nField, int nRecNo) const { return grid.CellRect(nField, nRecNo); }
    static QColor At(const QImage &image, QPoint p) { return image.pixelColor(p); }
    // The darkest channel sum in a rectangle: where text or marks are.
    static int Darkest(const QImage &image, const QRect &rect)
    {
        int darkest = 3 * 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                darkest = std::min(darkest, c.red() + c.green() + c.blue());
            }
        return darkest;
    }
    // Text drawn in the error red, antialiased or not.
    static bool HasReddish(const QImage &image, const QRect &rect)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 150 && c.blue() < 100)
                    return true;
            }
        return false;
    }
    static bool HasColor(const QImage &image, const QRect &rect, const QColor &color)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }

    TMemDataSet ds;
    TDataSource source { &ds };
    TKVDBGrid grid;
};

} // namespace

TEST_F(KVDBGridPaintTest, NullTextIsGreyAndKeysMarkersAndCheckBoxesShow)
{
    grid.SetKeyFields(QStringLiteral("ID"));
    grid.SetMarker(QStringLiteral("abc"));
    const QImage image = Shot();
    // NULL in NAME of record 2: grey text, nothing darker.
    const QRect nullCell = Cell(2, 2).adjusted(2, 2, -2, -2);
    EXPECT_GE(Darkest(image, nullCell), 3 * 0x70);
    EXPECT_LE(Darkest(image, nullCell), 3 * 0x90);
    // The key column's background, away from its text on the right.
    const QRect key = Cell(1, 3);
    EXPECT_EQ(At(image, QPoint(key.left() + 3, key.bottom() - 2)), QColor(0xFF, 0xCC, 0xAA));
    // The marker's background on a matching cell of another record.
    const QRect marked = Cell(2, 4);
    EXPECT_EQ(At(image, QPoint(marked.right() - 3, marked.bottom() - 2)), QColor(0xFF, 0xFF, 0x66));
    // A check box in the middle of a True cell, none in the NULL one.
    const QRect trueBox = Cell(3, 5);
    const QRect nullBox = Cell(3, 3);
    const QRect centre(trueBox.center() - QPoint(5, 5), QSize(10, 10));
    EXPECT_LT(Darkest(image, centre), 3 * 200);
    EXPECT_EQ(Darkest(image, QRect(nullBox.center() - QPoint(5, 5), QSize(10, 10))), 3 * 255);
}

TEST_F(KVDBGridPaintTest, ChangedValuesGetTheRedTriangle)
{
    ds.SetRecNo(4);
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("changed"));
    ds.FieldByName(QStringLiteral("NAME"))->SetAsVariant(QVariant());
    ds.Post();
    ds.SetRecNo(1);
    const QColor red(0xFF, 0x28, 0x00);
    QImage image = Shot();
    EXPECT_EQ(At(image, Cell(4, 4).topLeft() + QPoint(1, 1)), red);
    EXPECT_NE(At(image, Cell(2, 4).topLeft() + QPoint(1, 1)), red); // changed to NULL
    EXPECT_NE(At(image, Cell(4, 5).topLeft() + QPoint(1, 1)), red);
    ds.Insert();
    image = Shot();
    EXPECT_FALSE(HasColor(image, QRect(Cell(4, 5).topLeft(), QSize(3, 3)), red));
    ds.Cancel();
}

TEST_F(KVDBGridPaintTest, AFailingFieldShowsErrorAndTheRestStillPaints)
{
    ds.SetRecNo(2);
    grid.OnViewTextEvent = [](TKVDBGridCore *, TField *field, QString &text, TViewTextEventMode) {
        if (field->FieldName() == QLatin1String("NOTE"))
            throw EVelqError(QStringLiteral("read failed"));
        text = field->AsString();
    };
    const QImage image = Shot();
    EXPECT_TRUE(HasReddish(image, Cell(4, 3)));
    EXPECT_FALSE(HasReddish(image, Cell(2, 3)));
    EXPECT_LT(Darkest(image, Cell(1, 3).adjusted(0, 2, 0, -2)), 3 * 128);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grid.DataLink()->ActiveRecord(), 1);
}

TEST_F(KVDBGridPaintTest, CellTextsForDefaultsAndNullBooleans)
{
    grid.DefaultExpressions() << QStringLiteral("NAME=now()") << QStringLiteral("NOTE='x'");
    ds.FieldByName(QStringLiteral("NOTE"))->SetRequired(true);
    ds.Insert();
    EXPECT_EQ(DefaultDataCellText(grid, *ds.FieldByName(QStringLiteral("NAME"))).sText,
              NullDisplayText() + " (Default: now())");
    const TDataCellText required = DefaultDataCellText(grid, *ds.FieldByName(QStringLiteral("NOTE")));
    EXPECT_EQ(required.sText, "='x'");
    EXPECT_EQ(required.Kind, dckNull);
    ds.Cancel();
    ds.SetRecNo(3);
    EXPECT_EQ(DefaultDataCellText(grid, *ds.FieldByName(QStringLiteral("FLAG"))).sText, NullDisplayText());
    ds.SetRecNo(4);
    EXPECT_EQ(DefaultDataCellText(grid, *ds.FieldByName(QStringLiteral("FLAG"))).Kind, dckCheckBox);
}

TEST_F(KVDBGridPaintTest, OptionsKeepGridLinesForThePainterOnly)
{
    EXPECT_TRUE(grid.Options() & goVertLine);
    EXPECT_FALSE(grid.TCustomGrid::Options() & (goVertLine | goHorzLine | goFixedVertLine | goFixedHorzLine));
    grid.SetOptions(grid.Options() & ~TGridOptions(goVertLine));
    EXPECT_FALSE(grid.Options() & goVertLine);
    EXPECT_TRUE(grid.Options() & goHorzLine);
}

// An unsigned 64-bit column paints as a number: right-aligned, with the light
// ticks between digit groups that a text column of the same digits lacks.
TEST(KVDBGridPaintNumbers, UnsignedLargeIntegersPaintAsNumbers)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("U"), ftLargeUint);
    ds.AddFieldDef(QStringLiteral("S"), ftString, 30);
    ds.CreateDataSet();
    // Probed on the second record: the first holds the highlighted current cell.
    for (int i = 0; i < 2; ++i)
        ds.AppendRecord({ QStringLiteral("18446744073709551615"), QStringLiteral("18446744073709551615") });
    ds.First();
    TDataSource source { &ds };
    TKVDBGrid grid;
    grid.resize(900, 200);
    grid.SetBackgroundColorIndex(bciNone);
    grid.show();
    grid.SetDataSource(&source);
    grid.SetColWidths(1, 400);
    grid.SetColWidths(2, 400);
    const QImage image = grid.viewport()->grab().toImage();
    const QColor tick(0xBB, 0xBB, 0xBB);
    // The ticks stand between the baseline and the cell's bottom edge.
    const auto ticksBelowText = [&](const QRect &cell) {
        int n = 0;
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            bool bTick = false;
            for (int y = cell.bottom() - 4; y < cell.bottom(); ++y)
                bTick = bTick || image.pixelColor(x, y) == tick;
            n += bTick ? 1 : 0;
        }
        return n;
    };
    const auto hasInk = [&](const QRect &rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < 3 * 128)
                    return true;
            }
        return false;
    };
    const QRect number = grid.CellRect(1, 2).adjusted(2, 2, -2, -2);
    const QRect text = grid.CellRect(2, 2).adjusted(2, 2, -2, -2);
    EXPECT_EQ(ticksBelowText(grid.CellRect(1, 2)), 6);
    EXPECT_EQ(ticksBelowText(grid.CellRect(2, 2)), 0);
    EXPECT_FALSE(hasInk(QRect(number.topLeft(), QSize(number.width() / 3, number.height()))));
    EXPECT_TRUE(hasInk(QRect(number.center().x(), number.top(), number.width() / 2, number.height())));
    EXPECT_TRUE(hasInk(QRect(text.topLeft(), QSize(text.width() / 3, text.height()))));
}
