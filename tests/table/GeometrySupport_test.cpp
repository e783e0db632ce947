/*
 * Drives the map, popup, colour and WKT functions with small in-memory data sets and a fake shell.
 * The fixture supplies a table with two geometry columns; its tests queue the user's replies in
 * MapAnswers and read MapCalls to see what reached the map. Call order matters there, as each call
 * leaves a field value or a current row that the next one starts from.
 */
#include "core/Field.h"
#include "core/Geometry.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "table/FieldChoiceColor.h"
#include "table/GeometrySupport.h"

#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

namespace {

// Rows of an id and two geometry columns kept as text.
class GeometrySupport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DataSet.AddFieldDef(QStringLiteral("id"), ftInteger);
        for (const char *pName : { "g1", "g2" }) {
            TFieldDef Def;
            Def.sName = QLatin1String(pName);
            Def.nDataType = ftWideMemo;
            Def.nSubType = kGeometrySubTypeGeography;
            m_DataSet.AddFieldDef(Def);
        }
        m_DataSet.CreateDataSet();
    }
    // The bookmark is taken right after the append, so m_Rows[0] stands for the first row added,
    // wherever the data set moves later.
    void AddRow(int nId, const QVariant &G1, const QVariant &G2)
    {
        m_DataSet.AppendRecord({ nId, G1, G2 });
        m_Rows.append(m_DataSet.GetBookmark());
    }

    // The map functions take no shell argument, so this fake must exist before they run; as the
    // first member it also outlives the data set.
    TFakeShellServices m_Shell;
    TMemDataSet m_DataSet;
    QList<TBookmark> m_Rows;
};

} // namespace

TEST_F(GeometrySupport, EditKeepsTheSridAndLeavesTheRecordUnposted)
{
    AddRow(1, QStringLiteral("srid=4326;point(1 2)"), QVariant());
    TField &Field = *m_DataSet.FieldByName(QStringLiteral("g1"));

    // Each call uses up one answer: a new geometry, then nullopt for Cancel, then a single empty
    // text for an emptied geometry.
    m_Shell.MapAnswers = { QStringList { QStringLiteral("POINT(3 4)") }, std::nullopt, QStringList { QString() } };
    EditGeometryOnMap(Field, m_DataSet);
    ASSERT_EQ(m_Shell.MapCalls.size(), 1u);
    // The map gets the geometry in upper case without its SRID; 4326 is put back in front when the
    // answer is written to the field.
    EXPECT_EQ(m_Shell.MapCalls[0].ssGeometries, QStringList { QStringLiteral("POINT(1 2)") });
    EXPECT_TRUE(m_Shell.MapCalls[0].bEditMode);
    EXPECT_EQ(m_Shell.MapCalls[0].sCrsName, QStringLiteral("EPSG3857"));
    EXPECT_EQ(Field.AsString(), QStringLiteral("SRID=4326;POINT(3 4)"));
    EXPECT_EQ(m_DataSet.State(), dsEdit);

    // Cancel changes nothing; an emptied geometry becomes NULL.
    EditGeometryOnMap(Field, m_DataSet);
    EXPECT_EQ(Field.AsString(), QStringLiteral("SRID=4326;POINT(3 4)"));
    EditGeometryOnMap(Field, m_DataSet);
    EXPECT_TRUE(Field.IsNull());
}

