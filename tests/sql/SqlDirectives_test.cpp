/*
 * Runs directive lines such as REPLACE or SETPARAMETER against a statement and checks what they
 * leave in the TSqlData, in the global parameter list and in the caller's hooks. Apply starts from
 * a fresh TSqlData on each call, ErrorOf wraps it to turn a thrown EVelqError into its text, and
 * Labels carries the captions on to a data set. The parameter list outlives an Apply call, so the
 * fixture empties it around each test, while cases inside one test still see what earlier cases
 * set.
 */
#include "SqlSettingsFixture.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "sql/ParamManager.h"
#include "sql/SqlDirectives.h"

#include <gtest/gtest.h>

namespace {

// Directives over a statement, with the global parameter list emptied in a
// store of the test's own and "." as the decimal separator.
class SqlDirectivesTest : public SqlSettingsTest
{
protected:
    void SetUp() override
    {
        // The base goes first so that the list is emptied in the store it provides.
        SqlSettingsTest::SetUp();
        GetParamManager().Clear();
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the list is emptied while the test's own store is still in
        // place.
        GetParamManager().Clear();
        SqlSettingsTest::TearDown();
    }

    // Exceptions pass through, so a directive that fails unexpectedly fails the calling test. The
    // hooks stay empty here; the backup and restore directives are tested with a direct call
    // instead.
    static TSqlData Apply(const QString &sDirectives, const QString &sSql = QStringLiteral("select 1"))
    {
        TSqlData data;
        data.SetSql(sSql);
        ApplySqlDirectives(sDirectives, data, {});
        return data;
    }

