/*
 * Drives the SQL script dialog from a main window against temporary SQLite files and, for
 * cancelling, a PostgreSQL server, and checks the painting of the database box by its pixels. A
 * test that runs a script writes it to a temporary directory, hands the dialog a connection before
 * show(), clicks the run button and watches Running(). Results are read back from the faked
 * message boxes, the log file and queries on the same connection. The painting checks need no run:
 * they paint one model row into an image and search it for colours.
 */
#include "editor/DatabaseBoxDelegate.h"
#include "editor/frmSqlScript.h"
#include "core/Encoding.h"
#include "db/connection/KqExConnection.h"
#include "shell/MainWindowServerFixture.h"
#include "support/TestServers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QAbstractItemView>

#include <gtest/gtest.h>

namespace {

class SqlScriptDialogTest : public MainWindowServerFixture
{
protected:
    // Returns the full path, which callers hand straight to the dialog. The file is opened without
    // the Text flag, so a byte order mark and the line ends reach the disk exactly as in the
    // literal. The local QFile closes on return, which flushes the script before the dialog reads
    // it.
    QString Write(const QString &sName, const QByteArray &bytes)
    {
        QFile file(m_Files.filePath(sName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // No test creates the database file beforehand. The text ends without a semicolon, so a caller
    // that appends a parameter must bring its own, as GuardsBeforeARun does for the production
    // type.
    QString SqliteDefinition(const QString &sFile) const
    {
        return QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(sFile);
    }
    // Runs the dialog's run and waits until it has ended (at most 60 s).
    static void RunAndWait(TfrmSqlScript &Dialog)
    {
        bool bDone = false;
        Dialog.OnRunFinished = [&bDone] { bDone = true; };
        QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        QElapsedTimer timer;
        timer.start();
        // The wait ends on Running(), not on the callback, so a click that starts nothing falls
        // through at once. qWait() keeps the event loop turning meanwhile; a plain sleep would
        // block the events of the dialog.
        while (Dialog.Running() && timer.elapsed() < 60000)
            QTest::qWait(10);
        QApplication::processEvents();
        EXPECT_FALSE(Dialog.Running());
        // The callback holds a reference to the local bDone. Left in place, the next run of the
        // same dialog would write to a variable that no longer exists.
        Dialog.OnRunFinished = nullptr;
        (void)bDone;
    }

    // Holds the scripts, logs and database files of one test; the directory is deleted with its
    // contents when the fixture goes.
    QTemporaryDir m_Files;
};

// The Database menu opens the dialog the program registered, on the
// selected database; it proposes the script's log and runs it in a
// transaction that is committed only without failures.
TEST_F(SqlScriptDialogTest, DatabaseMenuOpensTheDialogThatRunsAScript)
{
    TfrmSqlEx &window = StartWindow({ { QStringLiteral("lite"), SqliteDefinition(QStringLiteral("s.db")) } }, {}, true);
    bool bOpened = false;
    // The dialog and its checks live inside this callback, which runs when the menu action is
    // triggered further down. Without bOpened, a menu entry that opened nothing would skip all
    // these checks and the test would still pass.
    window.RegisterSqlScriptWindow([&] {
        bOpened = true;
        TfrmSqlScript dialog(&window);
        dialog.m_Connection = window.SelectedDatabaseConnection();
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.cmbDatabase->currentText(), QStringLiteral("lite"));
        EXPECT_TRUE(dialog.btOk->isEnabled());
        // The connect button is the counterpart of the run button: off here because the database
        // is already connected, on for the idle entry in GuardsBeforeARun.
        EXPECT_FALSE(dialog.btConnection->isEnabled());

        // The first three bytes are the UTF-8 byte order mark. After the comment come one create
        // and two inserts, which gives the 3 successful statements in the message and the 2 rows
        // counted below.
        const QString sScript = Write(QStringLiteral("load.sql"),
            "\xEF\xBB\xBF-- 読み込み\ncreate table t (n integer, s text);\ninsert into t values (1, 'a');\ninsert into t values (2, 'b');\n");
        // Takes the place of the file chooser, so the click gets its path without a modal window
        // waiting for a user.
        dialog.OnChooseScriptFile = [&] { return sScript; };
        dialog.sbRunScriptFile->click();
        // The log name is proposed from the script's: same directory, with load.sql turned into
        // load.log.
        EXPECT_EQ(dialog.txLogfile->text(), m_Files.filePath(QStringLiteral("load.log")));
        dialog.ckUseTransaction->setChecked(true);
        RunAndWait(dialog);
        EXPECT_EQ(m_Fake.MessageTexts().value(0), QStringLiteral("3 件のSQLを正常に実行しました。"));
        // The commit must already have happened here. The row count alone would not show it, since
        // a connection also sees its own uncommitted rows.
        EXPECT_FALSE(dialog.m_Connection->InTransaction());
        EXPECT_EQ(dialog.m_Connection->Query1(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
        QFile log(dialog.txLogfile->text());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // A UTF-8 script (detected by its mark) logs in UTF-8, the new log with the mark.
        const QByteArray logBytes = log.readAll();
        // The log uses CRLF although the script was written with LF.
        EXPECT_TRUE(logBytes.startsWith("\xEF\xBB\xBFStatement: CREATE\r\n")) << logBytes.toStdString();
        EXPECT_TRUE(logBytes.contains("Statement: INSERT\r\n1 件を操作しました。\r\n"));

        // A failure leaves the transaction open and reports both counts.
        const QString sBad = Write(QStringLiteral("bad.sql"), "insert into t values (3, 'c');\nselect nosuch from t;\n");
        dialog.txRunScriptFile->setText(sBad);
        dialog.ckErrorStop->setChecked(false);
        dialog.ckUseTransaction->setChecked(true);
        RunAndWait(dialog);
        // Index 1, because the message of the first run is still at index 0. value() yields an
        // empty string when no message came, so the check fails instead of reading past the end.
        EXPECT_EQ(m_Fake.MessageTexts().value(1),
            QStringLiteral("1 件のSQLを正常に実行しました。\r1 件のエラーがありました。"));
        EXPECT_TRUE(dialog.m_Connection->InTransaction());
        // Ends the transaction that the failed run left open and discards the row with 3, before
        // the dialog is destroyed.
        dialog.m_Connection->RollbackTrans();

        // Pictures are saved just when the environment variable names a directory; a normal run
        // skips this block.
        const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sScreens.isEmpty()) {
            EXPECT_TRUE(dialog.grab().save(sScreens + QStringLiteral("/sqlscript.png")));
            dialog.cmbDatabase->showPopup();
            QApplication::processEvents();
            // The popup list is a top-level window of its own, so grabbing the dialog would not
            // include it.
            if (QWidget *pPopup = dialog.cmbDatabase->view()->window()) {
                EXPECT_TRUE(pPopup->grab().save(sScreens + QStringLiteral("/sqlscript_databasebox.png")));
            }
            dialog.cmbDatabase->hidePopup();
        }
    });
    QAction *pAction = window.findChild<QAction *>(QStringLiteral("menuDBRunSqlScript"));
    ASSERT_NE(pAction, nullptr);
    EXPECT_EQ(pAction->text(), QStringLiteral("SQLスクリプトファイルの実行(&X)..."));
    pAction->trigger();
    EXPECT_TRUE(bOpened);
}

// A read-only or unconnected database cannot be run against; in a
// transaction the transaction check is off and disabled; the production
// question answered Cancel runs nothing.
TEST_F(SqlScriptDialogTest, GuardsBeforeARun)
{
    TfrmSqlEx &window = StartWindow({ { QStringLiteral("lite"), SqliteDefinition(QStringLiteral("g.db")) },
        { QStringLiteral("prod"), SqliteDefinition(QStringLiteral("p.db")) + QStringLiteral(";__DatabaseType=production") } });
    // Added after the window has started and picked up by ReloadDB(), so this entry is listed in
    // the box without being connected.
    WriteDataSource(QStringLiteral("idle"), QStringLiteral("__ConnectionType=Internal;") + SqliteDefinition(QStringLiteral("i.db")));
    window.ReloadDB();
    {
        TfrmSqlScript dialog(&window);
        dialog.show();
        QApplication::processEvents();
        dialog.cmbDatabase->setCurrentText(QStringLiteral("idle"));
        EXPECT_FALSE(dialog.btOk->isEnabled());
        EXPECT_TRUE(dialog.btConnection->isEnabled());
        // Set before the box switches to this entry, because the run button is checked right after
        // the switch.
        window.GetConnection(QStringLiteral("lite"))->SetIsReadOnly(true);
        dialog.cmbDatabase->setCurrentText(QStringLiteral("lite"));
        EXPECT_FALSE(dialog.btOk->isEnabled());
        // The connection belongs to the window and the blocks below use it again, so the flag must
        // not outlive this one.
        window.GetConnection(QStringLiteral("lite"))->SetIsReadOnly(false);
    }
    {
        // A connected entry is bold on the light yellow of a connected name.
        TDatabaseBoxDelegate delegate(TDatabaseBoxDelegate::dblScriptDialog);
        // No entry has a colour of its own here, so a yellow pixel can come from the connected
        // state alone.
        delegate.GetColor = [](const QString &) { return std::optional<int>(); };
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("lite")));
        // Paints the row for the given connection, returns whether the yellow occurs and counts
        // the dark pixels in nDark. The scan starts at x = 30 to leave out the left end of the
        // row. A pixel is dark when its grey value is below 100.
        const auto draw = [&](const TKqExConnection *pConnection, int &nDark) {
            delegate.GetConnection = [pConnection](const QString &) { return pConnection; };
            QImage image(200, 22, QImage::Format_RGB32);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.palette.setColor(QPalette::Base, Qt::white);
            option.palette.setColor(QPalette::Text, Qt::black);
            delegate.paint(&painter, option, model.index(0, 0));
            painter.end();
            nDark = 0;
            bool bYellow = false;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 30; x < image.width(); ++x) {
                    const QColor color = image.pixelColor(x, y);
                    nDark += qGray(color.rgb()) < 100;
                    bYellow = bYellow || color == QColor(255, 255, 153);
                }
            return bYellow;
        };
        int nPlain = 0;
        int nBold = 0;
        EXPECT_FALSE(draw(nullptr, nPlain));
        EXPECT_TRUE(draw(window.GetConnection(QStringLiteral("lite")), nBold));
        // Bold strokes cover more pixels than plain ones. Comparing the two counts avoids a fixed
        // number, which would depend on the font.
        EXPECT_GT(nBold, nPlain);
    }
    {
        TKqExConnection *pLite = window.GetConnection(QStringLiteral("lite"));
        // The transaction must be open before the dialog is shown. The box is ticked before show()
        // as well, so the checks prove that showing the dialog clears the tick and does not merely
        // disable the box.
        pLite->BeginTrans();
        TfrmSqlScript dialog(&window);
        dialog.m_Connection = pLite;
        dialog.ckUseTransaction->setChecked(true);
        dialog.show();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.ckUseTransaction->isEnabled());
        EXPECT_FALSE(dialog.ckUseTransaction->isChecked());
        pLite->RollbackTrans();
    }
    {
        TfrmSqlScript dialog(&window);
        dialog.m_Connection = window.GetConnection(QStringLiteral("prod"));
        dialog.show();
        QApplication::processEvents();
        dialog.txRunScriptFile->setText(Write(QStringLiteral("p.sql"), "create table never (n integer);\n"));
        // Names the log explicitly, so that its absence afterwards shows that the run never got as
        // far as opening it.
        dialog.txLogfile->setText(m_Files.filePath(QStringLiteral("p.log")));
        // Queued before the click, because the production question is asked and answered while the
        // click is being handled.
        m_Fake.Answers.push_back(2); // Cancel
        QTest::mouseClick(dialog.btOk, Qt::LeftButton);
        EXPECT_FALSE(dialog.Running());
        EXPECT_FALSE(QFile::exists(m_Files.filePath(QStringLiteral("p.log"))));
        // The table's name is looked up in SQLite's own catalogue, so 0 proves that the statement
        // did not reach the database.
        EXPECT_EQ(dialog.m_Connection->Query1(QStringLiteral("select count(*) from sqlite_master where name = 'never'")),
            QStringLiteral("0"));
    }
}

