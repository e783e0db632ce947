/*
 * Drives the BLOB editor and the geometry map from a real main window on live servers, then reads
 * the stored values back over a second connection. For the BLOB tests Start creates the table and
 * shows its rows in a SQL editor, OpenOn opens the BLOB editor on a column of the grid, and Stored
 * asks the server for a row's bytes. The BLOB editor follows the grid's record and column, so the
 * tests steer it through the grid. The geometry test registers a callback as the map window, which
 * records its calls and answers for the user.
 */
#include "core/DataSet.h"
#include "core/EncodingList.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "editor/frmSqlQuery.h"
#include "shell/MainWindowServerFixture.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ui/TableDialogs.h"
#include "table/ui/frmBlobEditor.h"
#include "ui/components/KVDBGrid.h"

#include "support/OptionRestorer.h"
#include "support/TestServers.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct TBlobProduct
{
    const char *pszName;
    const char *pszEnv;
    const char *pszProvider;
    const char *pszBlobType;
    const char *pszHexOf; // %1: the column
};

// Gives GoogleTest a readable product name in place of the raw bytes of the struct.
void PrintTo(const TBlobProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

QByteArray PictureBytes(const char *pszFormat)
{
    // Width and height differ, so a status line that swapped them would not read 3x2.
    QImage Image(3, 2, QImage::Format_RGB32);
    Image.fill(Qt::red);
    QByteArray Bytes;
    // The buffer writes straight into Bytes, which therefore has to be declared before it.
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, pszFormat);
    return Bytes;
}

// The smallest GIF: one white pixel (Qt reads GIF but does not write it).
const QByteArray kGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// The test's table, its own per process: the tests of each product run in
// parallel on one server.
QString BlobTable()
{
    return QStringLiteral("blob_edit_") + QString::number(QCoreApplication::applicationPid());
}

