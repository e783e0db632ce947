/*
 * Tests the map window from both sides: Show opens it with WKT lines, and scripts run inside its
 * web page read back layers, fire drawing events or try to navigate. A local stub answers the tile
 * requests with one grey picture, and URL handlers record addresses that would otherwise open in a
 * browser. The window is a single shared instance, opened either as a plain view or as a modal
 * edit whose checks run from a queued timer. Page loading is asynchronous, so a test calls
 * WaitForPage before it evaluates scripts.
 */
#include "core/VelqError.h"
#include "dbtools/TileServerList.h"
#include "dbtools/frmMap.h"
#include "settings/KqOption.h"
#include "support/FakeHttpServer.h"
#include "support/FakeShellServices.h"
#include "support/WebEngineTestSetUp.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records the addresses handed to the desktop's browser.
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> m_lstUrls;
public slots:
    // QDesktopServices finds this slot by the name "Open" passed as a string in SetUp, so renaming
    // it compiles but breaks the handler at run time.
    void Open(const QUrl &Url) { m_lstUrls << Url; }
};

// The buffer writes straight into bytes, so the encoded picture is complete as soon as save
// returns.
QByteArray TilePng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The map window over a tile stub on 127.0.0.1, its pages in a private
// temporary folder.
class frmMapTest : public ::testing::Test
{
protected:
    // The environment variable, the chosen server and the URL handlers belong to the whole
    // process, not to the test, so the first two are saved here and TearDown puts all three back.
    // Clearing the chosen server lets the view test expect an empty server label whatever was
    // chosen before.
    void SetUp() override
    {
        m_sOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_Tmp.path()));
        m_sOldServer = GlobalOption().GeomTileServer;
        GlobalOption().GeomTileServer.clear();
        const QByteArray png = TilePng();
        // The picture is captured by value because the handler outlives SetUp. The path is
        // ignored, so /about and /blank would get the same picture as a tile.
        m_Tiles.SetHandler([png](const velqtest::TFakeHttpRequest &) {
            velqtest::TFakeHttpReply reply = velqtest::TFakeHttpReply::Body(png);
            reply.Headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/png"));
            return reply;
        });
        QFile list(m_Tmp.filePath(QStringLiteral("TileServerList.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The last field is quoted, so a doubled quote inside it stands for one: id=""about""
        // reads as id="about". It puts two links on the page, one plain and one with target
        // _blank, for the link test to click.
        list.write(QStringLiteral("Stub,%1,0,18,\"<a id=\"\"about\"\" href=\"\"%2\"\">About</a> "
                                  "<a id=\"\"blank\"\" target=\"\"_blank\"\" href=\"\"%3\"\">New</a>\"\n")
                       .arg(m_Tiles.Url(QStringLiteral("/{z}/{x}/{y}.png")), m_Tiles.Url(QStringLiteral("/about")),
                           m_Tiles.Url(QStringLiteral("/blank")))
                       .toUtf8());
        list.close();
        TileServerRegistry().Load(list.fileName());
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_Urls, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_Urls, "Open");
    }

    // The window is freed before the handlers, the server list and the folder it works with. The
    // handlers must be unset here, because m_Urls is destroyed with the fixture and Qt would keep
    // a pointer to it.
    void TearDown() override
    {
        TfrmMap::FreeInstance();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        TileServerRegistry().Load(m_Tmp.filePath(QStringLiteral("none.txt")));
        GlobalOption().GeomTileServer = m_sOldServer;
        qputenv("TMPDIR", m_sOldTmp);
    }

    // Instance can be null, as the check in Edit allows for, so call this only after Show has made
    // the window.
    static TfrmMap &Window()
    {
        return *TfrmMap::Instance();
    }

    // A script's result, waited for.
    static QVariant Evaluate(const QString &sScript)
    {
        // The callback may still arrive after the wait has timed out, so it shares ownership of
        // the result and does not refer to a local. The optional separates "no answer yet" from a
        // script that answered with an invalid QVariant. A timeout records a failure and yields an
        // empty QVariant.
        auto result = std::make_shared<std::optional<QVariant>>();
        Window().Browser->page()->runJavaScript(sScript, [result](const QVariant &Value) { *result = Value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 20000)) << sScript.toStdString();
        return result->value_or(QVariant());
    }

    // Waits until the page of the map has loaded with its scripts (a page
    // that carries the mark of an earlier one does not count).
    static bool WaitForPage(bool bEdit = false)
    {
        // An edit page is told from a view page by the global drawnItems, and the comparison works
        // both ways: with bEdit false a page that has drawnItems is rejected. After oldPage has
        // been set, the answer stays false until a new page with a fresh global object replaces
        // the old one. The 60 seconds are tested between evaluations, so one slow script can
        // overrun them.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            if (Evaluate(QStringLiteral("document.readyState === 'complete' && typeof map === 'object' "
                                        "&& typeof window.oldPage === 'undefined' && (typeof drawnItems === 'object') === %1")
                             .arg(bEdit ? QStringLiteral("true") : QStringLiteral("false")))
                    .toBool())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Runs the checks while the modal edit is open, then shows the edit.
    static int Edit(QString &sWKT, const std::function<void()> &Checks)
    {
        // Show blocks while the edit is modal, so the checks are queued first and run inside its
        // event loop. An ASSERT that fails in Checks returns only from Checks; without the reject
        // below, Show would then not come back.
        QTimer::singleShot(0, [Checks] {
            Checks();
            // A failed check leaves the window open: close it.
            if (TfrmMap::Instance() && TfrmMap::Instance()->isVisible())
                TfrmMap::Instance()->reject();
        });
        return TfrmMap::Show(sWKT, QString(), true, QStringLiteral("EPSG3857"));
    }

    // With VELQ_SHOT_DIR set: the window as drawn, saved as that file.
    static void SaveShot(const QString &sFileName)
    {
        if (qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
            return;
        // The pause gives the page time to load and paint its tiles before the picture is taken.
        QTest::qWait(1500);
        Window().grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
    }

    // pLatLng is in Leaflet's order, latitude first: "[35.7, 139.7]" is reported back as
    // POINT(139.7 35.7). The closing "true" makes the script return a plain value, where fire
    // would return the whole map object.
    static void FireCreated(const char *pLatLng)
    {
        Evaluate(QStringLiteral("map.fire(L.Draw.Event.CREATED, { layer: L.marker(%1), layerType: 'marker' }); true")
                     .arg(QLatin1String(pLatLng)));
    }

    QTemporaryDir m_Tmp;
    QByteArray m_sOldTmp;
    QString m_sOldServer;
    velqtest::FakeHttpServer m_Tiles;
    TUrlRecorder m_Urls;
    TFakeShellServices m_Shell;
};

} // namespace

