/*
 * Tests the manager that holds the user's parameter definitions and applies them to SQL. Applying
 * finds the colon markers outside quotes and comments, converts each definition's text to its
 * type, adds it to a parameter list and rewrites the marker as :p0, :p1 and so on. Other tests
 * cover registering the names found in SQL, saving to and loading from the settings store, and the
 * tab-separated clipboard form. The fixture shares one manager per test and changes a global
 * option, which has to be put back afterwards.
 */
#include "SqlSettingsFixture.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

namespace {

const TSqlQuoteRules kPlain;

// A manager over an empty store of its own, with fixed "." and yyyy/mm/dd
// conversions and colon markers on.
class ParamManagerTest : public SqlSettingsTest
{
protected:
    // The order matters. The base class prepares the store first, and the manager comes last
    // because its constructor loads the stored list. That is also why it sits behind a pointer and
    // is not a plain member.
    void SetUp() override
    {
        SqlSettingsTest::SetUp();
        m_OldMode = GlobalOption().SqlParameterMode;
        GlobalOption().SqlParameterMode = spmCollon;
        m_pManager = std::make_unique<TParamManager>();
    }

    void TearDown() override
    {
        // The option is global, so without this a test that changes the mode would affect later
        // ones.
        GlobalOption().SqlParameterMode = m_OldMode;
        SqlSettingsTest::TearDown();
    }

    TParamManager &Manager() { return *m_pManager; }

    // The message of the error that applying raises.
    QString ApplyError(QString sSql, TKqExParameters &Params)
    {
        // The SQL is taken by value because applying rewrites its argument, so callers can pass
        // literals. The parameters are taken by reference so that a test can check what a failed
        // call left in them.
        try {
            Manager().ApplyParam(sSql, Params, kPlain);
        } catch (const EVelqError &e) {
            return e.Message();
        }
        // No real message has this text, so a call that succeeds by mistake shows up clearly in
        // the comparison.
        return QStringLiteral("(no error)");
    }

    std::unique_ptr<TParamManager> m_pManager;

private:
    TSqlParameterMode m_OldMode = spmNone;
};

} // namespace