TEST_F(GeometrySupport, SelectedRowsGiveTheirGeometriesRowByRow)
{
    AddRow(1, QStringLiteral("POINT(1 1)"), QStringLiteral("POINT(1 2)"));
    AddRow(2, QStringLiteral("POINT(2 1)"), QVariant());
    AddRow(3, QStringLiteral("POINT(3 1)"), QStringLiteral("SRID=3857;POINT(3 2)"));
    AddRow(4, QStringLiteral("POINT(4 1)"), QStringLiteral("POINT(4 2)"));

    // The rows come as 4, 1, 3 and must keep that order, g1 before g2 in each, with the SRID of
    // row 3 taken off.
    ShowGeometryOnMap(m_DataSet, { m_Rows[3], m_Rows[0], m_Rows[2] }, nullptr);
    ASSERT_EQ(m_Shell.MapCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MapCalls[0].ssGeometries,
        (QStringList { "POINT(4 1)", "POINT(4 2)", "POINT(1 1)", "POINT(1 2)", "POINT(3 1)", "POINT(3 2)" }));
    EXPECT_FALSE(m_Shell.MapCalls[0].bEditMode);
    EXPECT_EQ(m_Shell.MapCalls[0].ssPopups.size(), 6);
    // Popups run parallel to the geometries, so index 1 is g2 of row 4, the first row selected.
    EXPECT_TRUE(m_Shell.MapCalls[0].ssPopups[1].startsWith(QStringLiteral("g2<br>")));
    EXPECT_EQ(m_DataSet.FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    EXPECT_FALSE(m_DataSet.ControlsDisabled());

    // A NULL geometry is skipped.
    ShowGeometryOnMap(m_DataSet, { m_Rows[0], m_Rows[1], m_Rows[2] }, nullptr);
    // Three rows of two columns give six cells, less the NULL g2 of row 2.
    EXPECT_EQ(m_Shell.MapCalls[1].ssGeometries.size(), 5);

    // Without a selection, the current cell alone.
    ShowGeometryOnMap(m_DataSet, {}, m_DataSet.FieldByName(QStringLiteral("g2")));
    // The call before ended on m_Rows[2], which makes row 3 the current one.
    EXPECT_EQ(m_Shell.MapCalls[2].ssGeometries, QStringList { QStringLiteral("POINT(3 2)") });
}

TEST(GeometryPopupHtml, TheFirstTwentyFieldsEscaped)
{
    TMemDataSet DataSet;
    for (int i = 1; i <= 25; ++i)
        DataSet.AddFieldDef(QStringLiteral("c%1").arg(i), ftWideString, 20);
    DataSet.CreateDataSet();
    QVariantList Values;
    for (int i = 1; i <= 25; ++i)
        Values.append(i == 2 ? QStringLiteral("a<b") : QStringLiteral("v%1").arg(i));
    DataSet.AppendRecord(Values);

    QString sExpected = QStringLiteral("c1<br><table width=\"250\" style=\"font-size: 100%\" border=\"1\">");
    // The record has 25 fields but the loop stops at 20, so the exact match fails if c21 or a
    // later field shows up.
    for (int i = 1; i <= 20; ++i)
        sExpected += QStringLiteral("<tr><td>c%1</td><td>%2</td></tr>")
                         .arg(i)
                         .arg(i == 2 ? QStringLiteral("a&lt;b") : QStringLiteral("v%1").arg(i));
    sExpected += QStringLiteral("</table>");
    EXPECT_EQ(GeometryPopupHtml(*DataSet.Fields(0), DataSet), sExpected);
}

// MySQL keeps a geometry as its SRID and WKB: the popup shows the text.
TEST(GeometryPopupHtml, AGeometryShowsItsText)
{
    TMemDataSet DataSet;
    TFieldDef Def;
    Def.sName = QStringLiteral("shape");
    Def.nDataType = ftBlob;
    Def.nSubType = kGeometrySubTypeMySql;
    DataSet.AddFieldDef(Def);
    DataSet.CreateDataSet();
    // The four zero bytes are SRID 0, set before the WKB. In the popup the blank between the
    // coordinates becomes &#32;.
    DataSet.AppendRecord({ QByteArray(4, '\0') + WktToWkb(QStringLiteral("POINT(1 2)")) });
    EXPECT_EQ(GeometryPopupHtml(*DataSet.Fields(0), DataSet),
        QStringLiteral("shape<br><table width=\"250\" style=\"font-size: 100%\" border=\"1\"><tr><td>shape</td>"
                       "<td>SRID=0;POINT(1&#32;2)</td></tr></table>"));
}

TEST(FieldChoiceColor, NewColoursAreLightStepsOfEight)
{
    for (int i = 0; i < 200; ++i) {
        const TColor Color = NewFieldChoiceColor();
        // A part has 16 possible values, 128 + 8 * k with k from 0 to 15, so the highest is 248.
        for (const int nPart : { GetRValue(Color), GetGValue(Color), GetBValue(Color) }) {
            EXPECT_GE(nPart, 128);
            EXPECT_LE(nPart, 248);
            EXPECT_EQ(nPart % 8, 0);
        }
    }
}

TEST(WktToWkb, ReadsBackThroughTheWkbReader)
{
    // Blanks are removed on both sides so that spacing does not count, which is why expected texts
    // below read 12 for the coordinates 1 2.
    for (const char *pszWkt : { "POINT(1 2)", "LINESTRING(1 2,3 4.5)", "POLYGON((0 0,1 0,1 1,0 0),(0.2 0.2,0.3 0.2,0.2 0.3,0.2 0.2))",
             "MULTIPOINT((1 2),(3 4))", "MULTILINESTRING((1 2,3 4),(5 6,7 8))", "MULTIPOLYGON(((0 0,1 0,1 1,0 0)))",
             "GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(1 2,3 4))" })
        EXPECT_EQ(WkbToWkt(WktToWkb(QLatin1String(pszWkt)), false).remove(u' '), QString::fromLatin1(pszWkt).remove(u' '))
            << pszWkt;
    // The reader writes Z values without the letter and an empty list as ().
    for (const auto &[pszIn, pszOut] : { std::pair { "multipoint (1 2, 3 4)", "MULTIPOINT((12),(34))" },
             { "POINT Z (1 2 3)", "POINT(123)" }, { "LINESTRING EMPTY", "LINESTRING()" } })
        EXPECT_EQ(WkbToWkt(WktToWkb(QLatin1String(pszIn)), false).remove(u' '), QLatin1String(pszOut)) << pszIn;
    // In turn: no text, no list, one coordinate, an open parenthesis, an unknown type, text after
    // the end, and coordinates that are not numbers.
    for (const char *pszBad : { "", "POINT", "POINT(1)", "POINT(1 2", "CIRCLE(1 2)", "POINT(1 2) x", "POINT(a b)" })
        EXPECT_THROW(WktToWkb(QLatin1String(pszBad)), EConvertError) << pszBad;
}