TEST_F(frmMapTest, ViewDrawsOneLayerPerLineFittedWithTheTipsAsGiven)
{
    // Four lines give three layers: POINT EMPTY draws nothing, the SRID prefix is accepted in
    // either case, and the repeated point gets a layer of its own.
    QStringList ssWKT { QStringLiteral("SRID=4326;POINT(139.7 35.7)"), QStringLiteral("POINT EMPTY"),
        QStringLiteral("srid=4326;POINT(139.7 35.7)"), QStringLiteral("LINESTRING(139.6 35.6, 139.8 35.8)") };
    // The tip travels through a script in an HTML page, so it holds what could end a string or the
    // script early: both kinds of quote, a backslash, a line break and a closing script tag. The
    // popup must return it character for character.
    const QString sTip = QStringLiteral("it's \"q\" \\ line\r\nbreak </script><b>bold</b>");
    EXPECT_EQ(TfrmMap::Show(ssWKT, { sTip, QString(), QString(), QString() }, false, QStringLiteral("EPSG3857")), 0);
    TfrmMap &window = Window();
    ASSERT_TRUE(WaitForPage());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_TRUE(window.btClose->isVisible());
    EXPECT_FALSE(window.btOk->isVisible());
    EXPECT_FALSE(window.pnlWktEditor->isVisible());
    EXPECT_TRUE(window.lbTileServerName->text().isEmpty());
    EXPECT_EQ(Evaluate(QStringLiteral("markers.getLayers().length")).toInt(), 3);
    EXPECT_EQ(Evaluate(QStringLiteral("markers.getLayers()[0].getPopup().getContent()")).toString(), sTip);
    // The shapes span only 0.2 degrees, so a zoom above 8 shows that the map was fitted to them
    // and not left at a wide default.
    EXPECT_TRUE(Evaluate(QStringLiteral("map.getBounds().contains(markers.getBounds()) && map.getZoom() > 8")).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_Tiles.Requests().isEmpty(); }, 20000));
    EXPECT_EQ(window.ScriptErrors(), QStringList());
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    SaveShot(QStringLiteral("map_view.png"));
}

