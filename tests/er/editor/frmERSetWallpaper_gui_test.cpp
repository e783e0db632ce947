/*
 * Runs the command that writes the open diagram to a bitmap and hands it to the desktop's
 * wallpaper portal, without touching the real desktop. The fixture opens a diagram of one entity
 * and starts a dbus-daemon, and the dialog is given the client connection to that bus. A fake
 * portal on a second connection records each call and sends back the response code the test has
 * set. The portal works on another thread, so its record is behind a mutex and its response code
 * is atomic. A test that needs the portal calls StartPortal before the command; without it the
 * command meets a bus that has no such service.
 */
#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"
#include "er/editor/frmERSetWallpaper.h"
#include "ui/components/FileDialog.h"
#include "ui/components/ImageControls.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>

// A wallpaper portal that keeps what each call handed it and answers on
// the request object with a response code (0 taken, 2 refused).
class TFakeWallpaperPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
public:
    struct TCall
    {
        QString sParent;
        QByteArray Bytes;
        QVariantMap Options;
    };
    // Returns a copy made under the lock, so a test can go through it while the portal's thread
    // appends.
    QList<TCall> Calls() const
    {
        const QMutexLocker Lock(&m_Mutex);
        return m_Calls;
    }

public slots:
    // The slot's name and argument types form the D-Bus signature that callers are matched
    // against, so a change to either makes the call unknown on the bus.
    QDBusObjectPath SetWallpaperFile(
        const QString &sParent, const QDBusUnixFileDescriptor &Fd, const QVariantMap &Options)
    {
        QFile File;
        QByteArray Bytes;
        // The descriptor belongs to Fd, which closes it itself; closing it here too would close it
        // twice. If it can't be opened, Bytes stays empty and the call is still recorded.
        if (File.open(Fd.fileDescriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            Bytes = File.readAll();
        // The request path is built from the caller's unique bus name, without the colon and with
        // dots as underscores: ":1.5" with the token "t" gives ".../request/1_5/t". A client can
        // work out the same path before it calls.
        QString sSender = message().service().mid(1);
        sSender.replace(u'.', u'_');
        const QString sRequest = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                     .arg(sSender, Options.value(QStringLiteral("handle_token")).toString());
        QDBusMessage Signal = QDBusMessage::createSignal(
            sRequest, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        Signal << uint(nResponse) << QVariantMap();
        // The signal leaves before the reply, which goes out when the slot returns. A client has
        // to be listening on the request path before it makes the call.
        connection().send(Signal);
        const QMutexLocker Lock(&m_Mutex);
        // Appended before the slot returns, so a caller that waited for the reply finds its call
        // in Calls().
        m_Calls.append({ sParent, Bytes, Options });
        return QDBusObjectPath(sRequest);
    }

public:
    // Set by the test's thread and read by the portal's thread.
    std::atomic<uint> nResponse { 0 };

private:
    mutable QMutex m_Mutex;
    QList<TCall> m_Calls;
};

namespace {

// A file chooser that answers one name and keeps the name it started with.
class TScriptedSaveDialog : public TSaveTextFileDialog
{
public:
    QString sAnswer;
    QString sStartedWith;
    bool Execute(QWidget *) override
    {
        // Kept before FileName is overwritten, as the name proposed by the caller would otherwise
        // be lost.
        sStartedWith = FileName;
        FileName = sAnswer;
        return true;
    }
};

// A private bus of the test's own, with or without the fake portal on it.
class TPrivateBus
{
public:
    TPrivateBus()
    {
        // With --print-address the daemon writes its address as a line on standard output, and
        // --nofork keeps it the direct child, so that the destructor can end it. If it doesn't
        // start or answer within five seconds, Client stays null and IsUp() is false.
        m_Daemon.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address" });
        if (!m_Daemon.waitForStarted(5000) || !m_Daemon.waitForReadyRead(5000))
            return;
        m_sAddress = QString::fromUtf8(m_Daemon.readLine()).trimmed();
        Client
            = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_sAddress, QStringLiteral("wp-client")));
    }
    ~TPrivateBus()
    {
        // The object is taken off the bus first, so that no new call reaches it while its thread
        // ends. The wait is needed because destroying a running QThread aborts the program.
        if (Portal) {
            QDBusConnection(QStringLiteral("wp-service"))
                .unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            m_Thread.quit();
            m_Thread.wait();
        }
        // The connection closes once its last reference is gone, so the one held here is dropped
        // before the names are disconnected.
        Client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("wp-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("wp-service"));
        m_Daemon.terminate();
        m_Daemon.waitForFinished(5000);
    }
    bool IsUp() const { return Client && Client->isConnected(); }
    // The portal answers on a thread of its own while the caller blocks.
    bool StartPortal()
    {
        // A second connection gives the service its own unique name, apart from the client's.
        // False is returned if the service name can't be taken, and Portal then stays null.
        QDBusConnection Service = QDBusConnection::connectToBus(m_sAddress, QStringLiteral("wp-service"));
        if (!Service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
            return false;
        Portal = new TFakeWallpaperPortal;
        // QtDBus delivers a call in the thread its object lives in, so the move comes before the
        // object is registered.
        Portal->moveToThread(&m_Thread);
        QObject::connect(&m_Thread, &QThread::finished, Portal, &QObject::deleteLater);
        m_Thread.start();
        return Service.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), Portal, QDBusConnection::ExportAllSlots);
    }

    std::unique_ptr<QDBusConnection> Client;
    // Null until StartPortal has taken the service name. It is deleted through the thread's
    // finished signal, so no test may delete it.
    TFakeWallpaperPortal *Portal = nullptr;

private:
    QProcess m_Daemon;
    QString m_sAddress;
    QThread m_Thread;
};

class frmERSetWallpaperTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        AddNamedEntity(Doc, QStringLiteral("ORDERS"), { { QStringLiteral("ID"), QStringLiteral("ID") } });
        m_frmER = OpenDiagram(Doc);
        ASSERT_NE(m_frmER, nullptr);
        // Skipping in SetUp keeps the test body from running, so the tests can rely on
        // m_Bus.Client being set.
        if (!m_Bus.IsUp())
            GTEST_SKIP() << "no dbus-daemon";
    }
    // Runs the wallpaper command; the dialog writes sFileName at a width of
    // 1000 and reaches the desktop through the private bus.
    void SetWallpaper(const QString &sFileName, std::function<void(TfrmERSetWallpaper &)> Check = {})
    {
        // Set up before the menu click, because the click runs the modal dialog and this handler
        // is what closes it.
        WhenModal<TfrmERSetWallpaper>([this, sFileName, Check](TfrmERSetWallpaper &frm) {
            // Check runs first and sees the dialog as it opened. The width and file name it leaves
            // behind are overwritten below.
            if (Check)
                Check(frm);
            frm.Bus = [this] {
                return *m_Bus.Client;
            };
            frm.seWidth->setValue(1000);
            frm.txFileName->setText(sFileName);
            frm.btOk->click();
            // Expected of failed runs too: the dialog closes as accepted, and a failure is told in
            // a message box.
            EXPECT_FALSE(frm.isVisible());
            EXPECT_EQ(frm.result(), QDialog::Accepted);
        });
        m_frmER->menuERSetWallpaperClick();
    }

    TPrivateBus m_Bus;
    TfrmER *m_frmER = nullptr;
};