    // The marker text for "nothing thrown" can't equal a real message, so a missing error shows up
    // as a plain mismatch. Exceptions of other types are not caught.
    static QString ErrorOf(const QString &sDirectives, const QString &sSql = QStringLiteral("select 1"))
    {
        try {
            Apply(sDirectives, sSql);
        } catch (const EVelqError &e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }

    // The display labels after the directives, of a result with these fields.
    static QStringList Labels(const QString &sDirectives, const QStringList &ssFields)
    {
        const TSqlData data = Apply(sDirectives);
        TMemDataSet dataSet;
        for (const QString &sField : ssFields)
            dataSet.AddFieldDef(sField, ftString, 10);
        dataSet.CreateDataSet();
        // A field without a caption keeps its own name as label: four captions for C1 to C5 leave
        // C5 as it is.
        ApplyCaptionsToDataSet(dataSet, data);
        QStringList ssLabels;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            ssLabels << dataSet.Fields(i)->DisplayLabel();
        return ssLabels;
    }
};

// Compared as a whole, so a change to the wording, the type words or the bare \r breaks in the
// message has to be repeated here.
const QString kSetParameterSyntax = QStringLiteral(
    "疑似命令 SetParameter の構文が間違っています。\r\r(SetParameter <name> <value> [<type>])\r\r type "
    "に指定可能な一覧:\r    String または S\r    Integer または I\r    Short または I16\r    Float または F\r"
    "    BCD\r    Currency または Money または C\r    Boolean または B\r"
    "    Date または D\r    Time または T\r    DateTime または DT");

} // namespace

TEST_F(SqlDirectivesTest, DirectiveCommentsAreFoundBeforeTheFirstKeywordOnly)
{
    // A line comment keeps its own line break, or has none at the end of the text; a block comment
    // gets \r\n appended. Blanks may stand before the star, and a comment without the star yields
    // an empty text.
    EXPECT_EQ(DirectiveCommentText(u"--* DataTitle A\r\n"), QStringLiteral(" DataTitle A\r\n"));
    EXPECT_EQ(DirectiveCommentText(u"-- *x"), QStringLiteral("x"));
    EXPECT_EQ(DirectiveCommentText(u"/** a\r\nb */"), QStringLiteral(" a\r\nb \r\n"));
    EXPECT_EQ(DirectiveCommentText(u"/* *x*/"), QStringLiteral("x\r\n"));
    EXPECT_EQ(DirectiveCommentText(u"/**/"), QStringLiteral("\r\n"));
    EXPECT_EQ(DirectiveCommentText(u"/*+ hint */"), QString());
    EXPECT_EQ(DirectiveCommentText(u"-- plain\n"), QString());

    // The search passes over the plain comment, the parentheses and the string, whose --* is no
    // comment, and ends at Select, so the late title is not picked up.
    EXPECT_EQ(ExtractLeadingDirectives(QStringLiteral(
                  "  /* plain */ --*DataTitle T\n(x) 'a--*no' /**CAPTIONS a*/ Select 1 --*DataTitle late\n")),
        QStringLiteral("DataTitle T\nCAPTIONS a\r\n"));
}

TEST_F(SqlDirectivesTest, DataTitleTakesTheRestOfTheLineOrOneQuotedText)
{
    // Unquoted text is trimmed at both ends. With a quote, only the first literal counts: its
    // doubled quotes become single ones and the rest of the line is dropped.
    const struct
    {
        const char *pszLine;
        const char *pszTitle;
    } cases[] = {
        { "DataTitle Sales report  ", "Sales report" },
        { "datatitle 'It''s mine' ignored", "It's mine" },
        { "DATATITLE  'a'' b' ", "a' b" },
        { "DataTitle", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Apply(QString::fromUtf8(c.pszLine)).Title(), QString::fromUtf8(c.pszTitle)) << c.pszLine;
}

TEST_F(SqlDirectivesTest, CaptionsLabelByPositionAndCaptionListByNameWinning)
{
    const QStringList ssFields = { QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"),
        QStringLiteral("C4"), QStringLiteral("C5") };
    // The quoted empty caption uses up its position, so C3 keeps its name and Price goes to C4.
    EXPECT_EQ(Labels(QStringLiteral("CAPTIONS ID, 'Name, full', '' , Price"), ssFields),
        QStringList({ "ID", "Name, full", "C3", "Price", "C5" }));
    // An unquoted gap between commas uses up no position: b labels C2, not C3.
    EXPECT_EQ(Labels(QStringLiteral("CAPTIONS a,,b"), ssFields), QStringList({ "a", "b", "C3", "C4", "C5" }));

    const QStringList ssNamed = { QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("X") };
    // Names match without regard to case. For ID the second list beats the first, NAME still comes
    // from the first, and X, which is in neither, falls back to its positional caption.
    EXPECT_EQ(Labels(QStringLiteral("CAPTIONS n, i, x\r\nCAPTIONLIST 'id=番号,NAME=名前'\r\nCAPTIONLIST 'ID=識別子'"),
                  ssNamed),
        QStringList({ "名前", "識別子", "x" }));
    EXPECT_EQ(Apply(QStringLiteral("CAPTIONLIST no quote")).CaptionList(), QString());
}

TEST_F(SqlDirectivesTest, CaptionFromCommentReadsTheSelectList)
{
    const TSqlData data = Apply(QStringLiteral("CAPTIONFROMCOMMENT\r\nCAPTIONLIST 'name=氏名'"),
        QStringLiteral("select id, -- 番号\r\n  name -- 名前\r\nfrom t"));
    // The CAPTIONLIST entry stands ahead of those read from comments although its line comes
    // second, and the duplicate name is kept.
    EXPECT_EQ(data.CaptionList(), QStringLiteral("name=氏名,id=番号,name=名前,"));
}

TEST_F(SqlDirectivesTest, AnUnknownWordStopsTheRestButNotWhatCameBefore)
{
    // Blank lines are skipped, and the unknown word ends the processing without an exception,
    // since Apply would let one through.
    const TSqlData data = Apply(QStringLiteral("\r\nCAPTIONS a\r\n\r\nbogus line\r\nDATATITLE t\r\n"));
    EXPECT_EQ(data.Captions(), QStringLiteral("a"));
    EXPECT_EQ(data.Title(), QString());
}

TEST_F(SqlDirectivesTest, SetParameterTypesItsValueAndSavesTheList)
{
    // Without a type word the value decides: digits give an integer, a decimal point a float,
    // quotes a string, # marks a date and time, true a boolean. A sign may stand apart from its
    // number, and commas between the parts are accepted.
    const struct
    {
        const char *pszLine;
        const char *pszValue;
        bool bNull;
        TFieldType Type;
    } cases[] = {
        { "SETPARAMETER p 10", "10", false, ftInteger },
        { "SetParameter p '10'", "10", false, ftString },
        { "SETPARAMETER p -1.5", "-1.5", false, ftFloat },
        { "SETPARAMETER p - 2", "-2", false, ftInteger },
        { "SETPARAMETER p NULL I", "", true, ftInteger },
        { "SETPARAMETER p #2024-01-31#", "2024-01-31", false, ftDateTime },
        { "SETPARAMETER p abc S", "abc", false, ftString },
        { "SETPARAMETER p, 'it''s', s", "it's", false, ftString },
        { "SETPARAMETER 'p' true", "true", false, ftBoolean },
        { "SETPARAMETER p 1 'money'", "1", false, ftCurrency },
    };
    // Each case sets the same name, so it overwrites the one before and the count stays at 1.
    for (const auto &c : cases) {
        Apply(QString::fromUtf8(c.pszLine));
        TParamManager &manager = GetParamManager();
        ASSERT_EQ(manager.ParamCount(), 1) << c.pszLine;
        EXPECT_EQ(manager.GetParamName(0), QStringLiteral("p"));
        EXPECT_EQ(manager.GetParamText(0), c.bNull ? QString() : QString::fromUtf8(c.pszValue)) << c.pszLine;
        EXPECT_EQ(manager.IsParamNull(0), c.bNull) << c.pszLine;
        EXPECT_EQ(manager.GetParamType(0), c.Type) << c.pszLine;
    }

    // A second manager finds the parameter without being told of it, so the directive has saved
    // the list. The type is that of the last case, 'money'.
    TParamManager reloaded;
    ASSERT_EQ(reloaded.ParamCount(), 1);
    EXPECT_EQ(reloaded.GetParamType(0), ftCurrency);
}

TEST_F(SqlDirectivesTest, SetParameterSyntaxErrorsGiveTheFullMessageAndSetNothing)
{
    // A bare word such as abc needs an explicit type, unlike true or a number. The other lines
    // lack a name, a value or the closing #, or give an unknown type.
    for (const char *pszLine : { "SETPARAMETER", "SETPARAMETER p", "SETPARAMETER p abc", "SETPARAMETER p #2024-01-31",
             "SETPARAMETER p 1 X", "SETPARAMETER p , " })
        EXPECT_EQ(ErrorOf(QString::fromUtf8(pszLine)), kSetParameterSyntax) << pszLine;
    EXPECT_EQ(GetParamManager().ParamCount(), 0);
}

TEST_F(SqlDirectivesTest, ShowParameterWindowAsksTheInstalledHandlerModally)
{
    QList<bool> calls;
    const TShowParameterWindowHandler previous
        = SetShowParameterWindowHandler([&calls](bool bModal) { calls << bModal; });
    Apply(QStringLiteral("SHOWPARAMETERWINDOW"));
    // Put back before the check, because the handler holds a reference to the local list and must
    // not outlive it.
    SetShowParameterWindowHandler(previous);
    EXPECT_EQ(calls, QList<bool>({ true }));
}

TEST_F(SqlDirectivesTest, ReplaceRewritesTheStatementAndMapsEveryCharacterBack)
{
    GetParamManager().SetParameter(QStringLiteral("old"), QStringLiteral("TABLE_A"), false, ftString);
    GetParamManager().SetParameter(QStringLiteral("new"), QStringLiteral("t_b"), false, ftString);
    // Without R the pattern and $1 are literal text. With it, an escaped $ and the number of a
    // group that doesn't exist stay as written. Q1 and Q2 quote the replacement in the order
    // given, doubling inner quotes. An unknown option ends the option list: after junk the IC has
    // no effect, so the capital V stays.
    const struct
    {
        const char *pszLine;
        const char *pszSql;
        const char *pszResult;
    } cases[] = {
        { "REPLACE 'TABLE_A' 'TABLE_B' IC", "select * from table_a join Table_A",
            "select * from TABLE_B join TABLE_B" },
        { "REPLACE 'TABLE_A' 'X'", "select * from table_a", "select * from table_a" },
        { "REPLACE :old :new", "select * from TABLE_A", "select * from t_b" },
        { "REPLACE @old 'a.b'", "TABLE_A TABLE_AX", "a.b a.bX" },
        { "REPLACE 'a(.)' 'b$1' R", "select ax", "select bx" },
        { "REPLACE 'a(.)(.)' '${2}\\$1$3$' REGEX", "ayz", "z$1$3$" },
        { "REPLACE '(x)' '($1)' ic", "a(x)X", "a($1)X" },
        { "REPLACE 'v' 'it''s' Q1", "where c = v", "where c = 'it''s'" },
        { "REPLACE v 'a\"b' Q2 q1", "select v", "select '\"a\"\"b\"'" },
        { "REPLACE v w junk IC", "V v", "V w" },
    };
    // SqlRewrite is expected even from the second case, where the letter case differs and nothing
    // is replaced.
    for (const auto &c : cases) {
        const TSqlData data = Apply(QString::fromUtf8(c.pszLine), QString::fromUtf8(c.pszSql));
        EXPECT_EQ(data.Sql(), QString::fromUtf8(c.pszResult)) << c.pszLine;
        EXPECT_TRUE(data.SqlRewrite());
    }

    // "select ax, ay" -> "select bx, by": the replaced characters point at the
    // start of their match, the copied ones at themselves.
    const TSqlData data = Apply(QStringLiteral("REPLACE 'a(.)' 'b$1' R"), QStringLiteral("select ax, ay"));
    // Index 0 is unused and holds -1, as positions count from 1. The match "ax" starts at 8, so
    // both b and x map to 8, and the comma after them to 10.
    ASSERT_EQ(data.SourcePositionList().size(), 1);
    EXPECT_EQ(data.SourcePositionList()[0], TPositionMap({ -1, 1, 2, 3, 4, 5, 6, 7, 8, 8, 10, 11, 12, 12 }));
    // Without a match no map is added.
    EXPECT_EQ(Apply(QStringLiteral("REPLACE 'q' 'r'"), QStringLiteral("abc")).SourcePositionList().size(), 0);

    auto MapOf = [](const char *pszLine, const char *pszSql) {
        const TSqlData data = Apply(QString::fromUtf8(pszLine), QString::fromUtf8(pszSql));
        return data.SourcePositionList().value(0);
    };
    // "ab aB" -> "X X" (search ignoring case) and "b = v" -> "b = 'q''s'".
    EXPECT_EQ(MapOf("REPLACE AB X IC", "ab aB"), TPositionMap({ -1, 1, 3, 4 }));
    // The quoted replacement is six characters long, and all six map to the v at 5.
    EXPECT_EQ(MapOf("REPLACE v 'q''s' Q1", "b = v"), TPositionMap({ -1, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5 }));
}

TEST_F(SqlDirectivesTest, ReplaceErrorsLeaveTheStatementAlone)
{
    // Declared outside the calls, so that its state can be looked at after they have thrown.
    TSqlData data;
    data.SetSql(QStringLiteral("select a"));
    EXPECT_THROW(ApplySqlDirectives(QStringLiteral("REPLACE 'a(' 'b' R"), data, {}), EVelqError);
    EXPECT_THROW(ApplySqlDirectives(QStringLiteral("REPLACE :missing 'b'"), data, {}), EVelqError);
    EXPECT_EQ(data.Sql(), QStringLiteral("select a"));
    EXPECT_TRUE(data.SourcePositionList().isEmpty());
}

TEST_F(SqlDirectivesTest, BackupAndRestoreGoToTheHooks)
{
    QStringList calls;
    TSqlDirectiveHooks hooks;
    // The hooks receive the line trimmed but in its original letter case.
    hooks.OnBackupToTempTable = [&](const QString &sLine, TSqlData &) {
        calls << QStringLiteral("B:") + sLine;
    };
    hooks.OnRestoreFromTempTable = [&](const QString &sLine, TSqlData &) {
        calls << QStringLiteral("R:") + sLine;
    };
    TSqlData data;
    ApplySqlDirectives(QStringLiteral(" BackupToTempTable \r\nrestorefromtemptable"), data, hooks);
    EXPECT_EQ(calls, QStringList({ "B:BackupToTempTable", "R:restorefromtemptable" }));
}