// The view opened first and the edit use the same window. WaitForPage(true) cannot be satisfied by
// the view's page, because that page has no drawnItems.
TEST_F(frmMapTest, EditReportsDrawnShapesAndTakesAnOpenViewOver)
{
    QStringList ssView { QStringLiteral("POINT(1 2)") };
    TfrmMap::Show(ssView, { QString() }, false, QStringLiteral("EPSG3857"));
    QString sWKT = QStringLiteral("POINT EMPTY");
    const int nResult = Edit(sWKT, [this] {
        TfrmMap &window = Window();
        ASSERT_TRUE(WaitForPage(true));
        EXPECT_EQ(QApplication::activeModalWidget(), &window);
        EXPECT_TRUE(window.pnlWktEditor->isVisible());
        EXPECT_FALSE(window.btClose->isVisible());
        EXPECT_FALSE(window.btOk->isEnabled());
        // Nothing to draw: the default place.
        EXPECT_TRUE(Evaluate(QStringLiteral("map.getZoom() === 10 && Math.abs(map.getCenter().lat - 35.6895) < 1e-3 "
                                            "&& Math.abs(map.getCenter().lng - 139.6917) < 1e-3"))
                        .toBool());

        FireCreated("[35.7, 139.7]");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.WKT().value(0) == QLatin1String("POINT(139.7 35.7)"); }, 20000))
            << window.WKT().value(0).toStdString();
        EXPECT_EQ(window.memoWkt->toPlainText(), QStringLiteral("POINT(139.7 35.7)"));
        EXPECT_TRUE(window.btOk->isEnabled());
        SaveShot(QStringLiteral("map_edit.png"));

        // Several shapes share one text, so the second point turns the single POINT into a
        // GEOMETRYCOLLECTION in drawing order.
        FireCreated("[35.5, 139.5]");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window.WKT().value(0) == QLatin1String("GEOMETRYCOLLECTION(POINT(139.7 35.7),POINT(139.5 35.5))"); },
            20000))
            << window.WKT().value(0).toStdString();

        // The event carries an empty layer group, so the empty result has to come from what is
        // left in drawnItems, which is cleared first.
        Evaluate(QStringLiteral("drawnItems.clearLayers(); map.fire(L.Draw.Event.DELETED, { layers: L.layerGroup() }); true"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.WKT().value(0).isEmpty(); }, 20000));
        // The list keeps its one entry, now an empty string, and OK hands that empty text back to
        // the caller.
        EXPECT_EQ(window.WKT().size(), 1);
        EXPECT_TRUE(window.memoWkt->toPlainText().isEmpty());
        EXPECT_EQ(window.ScriptErrors(), QStringList());
        window.btOk->click();
    });
    EXPECT_EQ(nResult, mrOk);
    EXPECT_TRUE(sWKT.isEmpty());
}

TEST_F(frmMapTest, TypedWktRedrawsWhenTheBoxLosesTheFocus)
{
    QString sWKT = QStringLiteral("SRID=4326;POINT(1 2)");
    const int nResult = Edit(sWKT, [] {
        TfrmMap &window = Window();
        ASSERT_TRUE(WaitForPage(true));
        EXPECT_EQ(Evaluate(QStringLiteral("drawnItems.getLayers().length")).toInt(), 1);
        // The mark goes on the current page before the text changes. Without it, WaitForPage could
        // accept the old page before the redraw has started.
        const auto Type = [&](const QString &sText) {
            Evaluate(QStringLiteral("window.oldPage = true"));
            window.memoWkt->setPlainText(sText);
            QFocusEvent focusOut(QEvent::FocusOut);
            QCoreApplication::sendEvent(window.memoWkt, &focusOut);
        };
        // Blank lines and spaces around the text are dropped, so the stored WKT is just the
        // LINESTRING.
        Type(QStringLiteral("  \n  LINESTRING(139 35, 140 36)  \n"));
        ASSERT_TRUE(WaitForPage(true));
        EXPECT_EQ(window.WKT(), QStringList { QStringLiteral("LINESTRING(139 35, 140 36)") });
        EXPECT_TRUE(Evaluate(QStringLiteral("drawnItems.getLayers().length === 1 && "
                                            "drawnItems.getLayers()[0] instanceof L.Polyline"))
                        .toBool());

        // A blank box keeps the geometry and the page.
        Type(QStringLiteral("  \n"));
        // A page that is not reloaded sends no signal, so the test waits a fixed time and then
        // looks for the mark on the page.
        QTest::qWait(300);
        EXPECT_TRUE(Evaluate(QStringLiteral("window.oldPage === true")).toBool());
        EXPECT_EQ(window.WKT(), QStringList { QStringLiteral("LINESTRING(139 35, 140 36)") });

        // Text that does not read draws nothing and stays in the box.
        Type(QStringLiteral("POINT(oops"));
        // Unreadable text still loads a new page, without layers, so the user sees that nothing
        // could be drawn.
        ASSERT_TRUE(WaitForPage(true));
        EXPECT_EQ(Evaluate(QStringLiteral("drawnItems.getLayers().length")).toInt(), 0);
        EXPECT_EQ(window.memoWkt->toPlainText(), QStringLiteral("POINT(oops"));
        window.btCancel->click();
    });
    // Cancel leaves the caller's string untouched, including the SRID prefix, although the box
    // held other texts in between.
    EXPECT_EQ(nResult, mrCancel);
    EXPECT_EQ(sWKT, QStringLiteral("SRID=4326;POINT(1 2)"));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
}