// Closing the dialog during a long statement stops it: the run ends
// failed and the server's backend is idle again.
TEST_F(SqlScriptDialogTest, CloseCancelsALongStatementOnPostgreSQL)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TfrmSqlEx &window = StartWindow(
        { { QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server) } });
    TfrmSqlScript dialog(&window);
    dialog.m_Connection = window.GetConnection(QStringLiteral("pg"));
    dialog.show();
    QApplication::processEvents();
    // The sleep of 29.5 s outlasts both the 20 s wait and the 10 s limit below, so the test cannot
    // pass by letting the statement finish.
    dialog.txRunScriptFile->setText(Write(QStringLiteral("sleep.sql"), "select pg_sleep(29.5);\nselect 1;\n"));
    // With stopping on errors off, a plain failure would let the run go on to "select 1". The
    // expected 0 successes and 1 error therefore show that closing ends the whole run, not just
    // the current statement.
    dialog.ckErrorStop->setChecked(false);
    bool bDone = false;
    dialog.OnRunFinished = [&bDone] { bDone = true; };
    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    ASSERT_TRUE(dialog.Running());
    EXPECT_FALSE(dialog.btOk->isEnabled());
    // Gives the statement time to reach the server, so that closing meets it while it is
    // executing.
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    dialog.btClose->click();
    while (dialog.Running() && timer.elapsed() < 20000)
        QTest::qWait(10);
    EXPECT_FALSE(dialog.Running());
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(m_Fake.MessageTexts().value(0), QStringLiteral("0 件のSQLを正常に実行しました。\r1 件のエラーがありました。"));
    // The click during a run stopped the run and left the dialog open.
    EXPECT_TRUE(dialog.isVisible());
    // The sleep's own length tells it from other tests' sleeps on the same server; the
    // server may take a moment to mark the cancelled backend idle.
    const QString sActive = QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid() "
                                           "and query like 'select pg_sleep(29.5)%' and state = 'active'");
    QString sCount;
    // Polls up to 200 times with 10 ms between, about 2 s plus the time of the queries. The
    // assignment inside the condition keeps the last answer for the check below. Asking over the
    // dialog's own connection also shows that it still works after the cancel.
    for (int i = 0; i < 200 && (sCount = dialog.m_Connection->Query1(sActive)) != QStringLiteral("0"); ++i)
        QTest::qWait(10);
    EXPECT_EQ(sCount, QStringLiteral("0"));
}