TEST_F(ParamManagerTest, ApplyBindsEachMarkerPositionallyAndMapsPositionsBack)
{
    Manager().AddParam(QStringLiteral("a"), ftString, false, QStringLiteral("x"));
    QString sSql = QStringLiteral("SELECT :a");
    TKqExParameters Params;
    TPositionMap Map;
    Manager().ApplyParam(sSql, Params, kPlain, &Map);

    EXPECT_EQ(sSql, QStringLiteral("SELECT :p0"));
    ASSERT_EQ(Params.ParamCount(), 1);
    EXPECT_EQ(Params.GetParam(0).ParamName, QStringLiteral("p0"));
    // Text definitions are bound as wide strings; the number, date and boolean types further below
    // keep their own type.
    EXPECT_EQ(Params.GetParam(0).DataType, ftWideString);
    EXPECT_EQ(Params.GetParam(0).Direction, pdInput);
    EXPECT_EQ(Params.GetParam(0).Value, QVariant(QStringLiteral("x")));
    // The map is indexed by 1-based positions in the new SQL, and entry 0 is unused. "SELECT :a"
    // has 9 characters and "SELECT :p0" has 10, so there are 11 entries; the last one, for the
    // added character, gives 10, just past the end of the source.
    EXPECT_EQ(Map, TPositionMap({ -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));

    // Every occurrence is its own parameter, whatever the letter case.
    sSql = QStringLiteral("SELECT :a, :A");
    TKqExParameters Twice;
    Manager().ApplyParam(sSql, Twice, kPlain);
    EXPECT_EQ(sSql, QStringLiteral("SELECT :p0, :p1"));
    ASSERT_EQ(Twice.ParamCount(), 2);
    EXPECT_EQ(Twice.GetParam(1).ParamName, QStringLiteral("p1"));
    EXPECT_EQ(Twice.GetParam(1).Value, Twice.GetParam(0).Value);
}

TEST_F(ParamManagerTest, ApplyLeavesCastsQuotesAndCommentsUnbound)
{
    Manager().AddParam(QStringLiteral("a"), ftString, false, QStringLiteral("x"));
    // In the rules, the first flag lets a backslash escape a quote, so 'x\' :a' is one literal.
    // The second makes $$ ... $$ a quoted text.
    struct Case
    {
        const char16_t *sql;
        TSqlQuoteRules rules;
        const char16_t *expected;
        int params;
    };
    // Text in quotes is left exactly as it is. In a comment a marker's colon becomes a space, so
    // the length stays the same: ":a::b" turns into " a  b". Outside quotes a tab also becomes a
    // space, and a double colon is kept as a cast.
    const Case cases[] = {
        { u"SELECT a::int", kPlain, u"SELECT a::int", 0 },
        { u"SELECT ':a', \":a\", :a", kPlain, u"SELECT ':a', \":a\", :p0", 1 },
        { u"SELECT 1 /* :a */", kPlain, u"SELECT 1 /*  a */", 0 },
        { u"SELECT 1 -- :a::b\r\n, :a", kPlain, u"SELECT 1 --  a  b\r\n, :p0", 1 },
        // A quote in a comment is plain text and hides nothing after it.
        { u"-- don't\n/* it's */ :a", kPlain, u"-- don't\n/* it's */ :p0", 1 },
        { u"SELECT\t:a,\t'\t'", kPlain, u"SELECT :p0, '\t'", 1 },
        { u"SELECT $$ :a $$, :a", TSqlQuoteRules(false, true), u"SELECT $$ :a $$, :p0", 1 },
        { u"SELECT 'x\\' :a', :a", TSqlQuoteRules(true), u"SELECT 'x\\' :a', :p0", 1 },
        // Unclosed text runs to the end, whatever it holds.
        { u"SELECT :a /* :a", kPlain, u"SELECT :p0 /*  a", 1 },
        { u"SELECT :a, ':a\\", TSqlQuoteRules(true), u"SELECT :p0, ':a\\", 1 },
    };
    for (const Case &c : cases) {
        QString sSql = QString::fromUtf16(c.sql);
        TKqExParameters Params;
        TPositionMap Map;
        Manager().ApplyParam(sSql, Params, c.rules, &Map);
        EXPECT_EQ(sSql, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.sql).toStdString();
        EXPECT_EQ(Params.ParamCount(), c.params) << QString::fromUtf16(c.sql).toStdString();
        // One entry per character of the rewritten SQL plus the unused entry 0.
        EXPECT_EQ(Map.size(), sSql.size() + 1) << QString::fromUtf16(c.sql).toStdString();
    }
}

TEST_F(ParamManagerTest, ValuesAreBoundWithTheirTypes)
{
    struct Case
    {
        TFieldType type;
        const char16_t *text;
        TFieldType boundType;
        QVariant expected;
    };
    // Spaces around a number are ignored but belong to a string. A boolean accepts a word or a
    // number, where anything but zero is true, so -2.5 gives true. Currency is rounded to four
    // decimals, 12.345678 to 12.3457. BCD stays text because a double cannot hold its 23 digits.
    const Case cases[] = {
        { ftString, u" x ", ftWideString, QStringLiteral(" x ") },
        { ftSmallint, u" -12 ", ftSmallint, qint32(-12) },
        { ftInteger, u"2147483647", ftInteger, qint32(2147483647) },
        { ftWord, u"65535", ftWord, qint32(65535) },
        { ftBoolean, u"true", ftBoolean, true },
        { ftBoolean, u"0", ftBoolean, false },
        { ftBoolean, u"-2.5", ftBoolean, true },
        { ftFloat, u"1.5e3", ftFloat, 1500.0 },
        { ftCurrency, u"12.345678", ftCurrency, 12.3457 },
        { ftBCD, u"12345678901234567890.123", ftBCD, QStringLiteral("12345678901234567890.123") },
        { ftDate, u"2024/02/29", ftDate, QDate(2024, 2, 29) },
        { ftTime, u"13:45:30", ftTime, QTime(13, 45, 30) },
        { ftDateTime, u"2024/02/29 13:45:30", ftDateTime, QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)) },
    };
    for (const Case &c : cases) {
        // AddParam accepts duplicate names, so without this the definitions of earlier rows would
        // stay in the list beside the new one.
        Manager().Clear();
        Manager().AddParam(QStringLiteral("v"), c.type, false, QString::fromUtf16(c.text));
        QString sSql = QStringLiteral(":v");
        TKqExParameters Params;
        Manager().ApplyParam(sSql, Params, kPlain);
        ASSERT_EQ(Params.ParamCount(), 1);
        EXPECT_EQ(Params.GetParam(0).DataType, c.boundType) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(Params.GetParam(0).Value, c.expected) << QString::fromUtf16(c.text).toStdString();
    }

    // A null definition binds NULL whatever its type and text.
    Manager().Clear();
    Manager().AddParam(QStringLiteral("n"), ftInteger, true, QStringLiteral("not a number"));
    QString sSql = QStringLiteral(":n");
    TKqExParameters Params;
    Manager().ApplyParam(sSql, Params, kPlain);
    EXPECT_EQ(Params.GetParam(0).DataType, ftInteger);
    EXPECT_TRUE(Params.GetParam(0).Value.isNull());
    // By index the text of a null definition reads as empty. Looking it up by name gives the
    // stored text, as the clipboard test shows.
    EXPECT_TRUE(Manager().GetParamText(0).isEmpty());
}