TEST_F(frmMapTest, AnUnwritableMapFolderFailsBeforeTheWindowChanges)
{
    QStringList ssView { QStringLiteral("POINT(1 2)") };
    TfrmMap::Show(ssView, { QString() }, false, QStringLiteral("EPSG3857"));
    // The page folder is replaced by a plain file of the same name. No file can be created below a
    // file, so the write fails whatever rights the user running the test has.
    const QString sFolder = QFileInfo(Window().TempFileName()).absolutePath();
    ASSERT_TRUE(QDir(sFolder).removeRecursively());
    QFile blocker(sFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString sWKT = QStringLiteral("POINT(3 4)");
    EXPECT_THROW(TfrmMap::Show(sWKT, QString(), true, QStringLiteral("EPSG3857")), EFileError);
    // The page has to be written before the window takes over the new geometry or mode. If that
    // order were reversed, the open view would be left half changed after the exception.
    EXPECT_FALSE(Window().Editable());
    EXPECT_EQ(Window().WKT(), ssView);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(sWKT, QStringLiteral("POINT(3 4)"));
}

TEST_F(frmMapTest, OnlyAClickedLinkReachesTheDesktopBrowser)
{
    QStringList ssWKT { QStringLiteral("POINT(139.7 35.7)") };
    // The tip contains a link in the window's own velq scheme, with a different point. The
    // geometry must still be the given one at the end of the script part.
    TfrmMap::Show(ssWKT, { QStringLiteral("<a id=\"tip\" href=\"velq://wkt-update/POINT(5 5)\">x</a>") }, false,
        QStringLiteral("EPSG3857"));
    TfrmMap &window = Window();
    ASSERT_TRUE(WaitForPage());
    Evaluate(QStringLiteral("window.oldPage = true"));
    // Navigation started by a script must have no effect for a web address, a local file or the
    // velq scheme. The surviving mark shows that the page was not left, and the unchanged WKT that
    // the update address was not obeyed.
    for (const char *pScript : { "location.href = 'http://127.0.0.1:1/made'", "location.href = 'file:///etc/hostname'",
             "location.href = 'velq://wkt-update/POINT(5%205)'" })
        Evaluate(QString::fromLatin1(pScript) + QStringLiteral("; true"));
    QTest::qWait(1000);
    EXPECT_TRUE(Evaluate(QStringLiteral("window.oldPage === true")).toBool());
    EXPECT_TRUE(m_Urls.m_lstUrls.isEmpty());
    EXPECT_EQ(window.WKT(), ssWKT);

    // A link in the page and one that asks for a new window.
    QWidget *pInput = window.Browser->focusProxy();
    ASSERT_NE(pInput, nullptr);
    for (const char *pId : { "about", "blank" }) {
        const QVariantList box = Evaluate(QStringLiteral("var r = document.getElementById('%1').getBoundingClientRect(); "
                                                         "[r.left, r.top, r.width, r.height]")
                                              .arg(QLatin1String(pId)))
                                     .toList();
        ASSERT_EQ(box.size(), 4);
        const QRect rect(int(box[0].toDouble()), int(box[1].toDouble()), int(box[2].toDouble()), int(box[3].toDouble()));
        ASSERT_FALSE(rect.isEmpty());
        // The count before the click picks out the address this click adds: "about" is expected at
        // index 0 and "blank" at index 1.
        const qsizetype nBefore = m_Urls.m_lstUrls.size();
        QTest::mouseClick(pInput, Qt::LeftButton, {}, rect.center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_Urls.m_lstUrls.size() > nBefore; }, 20000)) << pId;
        EXPECT_EQ(m_Urls.m_lstUrls.value(nBefore), QUrl(m_Tiles.Url(u'/' + QLatin1String(pId))));
    }
    // Both links were opened outside, so the page with the map must still be the same one.
    EXPECT_TRUE(Evaluate(QStringLiteral("window.oldPage === true")).toBool());
}

#include "frmMap_gui_test.moc"
