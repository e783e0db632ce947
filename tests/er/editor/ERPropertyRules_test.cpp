/*
 * Checks the rules behind the property panels: which panel an object gets, and how stored values
 * turn into the text or list entry shown and back again. Most cases are tables that run a value in
 * both directions, so the tables also record where a value does not survive the trip. The font
 * size test changes the default locale of the whole process and has to put it back.
 */
#include "core/VelqError.h"
#include "er/editor/ERPropertyRules.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(ERPropertyRules, EachKindHasItsPanelWithViewsAndSubtypesBeforeEntities)
{
    TERDocument Doc;
    const TERView View(&Doc, QStringLiteral("V"), QString());
    const TERSubtype Subtype(&Doc, QStringLiteral("S"), QString());
    const TEREntity Entity(&Doc, QStringLiteral("E"), QString());
    const TERLine Line(&Doc);
    const TERShape Shape(&Doc);
    const TERRelation Relation(&Doc);
    const TERComment Comment(&Doc);
    // The kind comes from the object's own type, so nothing needs adding to the document. A null
    // pointer and the document itself get the empty panel.
    const struct
    {
        const TERObject *Object;
        TERPropertyKind Kind;
    } Cases[]
        = { { &View, pkView }, { &Line, pkLine }, { &Shape, pkShape }, { &Subtype, pkSubtype }, { &Entity, pkEntity },
              { &Relation, pkRelation }, { &Comment, pkComment }, { nullptr, pkEmpty }, { &Doc, pkEmpty } };
    for (const auto &Case : Cases)
        EXPECT_EQ(ERPropertyKind(Case.Object), Case.Kind) << int(Case.Kind);
}

TEST(ERPropertyRules, CommentTextRoundTripsThroughTheTextBox)
{
    // The model's one-line form: a backslash doubled, a line break as "\n".
    const QString sModel = QStringLiteral("C:\\\\temp\\nsecond line\\n\\nafter an empty one");
    // C++ escaping doubles once more: four backslashes in the literal are two in the model and one
    // in the text box.
    const QString sMemo = CommentTextToMemo(sModel);
    EXPECT_EQ(sMemo, QStringLiteral("C:\\temp\nsecond line\n\nafter an empty one"));
    EXPECT_EQ(MemoToCommentText(sMemo), sModel);
    // A CR LF pair becomes one break, not two.
    EXPECT_EQ(MemoToCommentText(QStringLiteral("a\r\nb")), QStringLiteral("a\\nb"));
}

TEST(ERPropertyRules, FontSizeKeysTextAndRange)
{
    // A key is judged against the text already there: the first point after "9" passes, a second
    // after "9." does not.
    const struct
    {
        const char *pText;
        char cKey;
        bool bAccepted;
    } Keys[] = { { "", '9', true }, { "9", '.', true }, { "9.", '.', false }, { "9.5", '\b', true },
        { "9", 'a', false }, { "9", ',', false }, { "9", '-', false }, { "9", ' ', false } };
    for (const auto &Key : Keys)
        EXPECT_EQ(TFontSizeRules::KeyAccepted(QString::fromLatin1(Key.pText), QLatin1Char(Key.cKey)), Key.bAccepted)
            << Key.pText << " + " << Key.cKey;
    // QChar::isDigit() accepts this character, so the rule has to be narrower than that.
    EXPECT_FALSE(TFontSizeRules::KeyAccepted(QString(), QChar(0x0663))) << "an Arabic-Indic digit";

    // "." in every locale, since "." is what the entry lets the user type.
    const QLocale Kept;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TFontSizeRules::Text(9), QStringLiteral("9"));
    EXPECT_EQ(TFontSizeRules::Text(10.5), QStringLiteral("10.5"));
    EXPECT_DOUBLE_EQ(TFontSizeRules::Read(QStringLiteral("9.5")), 9.5);
    // EXPECT goes on after a failure, so this line is still reached. An ASSERT above would return
    // early and leave German set for later tests.
    QLocale::setDefault(Kept);

    // Outside 3 to 24 the nearer limit replaces the text. Inside, the text comes back untouched,
    // so "9." keeps its point.
    const struct
    {
        const char *pText;
        const char *pClamped;
    } Sizes[] = { { "2.5", "3" }, { "0", "3" }, { "30", "24" }, { "24", "24" }, { "3", "3" }, { "9.", "9." },
        { "12.5", "12.5" } };
    for (const auto &Size : Sizes)
        EXPECT_EQ(TFontSizeRules::Clamped(QString::fromLatin1(Size.pText)), QString::fromLatin1(Size.pClamped));

    // Text without a finite number raises an error instead of being clamped, so "inf" does not
    // become 24.
    for (const QString &sBad : { QString(), QStringLiteral("."), QStringLiteral("inf") }) {
        try {
            TFontSizeRules::Clamped(sBad);
            ADD_FAILURE() << "no error for '" << sBad.toStdString() << "'";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' は有効な浮動小数点数値ではありません。").arg(sBad));
        }
    }
}

TEST(ERPropertyRules, LineTypeEntriesHaveNoneForNoLine)
{
    // ltNone shares entry 0 with ltSolid, so a round trip through the list turns it solid.
    const struct
    {
        TERLineType Stored;
        int nEntry;
        TERLineType Saved;
    } Cases[] = {
        { ltSolid, 0, ltSolid },
        { ltNone, 0, ltSolid },
        { ltDash, 1, ltDash },
        { ltDashDot, 2, ltDashDot },
        { ltDashDotDot, 3, ltDashDotDot },
    };
    for (const auto &Case : Cases) {
        EXPECT_EQ(ERLineTypeEntry(Case.Stored), Case.nEntry) << int(Case.Stored);
        EXPECT_EQ(ERLineTypeFromEntry(Case.nEntry), Case.Saved) << int(Case.Stored);
    }
    // Qt's index for no selection falls back to solid as well.
    EXPECT_EQ(ERLineTypeFromEntry(-1), ltSolid);
}

TEST(ERPropertyRules, RoundRectRadiusIsTenthsOfAMillimetreWithHalvesToEven)
{
    // Millimetres become tenths: 0.25 is 2.5 tenths and rounds to 2, 0.35 is 3.5 and rounds to 4.
    // Blanks around the number are ignored, while a decimal comma, nan or a value too large for an
    // int gives no result.
    const struct
    {
        const char *pText;
        std::optional<int> nStored;
        const char *pShown;
    } Cases[] = {
        { "2.5", 25, "2.5" },
        { "0.04", 0, "0.0" },
        { "0.25", 2, "0.2" },
        { "0.35", 4, "0.4" },
        { " 3 ", 30, "3.0" },
        { "abc", std::nullopt, "" },
        { "", std::nullopt, "" },
        { "2,5", std::nullopt, "" },
        { "1e300", std::nullopt, "" },
        { "nan", std::nullopt, "" },
    };
    for (const auto &Case : Cases) {
        const std::optional<int> nStored = TERRoundRectRules::Read(QString::fromLatin1(Case.pText));
        EXPECT_EQ(nStored, Case.nStored) << Case.pText;
        if (nStored) {
            EXPECT_EQ(TERRoundRectRules::Text(*nStored), QLatin1String(Case.pShown)) << Case.pText;
        }
    }
}