// Only a suffix of the last path part is replaced: the dot in "v1.2" is left alone, and "a.b.kqer"
// loses just ".kqer". A name that is nothing but the extension gives an empty proposal.
TEST(frmERSetWallpaper, ProposesTheDiagramsNameWithTheBitmapExtension)
{
    const struct
    {
        const char *pERFileName;
        const char *pProposed;
    } cases[] = {
        { "/work/model.kqer", "/work/model.bmp" },
        { "", ".bmp" },
        { ".kqer", "" },
        { "/work/v1.2/model", "/work/v1.2/model.bmp" },
        { "/work/a.b.kqer", "/work/a.b.bmp" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            TfrmERSetWallpaper::ProposedFileName(QString::fromUtf8(c.pERFileName)), QString::fromUtf8(c.pProposed))
            << c.pERFileName;
}

TEST_F(frmERSetWallpaperTest, ThePortalGetsTheBitmapOfTheChosenWidth)
{
    ASSERT_TRUE(m_Bus.StartPortal());
    const QString sFileName = m_Files.filePath(QStringLiteral("wall.bmp"));
    SetWallpaper(sFileName, [this](TfrmERSetWallpaper &frm) {
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("ER図を壁紙に設定"));
        EXPECT_EQ(frm.txFileName->text(), m_Files.filePath(QStringLiteral("dialogs.bmp")));
        // The proposed width is the screen's in physical pixels, held within the limits: 1920 at a
        // ratio of 1.25 gives 2400, and 800 at a ratio of 1 gives 1000.
        EXPECT_EQ(frm.seWidth->value(),
            std::clamp(qRound(frm.screen()->geometry().width() * frm.screen()->devicePixelRatio()), 1000, 16384));
        // Widths outside 1000 to 16384 are refused.
        frm.seWidth->setValue(999);
        // Refused means moved to the nearer limit, not ignored: 999 becomes 1000 and 16385 becomes
        // 16384.
        EXPECT_EQ(frm.seWidth->value(), 1000);
        frm.seWidth->setValue(16385);
        EXPECT_EQ(frm.seWidth->value(), 16384);
        Shoot(frm, QStringLiteral("frmERSetWallpaper.png"));
        auto Chooser = std::make_unique<TScriptedSaveDialog>();
        // Taken before the pointer is moved into the dialog, which owns the chooser from then on.
        TScriptedSaveDialog &Scripted = *Chooser;
        Scripted.sAnswer = QStringLiteral("/tmp/chosen.bmp");
        frm.SavePictureDialog = std::move(Chooser);
        frm.btChoseFileName->click();
        EXPECT_EQ(Scripted.sStartedWith, m_Files.filePath(QStringLiteral("dialogs.bmp")));
        EXPECT_EQ(frm.txFileName->text(), QStringLiteral("/tmp/chosen.bmp"));
    });
    const QList<TFakeWallpaperPortal::TCall> Calls = m_Bus.Portal->Calls();
    ASSERT_EQ(Calls.size(), 1);
    QImage Sent;
    ASSERT_TRUE(Sent.loadFromData(Calls[0].Bytes, "BMP"));
    EXPECT_EQ(Sent.width(), 1000);
    // The portal must receive the very file that was written. If the file can't be read the lambda
    // gives an empty array, which can't equal the bytes just decoded as a picture.
    EXPECT_EQ(Calls[0].Bytes, [&] {
        QFile File(sFileName);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }());
    // A missing option would give an invalid QVariant, which doesn't equal false, so this also
    // proves that the key was sent.
    EXPECT_EQ(Calls[0].Options.value(QStringLiteral("show-preview")), QVariant(false));
    EXPECT_EQ(Calls[0].Options.value(QStringLiteral("set-on")), QVariant(QStringLiteral("background")));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

TEST_F(frmERSetWallpaperTest, WithoutAPortalOrWhenItRefusesTheFileIsKeptAndTheUserTold)
{
    const QString sFileName = m_Files.filePath(QStringLiteral("wall.bmp"));
    SetWallpaper(sFileName);
    EXPECT_EQ(QImage(sFileName).width(), 1000);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    QString sText = m_Fake.MessageBoxCalls[0].sText;
    EXPECT_TRUE(sText.startsWith(QStringLiteral("壁紙を設定できませんでした。\n"))) << qPrintable(sText);
    // Without a service on the bus, the text after the line break carries the D-Bus error name.
    EXPECT_TRUE(sText.contains(QStringLiteral("org.freedesktop.DBus.Error"))) << qPrintable(sText);

    ASSERT_TRUE(m_Bus.StartPortal());
    m_Bus.Portal->nResponse = 2;
    // The first run's message and file are removed, so that what is checked below comes from the
    // second run.
    m_Fake.MessageBoxCalls.clear();
    QFile::remove(sFileName);
    SetWallpaper(sFileName);
    EXPECT_EQ(m_Bus.Portal->Calls().size(), 1);
    EXPECT_EQ(QImage(sFileName).width(), 1000);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    sText = m_Fake.MessageBoxCalls[0].sText;
    EXPECT_EQ(sText, QStringLiteral("壁紙を設定できませんでした。\norg.freedesktop.portal.Request.Response: 2"));
}

TEST_F(frmERSetWallpaperTest, AnUnwritableFileIsReportedAndThePortalNotCalled)
{
    ASSERT_TRUE(m_Bus.StartPortal());
    // The folder "missing" doesn't exist, so the write fails before there is anything to hand to
    // the portal.
    const QString sFileName = m_Files.filePath(QStringLiteral("missing/wall.bmp"));
    SetWallpaper(sFileName);
    EXPECT_FALSE(QFileInfo::exists(sFileName));
    EXPECT_TRUE(m_Bus.Portal->Calls().isEmpty());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(sFileName)) << qPrintable(m_Fake.MessageBoxCalls[0].sText);
}

} // namespace

#include "frmERSetWallpaper_gui_test.moc"