TEST_F(ParamManagerTest, ApplyRejectsUnknownNamesAndBadValuesWithTheSqlUnchanged)
{
    Manager().AddParam(QStringLiteral("a"), ftString, false, QStringLiteral("x"));
    Manager().AddParam(QStringLiteral("n"), ftInteger, false, QStringLiteral("12abc"));
    TKqExParameters Params;
    // In each of these the failing marker is the first one, so no parameter has been added when
    // the error is raised. The name check comes before the lookup: "1" is reported as a bad name
    // and not as undefined, and ":=" is read as a marker named "=".
    EXPECT_EQ(ApplyError(QStringLiteral("SELECT :b"), Params), QStringLiteral("パラメータ b が定義されていません。"));
    EXPECT_EQ(ApplyError(QStringLiteral("SELECT :1"), Params), QStringLiteral("パラメータ名 \"1\" は不正です。"));
    EXPECT_EQ(ApplyError(QStringLiteral("SELECT x :"), Params), QStringLiteral("パラメータ名 \"\" は不正です。"));
    EXPECT_EQ(ApplyError(QStringLiteral("SELECT a := 1"), Params), QStringLiteral("パラメータ名 \"=\" は不正です。"));
    EXPECT_EQ(Params.ParamCount(), 0);

    // The bad value is named; the marker before it keeps its parameter.
    QString sSql = QStringLiteral("SELECT :a, :n, :a");
    // :a is bound as p0, then :n fails on 12abc and the last :a is not reached. The SQL is
    // replaced only on success, but the parameter list keeps p0, so a caller must not use the list
    // after an error.
    try {
        Manager().ApplyParam(sSql, Params, kPlain);
        FAIL() << "no conversion error";
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'12abc'"))) << e.what();
    }
    EXPECT_EQ(sSql, QStringLiteral("SELECT :a, :n, :a"));
    ASSERT_EQ(Params.ParamCount(), 1);
    EXPECT_EQ(Params.GetParam(0).ParamName, QStringLiteral("p0"));
}

TEST_F(ParamManagerTest, IncludeRegistersMissingNamesOnly)
{
    Manager().AddParam(QStringLiteral("Known"), ftInteger, false, QStringLiteral("1"));
    // Only new1 and 1 are added. :known and :NEW1 match existing names when case is ignored,
    // a::int is a cast, :s and :c and :d are in quotes or comments, and the last colon has no
    // name. The result tells whether something was added.
    EXPECT_TRUE(Manager().IncludeParam(
        QStringLiteral("SELECT :known, :new1, :NEW1, a::int, ':s' /* :c */ -- :d\n, :1, :"), kPlain));
    // Names that are no identifiers are registered as they stand too.
    ASSERT_EQ(Manager().ParamCount(), 3);
    EXPECT_EQ(Manager().GetParamName(1), QStringLiteral("new1"));
    EXPECT_EQ(Manager().GetParamType(1), ftString);
    // New names start as null text, since the SQL says nothing about their type or value.
    EXPECT_TRUE(Manager().IsParamNull(1));
    EXPECT_EQ(Manager().GetParamName(2), QStringLiteral("1"));
    EXPECT_EQ(Manager().GetParamType(0), ftInteger); // the known one is untouched

    EXPECT_FALSE(Manager().IncludeParam(QStringLiteral("SELECT :new1, a::int"), kPlain));

    // With markers switched off the SQL is not searched for names, so the list stays at three.
    GlobalOption().SqlParameterMode = spmNone;
    EXPECT_FALSE(Manager().IncludeParam(QStringLiteral("SELECT :other"), kPlain));
    EXPECT_EQ(Manager().ParamCount(), 3);
}

