#include "core/FieldType.h"

#include <gtest/gtest.h>

// The narrower families sit inside the wider ones, so a caller that names a
// difference from a family can never step outside it.
TEST(FieldTypeFamilies, NarrowFamiliesLieInsideTheWideOnes)
{
    for (int n = 0; n < kFieldTypeCount; ++n) {
        const auto type = static_cast<TFieldType>(n);
        SCOPED_TRACE(FieldTypeEnumName(type).toStdString());
        if (IsIntegerFieldType(type) || IsClassicNumberFieldType(type)) {
            EXPECT_TRUE(IsNumericFieldType(type));
        }
        if (IsBinaryValueFieldType(type)) {
            EXPECT_TRUE(IsBinaryFieldType(type));
        }
        if (IsCharacterFieldType(type)) {
            EXPECT_TRUE(IsStringFieldType(type));
        }
        EXPECT_FALSE(IsNumericFieldType(type) && (IsBinaryFieldType(type) || IsStringFieldType(type)));
        EXPECT_FALSE(IsBinaryFieldType(type) && IsStringFieldType(type));
    }
    EXPECT_TRUE(IsNumericFieldType(ftLargeUint));
    EXPECT_FALSE(IsClassicNumberFieldType(ftLargeUint));
    EXPECT_FALSE(IsCharacterFieldType(ftGuid));
    EXPECT_TRUE(IsCharacterFieldType(ftOraClob));
    EXPECT_FALSE(IsBinaryValueFieldType(ftObject));
}
