/*
 * Tests the Leaflet map pages that MapPage writes, by comparing their text and never running them
 * in a browser. Each test starts from a tile server list written to a temporary folder and loaded
 * into the registry, which the Page helper then hands to MapPage along with the geometries and
 * tips. The view page is compared whole, while the edit page is checked only for selected lines.
 * The remaining tests cover the failure path, where a message is recorded and no file appears, and
 * the copying of the script files.
 */
#include "dbtools/MapPage.h"
#include "dbtools/TileServerList.h"
#include "support/FakeShellServices.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MapPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile list(m_Dir.filePath(QStringLiteral("TileServerList.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The fields are name, URL template, minimum zoom, maximum zoom and attribution, so the
        // first row must come out as minZoom 1 and maxZoom 17. Its quoted attribution carries
        // markup and single quotes to exercise the escaping. It is also the server used when a
        // test names none.
        list.write("First,http://127.0.0.1:9/{z}/{x}/{y}.png,1,17,\"<b>First</b> 'tiles'\"\n"
                   "Second,http://127.0.0.1:9/second/{z}/{x}/{y}.png,0,12,Second\n");
        // Closing flushes the buffered rows to disk, so that Load reads the complete list.
        list.close();
        m_Registry.Load(list.fileName());
    }

    // Writes the page and answers its text (empty when nothing was written).
    QString Page(const QStringList &ssWKT, const QStringList &ssTips, bool bEditable,
        const QString &sServer = QString(), const QString &sEPSG = QStringLiteral("EPSG3857"))
    {
        const QString sFileName = m_Dir.filePath(QStringLiteral("page.html"));
        // A page left by an earlier call in the same test must not pass for the output of this
        // one.
        QFile::remove(sFileName);
        if (!MapPage::CreateHtmlFile(sFileName, ssWKT, ssTips, sEPSG, bEditable, m_Registry, sServer))
            return {};
        QFile file(sFileName);
        // An ASSERT macro returns void on failure and would not compile in a function that returns
        // QString.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The byte-order mark kept, as the decoder would drop it.
        const QByteArray bytes = file.readAll();
        return bytes.startsWith("\xEF\xBB\xBF") ? QChar(0xFEFF) + QString::fromUtf8(bytes.mid(3))
                                                : QString::fromUtf8(bytes);
    }

    QTemporaryDir m_Dir;
    TTileServerRegistry m_Registry;
    TFakeShellServices m_Shell;
};

} // namespace

TEST_F(MapPageTest, ViewPageIsWrittenWholeWithEveryDrawableLine)
{
    // Geometries and tips pair up by index. The empty point is dropped together with its "skipped"
    // tip, so the third geometry still gets the third, empty tip. The SRID prefix goes in either
    // letter case.
    const QString sPage = Page({ QStringLiteral("SRID=4326;POINT(139.7 35.7)"),
                                   QStringLiteral("POINT EMPTY"), QStringLiteral("srid=4326;POINT(139.7 35.7)") },
        { QStringLiteral("it's \"a\"\\b\r\nc</script><b>"), QStringLiteral("skipped"), QString() }, false);
    const QString sExpected = QStringLiteral(
        "\uFEFF<!-- saved from url=(0020)https://example.com/ -->\r\n"
        "<html>\r\n"
        "<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<title>Map - Kq:SQL Dv-4 </title>\r\n"
        "<link rel=\"stylesheet\" href=\"leaflet.css\" />\r\n"
        "<script src=\"leaflet.js\"></script>\r\n"
        "<script src=\"wkx.min.js\"></script>\r\n"
        "<style>html, body { height: 100%; margin: 0; }</style>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "<div id=\"map\" style=\"width: 99%; height: 99%\"></div>\r\n"
        "<script>\r\n"
        "    var wkx = require('wkx');\r\n"
        "    var map = L.map('map', { crs: L.CRS.EPSG3857 });\r\n"
        "    L.tileLayer('http://127.0.0.1:9/{z}/{x}/{y}.png', { maxZoom: 17, minZoom: 1, attribution: "
        "'\\u003cb>First\\u003c/b> \\'tiles\\'' }).addTo(map);\r\n"
        "    var markers = L.featureGroup();\r\n"
        "    function addWkt(wkt, tip) {\r\n"
        "        try {\r\n"
        "            var layer = L.geoJSON(wkx.Geometry.parse(wkt).toGeoJSON());\r\n"
        "            layer.bindPopup(tip);\r\n"
        "            markers.addLayer(layer);\r\n"
        "        } catch (e) {\r\n"
        "        }\r\n"
        "    }\r\n"
        "    addWkt('POINT(139.7 35.7)', 'it\\'s \\\"a\\\"\\\\b\\r\\nc\\u003c/script>\\u003cb>');\r\n"
        "    addWkt('POINT(139.7 35.7)', '');\r\n"
        "    markers.addTo(map);\r\n"
        "    if (markers.getLayers().length > 0) {\r\n"
        "        map.fitBounds(markers.getBounds());\r\n"
        "    } else {\r\n"
        "        map.setView([35.6895, 139.6917], 10);\r\n"
        "    }\r\n"
        "</script>\r\n"
        "</body>\r\n"
        "</html>\r\n");
    EXPECT_EQ(sPage, sExpected);
}

