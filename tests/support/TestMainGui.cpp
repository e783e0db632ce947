#include <QApplication>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace {

// QTest's key and mouse events leave the application's idea of the held
// modifier keys at the last event's (a click with Shift leaves Shift "held"),
// and code that asks for the keyboard state would see it in the next test.
// Each test starts with no modifier held, as a fresh process does.
class TReleaseModifiers : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (QGuiApplication::queryKeyboardModifiers() == Qt::NoModifier)
            return;
        QWidget target;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&release);
        // notify() keeps the event spontaneous, which is what updates the state.
        qApp->notify(&target, &release);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Widget tests never need a display; ctest's discovery runs us too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process has a runtime folder of its own, so that its windows'
    // single-instance sockets meet neither a running program nor a parallel
    // test; child processes of a test share their parent's.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("VELQ_TEST_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("VELQ_TEST_RUNTIME_DIR", runtimeDir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", qgetenv("VELQ_TEST_RUNTIME_DIR"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The listener list owns what is appended to it.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TReleaseModifiers);
    return RUN_ALL_TESTS();
}
