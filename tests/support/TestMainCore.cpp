#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Each test process has a runtime folder of its own, so that its windows'
    // single-instance sockets meet neither a running program nor a parallel
    // test; child processes of a test share their parent's.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("VELQ_TEST_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("VELQ_TEST_RUNTIME_DIR", runtimeDir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", qgetenv("VELQ_TEST_RUNTIME_DIR"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
