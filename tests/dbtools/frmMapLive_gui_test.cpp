/*
 * Edits a geometry cell through the map window on a live server and follows the new value into the
 * dataset, then picks another tile server through the option dialog. The fixture writes a
 * two-entry server list before the main window starts, and a second connection reads the stored
 * row independently of the editor. Both modal windows block the click that opens them, so a
 * zero-delay timer queued before that click does the checking and closes the window.
 */
#include "core/DataSet.h"
#include "core/FieldText.h"
#include "dbtools/TileServerList.h"
#include "dbtools/frmMap.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "settings/OptionTypes.h"
#include "settings/ui/frmOption.h"
#include "shell/MainWindowServerFixture.h"
#include "support/OptionRestorer.h"
#include "support/TestServers.h"
#include "support/WebEngineTestSetUp.h"
#include "ui/components/KVDBGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QFile>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The main window with the real map window on a MariaDB geometry table; the
// map's pages go to a private temporary folder and its tiles nowhere.
class MapOnTheMainWindow : public MainWindowServerFixture
{
protected:
    // TMPDIR is redirected before a map window exists, and the server list is loaded before
    // StartWindow runs, because the test expects the main window and the option combo box to know
    // both servers from the start.
    void SetUp() override
    {
        MainWindowServerFixture::SetUp();
        m_sOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_Tmp.path()));
        QFile list(m_Tmp.filePath(QStringLiteral("TileServerList.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The second address differs from the first by its /e/ segment, so finding that segment in
        // a page proves the page was drawn for Elsewhere.
        list.write("Nowhere,http://127.0.0.1:9/{z}/{x}/{y}.png,0,18,none\nElsewhere,http://127.0.0.1:9/e/{z}/{x}/{y}.png,0,18,e\n");
        list.close();
        TileServerRegistry().Load(list.fileName());
    }
    // The map window goes first, while its folder and server list still exist. m_Check is null
    // when the test stopped before connecting, and then there is no table to drop.
    void TearDown() override
    {
        TfrmMap::FreeInstance();
        if (m_Check)
            m_Check->ExecuteSQL(QStringLiteral("drop table geo_map_edit"));
        TileServerRegistry().Load(m_Tmp.filePath(QStringLiteral("none.txt")));
        qputenv("TMPDIR", m_sOldTmp);
        MainWindowServerFixture::TearDown();
    }

    QTemporaryDir m_Tmp;
    QByteArray m_sOldTmp;
    TOptionRestorer m_Options;
    std::unique_ptr<TKqExConnection> m_Check;
};

} // namespace