TEST_F(ParamManagerTest, DefinitionsAreFoundIgnoringCase)
{
    Manager().AddParam(QStringLiteral("Name"), ftString, false, QStringLiteral("1"));
    Manager().AddParam(QStringLiteral("name"), ftString, false, QStringLiteral("2")); // duplicates are allowed
    EXPECT_EQ(Manager().SearchParam(QStringLiteral("NAME")), 0);
    EXPECT_EQ(Manager().SearchParam(QStringLiteral("other")), -1);

    // SetParameter changes the first match, including its type and the letter case of its name,
    // and leaves the duplicate alone. Its arguments run name, text, null, type, unlike AddParam
    // with name, type, null, text. An unknown name, such as z below, is appended.
    Manager().SetParameter(QStringLiteral("NAME"), QStringLiteral("3"), false, ftInteger);
    EXPECT_EQ(Manager().ParamCount(), 2);
    EXPECT_EQ(Manager().GetParamName(0), QStringLiteral("NAME"));
    EXPECT_EQ(Manager().GetParamType(0), ftInteger);
    EXPECT_EQ(Manager().GetParamText(QStringLiteral("name")), QStringLiteral("3"));
    Manager().SetParameter(QStringLiteral("z"), QStringLiteral("4"), true, ftDate);
    EXPECT_EQ(Manager().ParamCount(), 3);

    // An index out of range, negative or equal to the count, gives a default value and no error. A
    // lookup by name has no such default and throws.
    EXPECT_EQ(Manager().GetParamName(3), QString());
    EXPECT_EQ(Manager().GetParamType(-1), ftUnknown);
    EXPECT_FALSE(Manager().IsParamNull(3));
    EXPECT_EQ(Manager().GetParamValue(3), QVariant(QStringLiteral("")));
    EXPECT_EQ(Manager().GetParamText(3), QString());
    try {
        Manager().GetParamText(QStringLiteral("missing"));
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("パラメータ(missing)が見つかりません。"));
    }
}

TEST_F(ParamManagerTest, SavedListLoadsBackAndBadTypesLoadAsText)
{
    Manager().AddParam(QStringLiteral("s"), ftString, false, QStringLiteral("x\r\ny"));
    Manager().AddParam(QStringLiteral("d"), ftDateTime, true, QStringLiteral("2024/01/02"));
    Manager().AddParam(QStringLiteral("c"), ftCurrency, false, QStringLiteral("1.25"));
    Manager().SaveParam();

    // The constructor itself loads the saved list, so no call to LoadParam is needed here.
    TParamManager Loaded;
    ASSERT_EQ(Loaded.ParamCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Loaded.GetParamName(i), Manager().GetParamName(i));
        EXPECT_EQ(Loaded.GetParamType(i), Manager().GetParamType(i));
        EXPECT_EQ(Loaded.IsParamNull(i), Manager().IsParamNull(i));
        // Compared by name because the lookup by index would give an empty text for the null entry
        // d and hide a lost value.
        EXPECT_EQ(Loaded.GetParamText(Loaded.GetParamName(i)), Manager().GetParamText(Manager().GetParamName(i)));
    }
    EXPECT_EQ(Loaded.GetParamText(0), QStringLiteral("x\r\ny"));

    // Stored type indexes outside 0..10 read as text.
    const auto pSettings = CreateSettings(Root() + QStringLiteral("Params"));
    pSettings->WriteInteger(QStringLiteral("ParamType_0"), 11);
    pSettings->WriteInteger(QStringLiteral("ParamType_1"), -1);
    pSettings->CloseKey();
    Loaded.LoadParam();
    EXPECT_EQ(Loaded.GetParamType(0), ftString);
    EXPECT_EQ(Loaded.GetParamType(1), ftString);
    // A bad type index affects its own entry only; the third one keeps its type.
    EXPECT_EQ(Loaded.GetParamType(2), ftCurrency);

    // A shorter list saved later bounds what is read.
    Manager().Clear();
    Manager().AddParam(QStringLiteral("only"), ftInteger, false, QStringLiteral("7"));
    Manager().SaveParam();
    Loaded.LoadParam();
    ASSERT_EQ(Loaded.ParamCount(), 1);
    EXPECT_EQ(Loaded.GetParamValue(0), QVariant(qint32(7)));
}

TEST_F(ParamManagerTest, DamagedStoredListLeavesTheListAsItWas)
{
    const auto pSettings = CreateSettings(Root() + QStringLiteral("Params"));
    // The count promises two entries but only entry 0 is written, so reading entry 1 fails halfway
    // through the load.
    pSettings->WriteInteger(QStringLiteral("ParamCount"), 2);
    pSettings->WriteInteger(QStringLiteral("ParamType_0"), 0);
    pSettings->WriteBool(QStringLiteral("ParamIsNull_0"), false);
    pSettings->WriteString(QStringLiteral("ParamName_0"), QStringLiteral("a"));
    pSettings->WriteString(QStringLiteral("ParamValue_0"), QStringLiteral("1"));
    pSettings->CloseKey();

    Manager().AddParam(QStringLiteral("kept"), ftString, false, QString());
    EXPECT_THROW(Manager().LoadParam(), ESettingsError);
    // Entry "a" was readable, yet it must not show up: the current list may be replaced only after
    // the whole stored list has been read.
    ASSERT_EQ(Manager().ParamCount(), 1);
    EXPECT_EQ(Manager().GetParamName(0), QStringLiteral("kept"));

    // A new manager still comes up, empty, with the problem logged.
    TParamManager Fresh;
    // The constructor catches the error that a direct call to LoadParam passes on, and it does not
    // keep the half-read entry either.
    EXPECT_EQ(Fresh.ParamCount(), 0);

    // Without a settings root nothing is read.
    SettingsHost().m_sSettingsRoot.clear();
    // The call returns without an error and keeps the current definition.
    Manager().LoadParam();
    EXPECT_EQ(Manager().ParamCount(), 1);
}

