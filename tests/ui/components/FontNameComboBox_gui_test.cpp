/*
 * Checks which faces the filters let into the font list, how a value maps to an entry, and when a
 * choice becomes the value. The list comes from installed fonts, so DejaVu Sans, Sans Mono and
 * Serif have to be present. The test of the drawn TrueType mark needs none of them.
 */
#include "ui/components/FontNameComboBox.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A name that is not listed also gives false, so a true result proves both the entry and its mark.
bool TrueTypeAt(const TFontNameComboBox &combo, const QString &name)
{
    const int i = combo.findText(name);
    return i >= 0 && combo.itemData(i, TFontNameComboBox::TrueTypeRole).toBool();
}

} // namespace

TEST(FontNameComboBoxTest, FixedPitchAloneListsMonospacedFacesWithTheMark)
{
    TFontNameComboBox combo;
    // Proves the proportional face is installed, so its absence further down is the work of the
    // filter.
    ASSERT_GE(combo.findText(QStringLiteral("DejaVu Sans")), 0);
    combo.SetCollectFilters({ fnfDevice, fnfVector, fnfTrueType, fnfJapanese, fnfFixedPitch });
    combo.SetExclusiveFilters({ fnfFixedPitch });
    EXPECT_TRUE(TrueTypeAt(combo, QStringLiteral("DejaVu Sans Mono")));
    EXPECT_LT(combo.findText(QStringLiteral("DejaVu Sans")), 0);

    combo.SetCollectFilters({});
    EXPECT_EQ(combo.count(), 0);
}

TEST(FontNameComboBoxTest, ValueSelectsItsEntryOrShowsAnUnknownName)
{
    TFontNameComboBox combo;
    combo.SetValue(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("DejaVu Sans Mono"));

    combo.SetValue(QStringLiteral("No Such Face"));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.placeholderText(), QStringLiteral("No Such Face"));

    combo.SetValue(QString());
    combo.SetUsingNoSelect(true);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.itemText(0), QString());
}

TEST(FontNameComboBoxTest, ChoosingAnEntryTakesItAsValue)
{
    TFontNameComboBox combo;
    int nChanges = 0;
    combo.OnChange = [&nChanges](TFontNameComboBox *) { ++nChanges; };
    const int i = combo.findText(QStringLiteral("DejaVu Serif"));
    ASSERT_GE(i, 0);
    combo.setCurrentIndex(i);
    // setCurrentIndex does not send activated, the signal Qt sends for a user's choice, so it is
    // emitted by hand. Both steps together must count as one change.
    emit combo.activated(i);
    EXPECT_EQ(combo.Value(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(nChanges, 1);
}

TEST(FontNameComboBoxTest, TrueTypeMarkIsTransparentAtItsBackground)
{
    const QImage mark = TFontNameComboBox::TrueTypeMark(Qt::black);
    EXPECT_EQ(mark.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(mark.pixel(0, 15)), 0);
    EXPECT_EQ(mark.pixelColor(9, 6), QColor(Qt::black));
    EXPECT_EQ(mark.pixelColor(2, 2), QColor(Qt::gray));
}