// The box draws the empty entry's prompt, an ODBC name in green, a colour
// bar only for an integer "__Color", and a connected name in bold.
TEST(DatabaseBoxDelegate, DrawsEntriesByStateAndColour)
{
    QStandardItemModel model;
    // The order fixes the row numbers that draw() takes: 0 is the empty entry, 1 the ODBC name, 2
    // the plain one and 3 the coloured one.
    for (const char *pName : { "", "ODBC/dsn", "plain", "coloured" })
        model.appendRow(new QStandardItem(QString::fromUtf8(pName)));
    TDatabaseBoxDelegate delegate(TDatabaseBoxDelegate::dblSqlEditor);
    delegate.GetConnection = [](const QString &) -> const TKqExConnection * { return nullptr; };
    delegate.GetColor = [](const QString &sName) -> std::optional<int> {
        return sName == u"coloured" ? std::optional<int>(0x0000FF) : std::nullopt; // red as BGR
    };
    const auto draw = [&](int nRow) {
        QImage image(240, 22, QImage::Format_RGB32);
        // A new QImage has undefined contents; filling it keeps leftover memory from passing as
        // one of the colours searched for.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.state = QStyle::State_Enabled;
        delegate.paint(&painter, option, model.index(nRow, 0));
        painter.end();
        return image;
    };
    // One exactly matching pixel is enough, so text with smoothed edges passes as long as some
    // pixel has the full colour. nToX is exclusive: 2 to 5 looks at columns 2, 3 and 4.
    const auto hasColor = [](const QImage &image, const QColor &color, int nFromX = 0, int nToX = 240) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = nFromX; x < nToX; ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColor(draw(0), QColor(127, 135, 143)));
    EXPECT_TRUE(hasColor(draw(1), QColor(53, 161, 107), 20));
    EXPECT_FALSE(hasColor(draw(2), QColor(255, 0, 0), 0, 6));
    // 0x0000FF has 255 in its lowest byte, which is red in BGR order, so the bar must show as
    // QColor(255, 0, 0). Reading the value as RGB would paint it blue.
    EXPECT_TRUE(hasColor(draw(3), QColor(255, 0, 0), 2, 5));
}

} // namespace