TEST_F(MapOnTheMainWindow, TheCellButtonEditsTheGeometryOnTheMapAndTheOptionsListTheServers)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("MySQL"), server);
    m_Check = Outside(sDefinition);
    // The table name is fixed, so a table left by an aborted run has to go before the create.
    m_Check->ExecuteSQL(QStringLiteral("drop table if exists geo_map_edit"));
    m_Check->ExecuteSQL(QStringLiteral("create table geo_map_edit (id int primary key, g geometry)"));
    m_Check->ExecuteSQL(
        QStringLiteral("insert into geo_map_edit values (1, ST_GeomFromText('POINT(139.7 35.7)', 4326))"));
    TfrmSqlEx &Window = StartWindow({ { QStringLiteral("db"), sDefinition } }, [](TfrmSqlEx &Main) {
        RegisterSqlQueryDocument(Main);
        RegisterDbToolsWindows(Main);
    });
    EXPECT_EQ(Window.TileServerNames(), (QStringList { QStringLiteral("Nowhere"), QStringLiteral("Elsewhere") }));
    ASSERT_NE(frmOption(), nullptr);
    auto *pChoice = frmOption()->findChild<QComboBox *>(QStringLiteral("cmbGeomTileServer"));
    ASSERT_NE(pChoice, nullptr);
    EXPECT_EQ(pChoice->count(), 2);
    EXPECT_EQ(pChoice->itemText(1), QStringLiteral("Elsewhere"));

    // Must be on before the query runs, since the edited cell is expected to put this result set
    // into edit state.
    GlobalOption().SqlUpdatableResultSet = true;
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor(Window.GetConnection(QStringLiteral("db"))));
    ASSERT_NE(pEditor, nullptr);
    pEditor->SetSql(QStringLiteral("select * from geo_map_edit order by id"));
    ASSERT_TRUE(pEditor->RunQuery(rmNormalRun, false));
    TDataSet &Rows = *pEditor->DataSet();
    Rows.First();
    pEditor->gridData->SetSelectedField(Rows.FieldByName(QStringLiteral("g")));

    // A failed ASSERT inside the timer's lambda leaves only the lambda, so this flag tells the
    // test body whether the checks ran to the end.
    bool bChecked = false;
    QTimer::singleShot(0, [&bChecked] {
        TfrmMap *pMap = TfrmMap::Instance();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pMap && pMap->isVisible(); }, 20000));
        EXPECT_TRUE(pMap->Editable());
        EXPECT_EQ(pMap->EPSG(), QStringLiteral("EPSG3857"));
        EXPECT_EQ(pMap->memoWkt->toPlainText(), QStringLiteral("POINT(139.7 35.7)"));
        pMap->memoWkt->setPlainText(QStringLiteral("POINT(3 4)"));
        // sendEvent delivers at once, so the typed text has been taken over by the time the OK
        // button is checked.
        QFocusEvent focusOut(QEvent::FocusOut);
        QCoreApplication::sendEvent(pMap->memoWkt, &focusOut);
        EXPECT_TRUE(pMap->btOk->isEnabled());
        bChecked = true;
        pMap->btOk->click();
    });
    pEditor->gridData->EllipsisButton()->click();
    ASSERT_TRUE(bChecked);
    // The map's OK changes the row in the dataset without posting it. The typed text had no SRID,
    // yet the field keeps 4326 from the old value.
    EXPECT_EQ(Rows.State(), dsEdit);
    EXPECT_EQ(GeometryFieldToText(*Rows.FieldByName(QStringLiteral("g"))), QStringLiteral("SRID=4326;POINT(3 4)"));
    // The second connection still reads the inserted point, which shows that nothing has been
    // written to the table.
    EXPECT_EQ(
        m_Check->Query1(QStringLiteral("select concat(ST_SRID(g), ' ', ST_AsText(g)) from geo_map_edit where id = 1")),
        QStringLiteral("4326 POINT(139.7 35.7)"));
    Rows.Cancel();

    // The tile-server button opens the options on their geometry page; the
    // page is drawn anew with the server chosen there.
    QStringList ssView { QStringLiteral("POINT(1 2)") };
    TfrmMap::Show(ssView, { QString() }, false, QStringLiteral("EPSG3857"));
    TfrmMap &map = *TfrmMap::Instance();
    EXPECT_TRUE(map.lbTileServerName->text().isEmpty());
    bool bChosen = false;
    QTimer::singleShot(0, [&bChosen, pChoice] {
        TfrmOption *pOption = frmOption();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pOption->isVisible(); }, 20000));
        EXPECT_EQ(pOption->PageControl()->currentWidget(), pOption->Sheet(opGeometry));
        pChoice->setCurrentIndex(1);
        bChosen = true;
        pOption->findChild<QPushButton *>(QStringLiteral("btOk"))->click();
    });
    map.btChangeTileServer->click();
    ASSERT_TRUE(bChosen);
    EXPECT_EQ(GlobalOption().GeomTileServer, QStringLiteral("Elsewhere"));
    EXPECT_EQ(map.lbTileServerName->text(), QStringLiteral("Elsewhere"));
    // The page file is read from disk after the dialog has closed, so it must already have been
    // rewritten for the new server.
    QFile page(map.TempFileName());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("http://127.0.0.1:9/e/{z}/{x}/{y}.png"));
}