// A main window with the program's SQL editor and table dialogs on a table
// of id, a binary column and a text column; the editor shows its rows.
class BlobEditorMainWindow : public MainWindowServerFixture, public ::testing::WithParamInterface<TBlobProduct>
{
protected:
    void TearDown() override
    {
        // The editor is shown on a data set of the main window, so it is deleted before the base
        // class takes its turn. There is no instance if the test stopped before opening one.
        if (TfrmBlobEditor *pEditor = TfrmBlobEditor::Instance())
            delete pEditor;
        // Still null when a test ends before Start has made the connection, and then there is no
        // table to drop.
        if (m_Check)
            m_Check->ExecuteSQL(QStringLiteral("drop table ") + BlobTable());
        MainWindowServerFixture::TearDown();
    }
    TfrmSqlQuery &Start(const velqtest::TServerInfo &Server)
    {
        const QString sDefinition = velqtest::NativeServerDefinition(QLatin1String(GetParam().pszProvider), Server);
        // The tests check through this connection rather than the window's own, so they see what
        // has really reached the server and not what the editor holds in memory.
        m_Check = Outside(sDefinition);
        // A process id can come round again, so a table left behind by an earlier run is removed
        // first.
        m_Check->ExecuteSQL(QStringLiteral("drop table if exists ") + BlobTable());
        // The check constraint gives the tests a value the server will refuse: 6000 bytes fail it,
        // while null and short values pass.
        m_Check->ExecuteSQL((QStringLiteral("create table ") + BlobTable() + QStringLiteral(" (id int primary key, b %1 check (octet_length(b) < 5000), t varchar(40))"))
                                .arg(QLatin1String(GetParam().pszBlobType)));
        // The ids 1 and 3 leave 2 free for the record inserted later, and the null BLOBs make the
        // editor start at 0 bytes.
        m_Check->ExecuteSQL(QStringLiteral("insert into ") + BlobTable() + QStringLiteral(" values (1, null, 'first'), (3, null, 'third')"));
        TfrmSqlEx &Window = StartWindow({ { QStringLiteral("db"), sDefinition } }, [](TfrmSqlEx &Main) {
            RegisterSqlQueryDocument(Main);
            RegisterTableDialogs(Main);
        });
        // Set before the query runs, because the tests go on to edit the rows of its result.
        GlobalOption().SqlUpdatableResultSet = true;
        auto *pEditor = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor(Window.GetConnection(QStringLiteral("db"))));
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns a reference; this is why EXPECT stands here and in OpenOn.
        EXPECT_NE(pEditor, nullptr);
        pEditor->SetSql(QStringLiteral("select * from ") + BlobTable() + QStringLiteral(" order by id"));
        EXPECT_TRUE(pEditor->RunQuery(rmNormalRun, false));
        EXPECT_NE(pEditor->DataSet(), nullptr);
        return *pEditor;
    }
    // Ctrl+B on the grid's cell of the column.
    TfrmBlobEditor &OpenOn(TfrmSqlQuery &Editor, const char *pszField)
    {
        // The column is selected first, because the action opens the editor on the grid's current
        // cell.
        Editor.gridData->SetSelectedField(Editor.DataSet()->FieldByName(QLatin1String(pszField)));
        Editor.gridData->setFocus();
        QAction *pBlob = Editor.findChild<QAction *>(QStringLiteral("menuEditBlob"));
        // The shortcut is merely compared. Triggering the action directly keeps the test
        // independent of how key presses are delivered.
        EXPECT_EQ(pBlob->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
        pBlob->trigger();
        TfrmBlobEditor *pEditor = TfrmBlobEditor::Instance();
        EXPECT_TRUE(pEditor && pEditor->isVisible());
        return *pEditor;
    }
    // Reads the binary column as hex text, so that both products return it the same way. The inner
    // arg puts b into the product's expression, the outer ones place that expression and the id,
    // as in "select hex(b) from ... where id = 1".
    QByteArray Stored(int nId)
    {
        const QString sHex = m_Check->Query1((QStringLiteral("select %1 from ") + BlobTable() + QStringLiteral(" where id = %2"))
                                                 .arg(QString::fromLatin1(GetParam().pszHexOf).arg(QStringLiteral("b")))
                                                 .arg(nId));
        return QByteArray::fromHex(sHex.toLatin1());
    }
    // The file is closed when File goes out of scope, so the bytes are on disk before the caller
    // opens the path. A name used again is overwritten.
    QString WriteFile(const QString &sName, const QByteArray &Bytes)
    {
        const QString sPath = m_Dir.filePath(sName);
        QFile File(sPath);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
        return sPath;
    }

    TOptionRestorer m_Options;
    std::unique_ptr<TKqExConnection> m_Check;
    QTemporaryDir m_Dir;
};

} // namespace