TEST_F(ParamManagerTest, ClipboardTextRoundTripsAndRejectsAWrongHeader)
{
    Manager().AddParam(QStringLiteral("tab\tname"), ftString, false, QStringLiteral("back\\slash\r\nline"));
    Manager().AddParam(QStringLiteral("n"), ftDate, true, QStringLiteral("kept"));
    Manager().AddParam(QStringLiteral("z"), ftUnknown, false, QStringLiteral("lone\nLF"));
    QStringList ssLines;
    Manager().ExportToStrings(ssLines);
    ASSERT_EQ(ssLines.size(), 4);
    EXPECT_EQ(ssLines[0], QStringLiteral("Name\tType\tNull\tValue"));
    // Fields are separated by tabs and entries by lines, so both are escaped inside a field: tab
    // as \t, CR LF as \n, and a backslash is doubled. The null column is empty for a definition
    // that has a value.
    EXPECT_EQ(ssLines[1], QStringLiteral("tab\\tname\t文字列\t\tback\\\\slash\\nline"));
    EXPECT_EQ(ssLines[2], QStringLiteral("n\t日付型\tNULL\tkept"));
    // A lone LF is dropped, so this text does not survive the round trip unchanged. The unknown
    // type is written under the name for text.
    EXPECT_EQ(ssLines[3], QStringLiteral("z\t文字列\t\tloneLF"));

    TParamManager Other;
    Other.AddParam(QStringLiteral("old"), ftString, false, QString());
    Other.ImportFromStrings(ssLines);
    // The import replaces the list, so "old" is gone.
    ASSERT_EQ(Other.ParamCount(), 3);
    EXPECT_EQ(Other.GetParamName(0), QStringLiteral("tab\tname"));
    EXPECT_EQ(Other.GetParamText(0), QStringLiteral("back\\slash\r\nline"));
    EXPECT_EQ(Other.GetParamType(1), ftDate);
    EXPECT_TRUE(Other.IsParamNull(1));
    EXPECT_EQ(Other.GetParamText(QStringLiteral("n")), QStringLiteral("kept"));
    EXPECT_EQ(Other.GetParamText(2), QStringLiteral("loneLF"));

    // Hand-made text: type names and "null" ignore case, unknown types are
    // text, short lines are skipped, an escape of another character keeps
    // only the backslash and a final backslash stays.
    Other.ImportFromStrings({ QStringLiteral("Name\tType\tNull\tValue"), QStringLiteral("a\t32BIT 整数\tnull\t5"),
        QStringLiteral("b\tno such type\t\tx\\qy\\"), QStringLiteral("short\tline"),
        QStringLiteral("c\t論理型\t\tv\twith tab") });
    // Four lines follow the header, and the one with just two fields is skipped. The value is
    // everything after the third tab, so "v\twith tab" keeps its own tab.
    ASSERT_EQ(Other.ParamCount(), 3);
    EXPECT_EQ(Other.GetParamType(0), ftInteger);
    EXPECT_TRUE(Other.IsParamNull(0));
    EXPECT_EQ(Other.GetParamType(1), ftString);
    EXPECT_EQ(Other.GetParamText(1), QStringLiteral("x\\y\\"));
    EXPECT_EQ(Other.GetParamText(2), QStringLiteral("v\twith tab"));

    const QString sMessage = QStringLiteral(
        "クリップボードの内容が正しくありません。1行目は「Name\tType\tNull\tValue」である必要があります。");
    // The header must match exactly, so an empty list and a header with spaces for tabs both fail.
    // It is checked before the list is touched, which leaves the three earlier definitions in
    // place.
    for (const QStringList &ssBad : { QStringList(), QStringList { QStringLiteral("Name Type Null Value") } }) {
        try {
            Other.ImportFromStrings(ssBad);
            FAIL() << "no error";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), sMessage);
        }
        EXPECT_EQ(Other.ParamCount(), 3);
    }
}