TEST_F(MapPageTest, EditPageDrawsLineZeroWithTheDrawingTools)
{
    const QString sPage
        = Page({ QStringLiteral("SRID=4326;POINT(139.7 35.7)"), QStringLiteral("POINT(1 2)") }, {}, true,
            QStringLiteral("Second"));
    // Splitting makes each check below match a whole line, indentation included, without fixing
    // the order of the lines.
    const QStringList ssLines = sPage.split(QStringLiteral("\r\n"));
    for (const char *pLine :
        { "<link rel=\"stylesheet\" href=\"leaflet.draw.css\" />", "<script src=\"leaflet.draw.js\"></script>",
            "    L.tileLayer('http://127.0.0.1:9/second/{z}/{x}/{y}.png', { maxZoom: 12, minZoom: 0, attribution: "
            "'Second' }).addTo(map);",
            "    L.drawLocal.draw.handlers.simpleshape.tooltip.end = 'マウスを離して完了';",
            "    L.drawLocal.edit.toolbar.actions.save.title = '変更する(下のテキスト欄へ反映、OKボタンでDBへ反映。)';",
            "        addGeom(wkx.Geometry.parse('POINT(139.7 35.7)').toGeoJSON());" })
        EXPECT_TRUE(ssLines.contains(QString::fromUtf8(pLine))) << pLine;
    EXPECT_FALSE(sPage.contains(QStringLiteral("POINT(1 2)")));
    // The drawing tools' texts come before the tools are made.
    EXPECT_LT(sPage.indexOf(QStringLiteral("L.drawLocal.draw.toolbar.actions.title")),
        sPage.indexOf(QStringLiteral("new L.Control.Draw")));

    // Nothing to draw: no initial geometry.
    EXPECT_FALSE(Page({ QStringLiteral("POINT EMPTY") }, {}, true).contains(QStringLiteral("addGeom(wkx")));
}

TEST_F(MapPageTest, AnUnknownTileServerWritesNothing)
{
    EXPECT_TRUE(Page({ QStringLiteral("POINT(1 2)") }, {}, false, QStringLiteral("Retired")).isEmpty());
    // Page answers an empty string for a failed call, so this separately proves that no file was
    // left behind.
    EXPECT_FALSE(QFile::exists(m_Dir.filePath(QStringLiteral("page.html"))));
    // Loading a list that does not exist leaves no default server either, so the next call fails
    // even without naming one.
    m_Registry.Load(m_Dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(Page({ QStringLiteral("POINT(1 2)") }, {}, false).isEmpty());
    // One message for each of the two failed calls: the unknown name and the empty registry.
    EXPECT_EQ(m_Shell.MessageTexts(),
        QStringList(2, QStringLiteral("タイルサーバーが正しく設定されていません")));
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags, 0);
}

TEST_F(MapPageTest, ScriptsAreCopiedFromTheResources)
{
    const QString sFolder = m_Dir.filePath(QStringLiteral("map"));
    // The target folder does not exist yet, so the copy has to create both it and its images
    // subfolder.
    MapPage::CopyScripts(sFolder, false);
    EXPECT_TRUE(QFile::exists(sFolder + QStringLiteral("/images/marker-icon.png")));
    EXPECT_TRUE(QFile::exists(sFolder + QStringLiteral("/wkx.min.js")));
    EXPECT_FALSE(QFile::exists(sFolder + QStringLiteral("/leaflet.draw.js")));
    // The second copy runs over a folder that is already filled and must still add the drawing
    // script.
    MapPage::CopyScripts(sFolder, true);
    // QFileInfo reports size 0 for a missing file, so this one check covers both existence and
    // real content.
    EXPECT_GT(QFileInfo(sFolder + QStringLiteral("/leaflet.draw.js")).size(), 1000);
}