TEST_P(BlobEditorMainWindow, FilesPicturesAndTextRoundTripThroughTheServer)
{
    VELQ_TEST_SERVER(server, GetParam().pszEnv);
    TfrmSqlQuery &Editor = Start(server);
    TfrmBlobEditor &Blob = OpenOn(Editor, "b");
    EXPECT_EQ(Blob.windowTitle(), QStringLiteral("[b] - BLOB エディタ"));
    // A distance of up to 2 pixels allows for rounding when the centres are computed.
    EXPECT_LE((Blob.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 2)
        << "centred on the screen";
    EXPECT_EQ(Blob.ActivePage(), TfrmBlobEditor::pgText);
    EXPECT_EQ(Blob.StatusText(), QStringLiteral("0 Bytes"));
    EXPECT_TRUE(Blob.btLoadFromFile->isEnabled());

    // File -> BLOB -> file, byte for byte, NULs and all.
    QByteArray Data = PictureBytes("PNG");
    // The length is passed because the data begins with a NUL; taken as a C string it would be
    // empty and nothing would be appended.
    Data.append(QByteArray("\0\x01\xff tail", 8));
    Blob.LoadFromFile(WriteFile(QStringLiteral("in.dat"), Data));
    EXPECT_EQ(Stored(1), Data);
    // Loading a file posts the record by itself, so the data set is no longer in edit.
    EXPECT_EQ(Editor.DataSet()->State(), dsBrowse);
    const QString sOut = m_Dir.filePath(QStringLiteral("out.dat"));
    Blob.SaveToFile(sOut);
    QFile Out(sOut);
    ASSERT_TRUE(Out.open(QIODevice::ReadOnly));
    EXPECT_EQ(Out.readAll(), Data);

    // Each picture kind on its page, with its status line.
    struct TPictureCase
    {
        QByteArray Bytes;
        TfrmBlobEditor::TPage Page;
        QString sStatusStart;
    };
    const QByteArray Bmp = PictureBytes("BMP");
    for (const TPictureCase &Case : { TPictureCase { PictureBytes("PNG"), TfrmBlobEditor::pgPicture, "PNG : 3x2  " },
             TPictureCase { PictureBytes("JPEG"), TfrmBlobEditor::pgPicture, "JPEG : 3x2  " },
             TPictureCase { kGif, TfrmBlobEditor::pgPicture, "GIF : 1x1  " },
             TPictureCase { Bmp, TfrmBlobEditor::pgBitmap, QStringLiteral("Bitmap 3x2 %1 Bytes").arg(Bmp.size()) } }) {
        // The value is loaded before the page is switched, so the page has to show what is already
        // stored in the field.
        Blob.LoadFromFile(WriteFile(QStringLiteral("picture"), Case.Bytes));
        Blob.SetActivePage(Case.Page);
        EXPECT_TRUE(Blob.StatusText().startsWith(Case.sStatusStart)) << Blob.StatusText().toStdString();
        EXPECT_TRUE(Blob.tbZoom->isEnabled());
    }
    // A value that is no bitmap: a 1 by 1 image and no zoom.
    Blob.LoadFromFile(WriteFile(QStringLiteral("junk"), "BMjunk"));
    EXPECT_FALSE(Blob.tbZoom->isEnabled());
    EXPECT_EQ(Blob.imgBitmap->size(), QSize(1, 1));

    // Shift_JIS text applied on the text page reads back.
    Blob.SetActivePage(TfrmBlobEditor::pgText);
    // The combo box is set by position, so the encoding's index in the common list serves for the
    // box and for GetEncodingByIndex alike. A result of -1 would make the rest meaningless, hence
    // the assertion.
    const int nSjis = GetEncodingList().indexOf(QStringLiteral("Shift_JIS"));
    ASSERT_GE(nSjis, 0);
    Blob.cmbEncoding->setCurrentIndex(nSjis);
    // With LF chosen the line break is stored as the single character in the text, which the
    // expected bytes rely on.
    Blob.cmbLineBreak->setCurrentIndex(blbLf);
    Blob.memoText->setText(QStringLiteral("日本語の\nテキスト"));
    Blob.btTextApply->click();
    EXPECT_EQ(Stored(1), GetEncodingByIndex(nSjis)->GetBytes(QStringLiteral("日本語の\nテキスト")));
    EXPECT_EQ(Blob.memoText->text(), QStringLiteral("日本語の\nテキスト"));

    // A text column: no encoding, no file buttons.
    Editor.gridData->SetSelectedField(Editor.DataSet()->FieldByName(QStringLiteral("t")));
    EXPECT_EQ(Blob.DataField(), QStringLiteral("t"));
    EXPECT_EQ(Blob.StatusText(), QStringLiteral("BLOBではありません"));
    EXPECT_FALSE(Blob.btLoadFromFile->isEnabled());
    EXPECT_FALSE(Blob.btSaveToFile->isEnabled());
    EXPECT_EQ(Blob.memoText->text(), QStringLiteral("first"));
    // A file with a NUL is refused for it, and nothing is stored.
    EXPECT_THROW(Blob.LoadFromFile(WriteFile(QStringLiteral("nul.txt"), QByteArray("ab\0cd", 5))), EVelqError);
    EXPECT_EQ(m_Check->Query1(QStringLiteral("select t from ") + BlobTable() + QStringLiteral(" where id = 1")), QStringLiteral("first"));
    // An unreadable file names itself and changes nothing.
    Editor.gridData->SetSelectedField(Editor.DataSet()->FieldByName(QStringLiteral("b")));
    // The BLOB column is selected again first, so that the failure is due to the file and not to
    // the kind of column.
    EXPECT_THROW(Blob.LoadFromFile(m_Dir.filePath(QStringLiteral("missing.bin"))), EFileError);
    EXPECT_EQ(Stored(1), GetEncodingByIndex(nSjis)->GetBytes(QStringLiteral("日本語の\nテキスト")));

    // Moving to the next row rebinds the editor to it.
    QTest::keyClick(Editor.gridData, Qt::Key_Down);
    EXPECT_EQ(Editor.DataSet()->FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    EXPECT_EQ(Blob.StatusText(), QStringLiteral("0 Bytes"));

    // An inserted record is posted before the file goes into it.
    Editor.DataSet()->Append();
    Editor.DataSet()->FieldByName(QStringLiteral("id"))->SetAsInteger(2);
    Blob.LoadFromFile(WriteFile(QStringLiteral("two.bin"), "second"));
    EXPECT_EQ(Stored(2), QByteArray("second"));

    // A post the server refuses is reported, the record left in edit.
    EXPECT_THROW(Blob.LoadFromFile(WriteFile(QStringLiteral("big.bin"), QByteArray(6000, 'x'))), EVelqError);
    EXPECT_EQ(Editor.DataSet()->State(), dsEdit);
    EXPECT_EQ(Stored(2), QByteArray("second"));
    // Drops the refused value, so that no pending change is left when the result sets are closed.
    Editor.DataSet()->Cancel();

    // Closing the result sets lets the editor go.
    Editor.CloseDataSets();
    // The editor window outlives the data it showed: it has to let go of its source and show an
    // empty name in the title rather than keep pointing at a closed data set.
    EXPECT_EQ(Blob.DataSource(), nullptr);
    EXPECT_EQ(Blob.windowTitle(), QStringLiteral("[] - BLOB エディタ"));
    Blob.btTextApply->click(); // no data set: a beep only
}

TEST_P(BlobEditorMainWindow, AColumnThatCannotBeModifiedIsShownReadOnly)
{
    VELQ_TEST_SERVER(server, GetParam().pszEnv);
    TfrmSqlQuery &Editor = Start(server);
    // Marked before the editor opens, so that it finds the column read-only when it binds to it.
    Editor.DataSet()->FieldByName(QStringLiteral("b"))->SetReadOnly(true);
    TfrmBlobEditor &Blob = OpenOn(Editor, "b");
    EXPECT_FALSE(Blob.CanModifyValue());
    EXPECT_TRUE(Blob.memoText->isReadOnly());
    // These buttons would change the value, by applying, loading, cutting or pasting.
    for (QPushButton *pButton : { Blob.btTextApply, Blob.btHexApply, Blob.btLoadFromFile, Blob.btTextCut,
             Blob.btTextPaste, Blob.btBmpCut, Blob.btBmpPaste })
        EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
    EXPECT_TRUE(Blob.btBmpApply->isEnabled());
    // Saving to a file just reads the value, so it stays possible.
    EXPECT_TRUE(Blob.btSaveToFile->isEnabled());

    // The hex page takes no digits either.
    Blob.SetActivePage(TfrmBlobEditor::pgHex);
    // In a column that can be modified these two digits would make the byte 0x41; here the model
    // has to stay empty.
    QTest::keyClicks(Blob.lstHex, QStringLiteral("41"));
    EXPECT_TRUE(Blob.HexModel().Bytes().isEmpty());
}

TEST_P(BlobEditorMainWindow, HexEditsPostOnlyOnceStored)
{
    VELQ_TEST_SERVER(server, GetParam().pszEnv);
    TfrmSqlQuery &Editor = Start(server);
    TfrmBlobEditor &Blob = OpenOn(Editor, "b");
    Blob.SetActivePage(TfrmBlobEditor::pgHex);
    Blob.show();
    // Two typed digits make one byte: 41 gives the letter A and 0a a line feed.
    QTest::keyClicks(Blob.lstHex, QStringLiteral("41"));
    QTest::keyClicks(Blob.lstHex, QStringLiteral("0a"));
    EXPECT_EQ(Blob.HexModel().Bytes(), QByteArray("A\n"));
    // The plus button appends a zero byte, so the expected value needs an explicit length of 3 to
    // include it.
    Blob.btHexPlus->click();
    EXPECT_EQ(Blob.HexModel().Bytes(), QByteArray("A\n\0", 3));
    // Typed bytes gather in the hex model, and applying them is the step that stores them in the
    // record.
    Blob.btHexApply->click();
    EXPECT_EQ(Stored(1), QByteArray("A\n\0", 3));
    EXPECT_EQ(Blob.StatusText(), QStringLiteral("3 Bytes"));
    // The page stays remembered for the column.
    Editor.gridData->SetSelectedField(Editor.DataSet()->FieldByName(QStringLiteral("t")));
    // The page is remembered per column: t was never put on the hex page and shows its text, while
    // b comes back to hex.
    EXPECT_EQ(Blob.ActivePage(), TfrmBlobEditor::pgText);
    Editor.gridData->SetSelectedField(Editor.DataSet()->FieldByName(QStringLiteral("b")));
    EXPECT_EQ(Blob.ActivePage(), TfrmBlobEditor::pgHex);
}

// MariaDB is reached through the MySQL provider, so the name of the test case is kept apart from
// the provider's. The last argument turns that name into the test's suffix, where GoogleTest does
// not accept blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Products, BlobEditorMainWindow,
    ::testing::Values(TBlobProduct { "PostgreSQL", velqtest::kPostgres, "PostgreSQL", "bytea", "encode(%1, 'hex')" },
        TBlobProduct { "MariaDB", velqtest::kMySql, "MySQL", "longblob", "hex(%1)" }),
    [](const ::testing::TestParamInfo<TBlobProduct> &Info) { return std::string(Info.param.pszName); });

namespace {

// MariaDB geometry cells of the SQL editor's grid and a recording map.
class GeometryOnTheMap : public MainWindowServerFixture
{
protected:
    void TearDown() override
    {
        // Null when the test ended before connecting, and then the table was not created either.
        if (m_Check)
            m_Check->ExecuteSQL(QStringLiteral("drop table geo_map"));
        MainWindowServerFixture::TearDown();
    }
    // Holds what the map was given, copied before the callback replaces the geometries with its
    // answer.
    struct TMapCall
    {
        QStringList ssGeometries;
        bool bEditMode;
        QString sCrsName;
    };

    TOptionRestorer m_Options;
    std::unique_ptr<TKqExConnection> m_Check;
    std::vector<TMapCall> m_MapCalls;
};

} // namespace

TEST_F(GeometryOnTheMap, SelectedRowsGoToTheMapAndAnEditedCellKeepsItsSrid)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("MySQL"), server);
    m_Check = Outside(sDefinition);
    m_Check->ExecuteSQL(QStringLiteral("drop table if exists geo_map"));
    m_Check->ExecuteSQL(QStringLiteral("create table geo_map (id int primary key, g geometry, h geometry)"));
    // Column g carries SRID 4326 and h is given none, and the null in row 2 leaves five geometries
    // in six cells.
    m_Check->ExecuteSQL(QStringLiteral("insert into geo_map values "
                                       "(1, ST_GeomFromText('POINT(1 2)', 4326), ST_GeomFromText('POINT(1 3)')), "
                                       "(2, ST_GeomFromText('POINT(2 2)', 4326), null), "
                                       "(3, ST_GeomFromText('POINT(3 2)', 4326), ST_GeomFromText('POINT(3 3)'))"));
    TfrmSqlEx &Window = StartWindow({ { QStringLiteral("db"), sDefinition } }, [this](TfrmSqlEx &Main) {
        RegisterSqlQueryDocument(Main);
        RegisterTableDialogs(Main);
        // Stands in for the map window. The list of geometries is passed in both directions: in
        // edit mode the callback overwrites it with the new shape, and IDOK accepts it. The call
        // is recorded first, so the test can still see what came in.
        Main.RegisterMapWindow([this](QStringList &ssGeometries, const QStringList &, bool bEditMode, const QString &sCrs) {
            m_MapCalls.push_back({ ssGeometries, bEditMode, sCrs });
            if (bEditMode)
                ssGeometries = QStringList { QStringLiteral("POINT(3 4)") };
            return IDOK;
        });
    });
    // Set before the query runs, as the cell is edited further down.
    GlobalOption().SqlUpdatableResultSet = true;
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(Window.NewSqlEditor(Window.GetConnection(QStringLiteral("db"))));
    ASSERT_NE(pEditor, nullptr);
    pEditor->SetSql(QStringLiteral("select * from geo_map order by id"));
    ASSERT_TRUE(pEditor->RunQuery(rmNormalRun, false));
    TDataSet &Rows = *pEditor->DataSet();

    // "マップで表示" (Ctrl+M) over three selected rows: five geometries, row
    // by row, without their SRID.
    QList<QByteArray> Selected;
    // Bookmarks are collected in id order, so index 0 stands for id 1 and index 2 for id 3.
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        Selected.append(Rows.GetBookmark());
    // Selected out of order on purpose: the map has to receive the rows in the order of the
    // selection, 3, 1, 2, and within a row g before h.
    pEditor->gridData->SetSelectedRows({ Selected[2], Selected[0], Selected[1] });
    QAction *pMap = pEditor->gridData->findChild<QAction *>(QStringLiteral("popmenuDBMap"));
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(pMap->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    pMap->trigger();
    ASSERT_EQ(m_MapCalls.size(), 1u);
    EXPECT_EQ(m_MapCalls[0].ssGeometries, (QStringList { "POINT(3 2)", "POINT(3 3)", "POINT(1 2)", "POINT(1 3)", "POINT(2 2)" }));
    EXPECT_FALSE(m_MapCalls[0].bEditMode);
    // The name of the coordinate system does not come from the cells, where g has SRID 4326.
    EXPECT_EQ(m_MapCalls[0].sCrsName, QStringLiteral("EPSG3857"));

    // The cell button edits the cell on the map; the record is not posted.
    pEditor->gridData->SetSelectedRows({});
    // Collecting the bookmarks left the cursor at the end, so it is moved back to the row whose
    // cell is edited.
    Rows.First();
    pEditor->gridData->SetSelectedField(Rows.FieldByName(QStringLiteral("g")));
    pEditor->gridData->EllipsisButton()->click();
    ASSERT_EQ(m_MapCalls.size(), 2u);
    EXPECT_EQ(m_MapCalls[1].ssGeometries, QStringList { QStringLiteral("POINT(1 2)") });
    EXPECT_TRUE(m_MapCalls[1].bEditMode);
    EXPECT_EQ(Rows.State(), dsEdit);
    // The callback answered with a bare POINT(3 4). The SRID 4326 is carried over from the cell's
    // old value, or the edit would silently lose it.
    EXPECT_EQ(GeometryFieldToText(*Rows.FieldByName(QStringLiteral("g"))), QStringLiteral("SRID=4326;POINT(3 4)"));
    Rows.Post();
    // Read over the second connection after the post, so this shows that both the SRID and the new
    // point were stored.
    EXPECT_EQ(m_Check->Query1(QStringLiteral("select concat(ST_SRID(g), ' ', ST_AsText(g)) from geo_map where id = 1")),
        QStringLiteral("4326 POINT(3 4)"));
}
