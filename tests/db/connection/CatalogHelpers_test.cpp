/*
 * Covers three independent lookup helpers: synonym names to their targets, object names to
 * comments, and field types to display names or from OLE DB codes. Their shared theme is what a
 * lookup answers when nothing matches, which differs: the synonym list returns the name it was
 * given, the dictionary an empty string.
 */
#include "db/connection/CommentDictionary.h"
#include "db/connection/FieldTypeNames.h"
#include "db/connection/PublicSynonymList.h"

#include <gtest/gtest.h>

TEST(PublicSynonymList, ConvertsNamesToTargets)
{
    TPublicSynonymList list;
    list.AddSynonym(QStringLiteral("EMP"), QStringLiteral("HR.EMPLOYEES"));
    list.AddSynonym(QStringLiteral("AUDIT"), QString());
    list.AddSynonym(QStringLiteral("emp"), QStringLiteral("hr.employees"));
    list.AddSynonym(QStringLiteral("DEPT2"), QStringLiteral("HR.DEPARTMENTS"));

    // The items come out sorted, not in the order added. "emp" equals "EMP" without case, so the
    // later entry is dropped and the first target stays.
    EXPECT_EQ(list.Items(), (QStringList { "AUDIT=", "DEPT2=HR.DEPARTMENTS", "EMP=HR.EMPLOYEES" }));
    EXPECT_EQ(list.Convert(QStringLiteral("emp")), QStringLiteral("HR.EMPLOYEES"));
    // DEPT is just the beginning of DEPT2, so the whole name has to match.
    EXPECT_EQ(list.Convert(QStringLiteral("DEPT")), QStringLiteral("DEPT"));
    // AUDIT is listed but has no target, so the caller's own spelling comes back instead of an
    // empty name.
    EXPECT_EQ(list.Convert(QStringLiteral("Audit")), QStringLiteral("Audit"));
}

TEST(CommentDictionary, IgnoreCaseNormalisesKeys)
{
    TCommentDictionary exact;
    exact.Put(QStringLiteral("[dbo].[Orders]"), QStringLiteral("受注"));
    EXPECT_EQ(exact.Get(QStringLiteral("DBO.ORDERS")), QString());
    EXPECT_EQ(exact.Get(QStringLiteral("[dbo].[Orders]")), QStringLiteral("受注"));

    TCommentDictionary loose;
    loose.SetIgnoreCase(true);
    loose.Put(QStringLiteral("[dbo].[Orders]"), QStringLiteral("受注"));
    // With case ignored, brackets and double quotes are dropped from the key too. Both spellings
    // therefore share one entry, and the later Put replaces the comment.
    loose.Put(QStringLiteral("\"DBO\".\"ORDERS\""), QStringLiteral("注文"));
    EXPECT_EQ(loose.Count(), 1);
    EXPECT_EQ(loose.Get(QStringLiteral("dbo.orders")), QStringLiteral("注文"));
    EXPECT_TRUE(loose.ContainsKey(QStringLiteral("DBO.ORDERS")));
    EXPECT_EQ(loose.Get(QStringLiteral("dbo.customers")), QString());
}

TEST(FieldTypeNames, DisplayNames)
{
    // A type without a display name, even a declared one such as ftLargeUint, falls back to
    // (Unknown).
    const std::pair<TFieldType, const char *> cases[] = {
        { ftSmallint, "(SmallInt)" },
        { ftString, "(String)" },
        { ftInteger, "(Integer)" },
        { ftWideMemo, "(WideMemo)" },
        { ftSingle, "(Single)" },
        { ftTimeStampOffset, "(TimeStampOffset)" },
        { ftUnknown, "(Unknown)" },
        { ftLargeUint, "(Unknown)" },
        { TFieldType(200), "(Unknown)" },
    };
    for (const auto &[type, name] : cases)
        EXPECT_EQ(FieldTypeToTypeName(type), QString::fromLatin1(name)) << int(type);
}

TEST(FieldTypeNames, OleDbTypeCodes)
{
    // 8195 is 8192 + 3 and gives the same answer as 8192 alone. The code -1 gives ftString, while
    // 0 and 13 give ftUnknown.
    const std::pair<int, TFieldType> cases[] = {
        { 8195, ftArray },
        { 8192, ftArray },
        { 130, ftString },
        { 201, ftMemo },
        { 128, ftBytes },
        { 0, ftUnknown },
        { 13, ftUnknown },
        { 16, ftSmallint },
        { 19, ftInteger },
        { 139, ftFloat },
        { 6, ftCurrency },
        { 64, ftDateTime },
        { 9, ftIDispatch },
        { 11, ftBoolean },
        { 138, ftVariant },
        { 14, ftBCD },
        { 21, ftLargeint },
        { 72, ftGuid },
        { 205, ftBlob },
        { 133, ftDate },
        { 134, ftTime },
        { 136, ftDataSet },
        { 8, ftString },
        { 202, ftString },
        { -1, ftString },
    };
    for (const auto &[code, type] : cases)
        EXPECT_EQ(OleDbTypeToFieldType(code), type) << code;
}
