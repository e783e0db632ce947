/*
 * Checks how PreparePostValues rewrites the field values of a row that is being inserted or
 * edited. The fixture pairs an in-memory data set with a column list that has no entry for the
 * leading ROWID field, so field and column positions are one apart. A test first brings the data
 * set into insert or edit state, then writes its fields, runs the preparation and reads the same
 * fields back before anything is posted.
 */
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "db/connection/ColumnList.h"
#include "table/PostValuePreparation.h"

#include <gtest/gtest.h>

namespace {

// Oracle's shape: the ROWID pseudo column leads the fields, the table's
// columns follow (a VARCHAR2, a CHAR(5), a CHAR(2)).
struct TRowFixture
{
    TMemDataSet DataSet;
    TColumnList Columns;
    TRowFixture()
    {
        DataSet.AddFieldDef(QStringLiteral("ROWID"), ftString, 18);
        DataSet.AddFieldDef(QStringLiteral("V"), ftString, 10);
        // The field itself is a plain ftString; that C is of fixed length stands only in the type
        // text of its column entry below.
        DataSet.AddFieldDef(QStringLiteral("C"), ftString, 5);
        DataSet.AddFieldDef(QStringLiteral("D"), ftString, 2);
        DataSet.AddFieldDef(QStringLiteral("N"), ftInteger);
        DataSet.CreateDataSet();
        Columns.AddColumnInfo(QStringLiteral("V"), QStringLiteral("VARCHAR2(10)"), ftString, QString(), -1, 0, false,
            QString(), false, QString(), QString());
        Columns.AddColumnInfo(QStringLiteral("C"), QStringLiteral("CHAR(5)"), ftString, QString(), -1, 0, false,
            QString(), false, QString(), QString());
        // Another spelling of a fixed character type, in lower case and written out, which has to
        // be filled like CHAR.
        Columns.AddColumnInfo(QStringLiteral("D"), QStringLiteral("character(2)"), ftString, QString(), -1, 0, false,
            QString(), false, QString(), QString());
        // Auto increment is told by the type text alone; no other argument differs from the text
        // columns but the field type.
        Columns.AddColumnInfo(QStringLiteral("N"), QStringLiteral("int(11) auto_increment"), ftInteger, QString(), -1,
            0, false, QString(), false, QString(), QString());
    }
    TField &F(const char *pName) { return *DataSet.FieldByName(QLatin1String(pName)); }
};

} // namespace

TEST(PostValuePreparation, FillsFixedCharactersByColumnNameAndEmptiesToNullWhereAsked)
{
    const struct
    {
        const char *pszCase;
        bool bEmptyIsNull;
        bool bFill;
        // False switches off both text steps, whatever the two flags above say: the last case
        // keeps "" and leaves "ab" without padding.
        bool bTextSteps;
        const char *pszV; // nullptr: NULL
        const char *pszC;
        const char *pszD;
        const char *pszWantV;
        const char *pszWantC;
        const char *pszWantD;
    } kCases[] = {
        // By position the leading ROWID would have given C the size of V.
        { "fill", false, true, true, "x", "ab", "q", "x", "ab   ", "q " },
        { "NULL stays NULL", false, true, true, "x", nullptr, "", "x", nullptr, "  " },
        { "no fill", false, false, true, "x", "ab", "q", "x", "ab", "q" },
        { "Oracle empty", true, true, true, "", "", "q", nullptr, nullptr, "q " },
        { "window's own writes", true, true, false, "", "ab", "q", "", "ab", "q" },
    };
    for (const auto &Case : kCases) {
        TRowFixture row;
        row.DataSet.Append();
        // The fields of an appended row start as NULL, so a null pointer simply leaves the field
        // untouched.
        const auto set = [](TField &Field, const char *pValue) {
            if (pValue)
                Field.SetAsString(QString::fromUtf8(pValue));
        };
        set(row.F("V"), Case.pszV);
        set(row.F("C"), Case.pszC);
        set(row.F("D"), Case.pszD);
        // The options are four bools given by position, so a change in the order of the struct's
        // members would alter these cases without an error from the compiler.
        PreparePostValues(row.DataSet, row.Columns,
            TPostValueOptions { Case.bEmptyIsNull, false, Case.bFill, Case.bTextSteps });
        // NULL and the empty text are different results here, so a null expectation asks IsNull
        // instead of comparing texts.
        const auto expect = [&Case](TField &Field, const char *pWant) {
            if (!pWant)
                EXPECT_TRUE(Field.IsNull()) << Case.pszCase << " " << Field.FieldName().toStdString();
            else
                EXPECT_EQ(Field.AsString(), QString::fromUtf8(pWant)) << Case.pszCase;
        };
        expect(row.F("V"), Case.pszWantV);
        expect(row.F("C"), Case.pszWantC);
        expect(row.F("D"), Case.pszWantD);
    }
}

TEST(PostValuePreparation, ANullAutoIncrementIntegerOfANewRowBecomesZero)
{
    for (const bool bInsert : { true, false }) {
        TRowFixture row;
        // Gives Edit a stored row to work on; N gets no value here.
        row.DataSet.AppendRecord({ QStringLiteral("r"), QStringLiteral("v") });
        if (bInsert)
            row.DataSet.Append();
        else
            row.DataSet.Edit();
        // N is NULL in both rounds, so the state of the data set is the only thing that can make
        // the results differ.
        row.F("N").Clear();
        TPostValueOptions options;
        options.bAutoIncrementZero = true;
        PreparePostValues(row.DataSet, row.Columns, options);
        // Only a new row: an edited one keeps what it holds.
        EXPECT_EQ(row.F("N").IsNull(), !bInsert);
        if (bInsert) {
            EXPECT_EQ(row.F("N").AsInteger(), 0);
        }
    }
}
