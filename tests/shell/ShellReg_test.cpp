/*
 * Registers and removes file associations with the real xdg-mime tool and looks at what is left on
 * disk. The fixture points XDG_DATA_HOME and XDG_CONFIG_HOME into a temporary folder before a test
 * body runs, so the functions under test and the processes started by XdgMime meet in the same two
 * folders. One test goes through register, ask and unregister and expects a folder scan to find
 * nothing of ours; the other lets a foreign program take the default and then makes the data
 * folder unusable.
 */
#include "shell/ShellReg.h"

#include "core/VelqError.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The blank in the path gives the Exec check below its point: unquoted, a desktop entry would be
// split there into program and argument.
const QString kExe = QStringLiteral("/opt/velq test/velq");

// Per-user data and configuration folders of their own, with the real
// xdg-mime working on them.
class ShellReg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves before m_Saved is filled and before the variables change, so the
        // TearDown that still runs has nothing to put back.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            GTEST_SKIP() << "xdg-mime is not installed";
        for (const char *pName : { "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
            m_Saved.emplace_back(pName, qgetenv(pName));
        qputenv("XDG_DATA_HOME", Data().toUtf8());
        qputenv("XDG_CONFIG_HOME", Config().toUtf8());
        QDir().mkpath(Data());
        QDir().mkpath(Config());
    }

    void TearDown() override
    {
        // qgetenv gives a null array for an unset variable but an empty, non-null one for a
        // variable set to nothing, so isNull tells which to unset and which to write back.
        for (const auto &[pName, value] : m_Saved)
            value.isNull() ? qunsetenv(pName) : qputenv(pName, value);
    }

    QString Data() const { return m_Dir.filePath(QStringLiteral("data")); }
    QString Config() const { return m_Dir.filePath(QStringLiteral("config")); }

    static QString XdgMime(const QStringList &ssArguments)
    {
        // The child inherits this process's environment, so it works on the folders set in SetUp.
        // Trimming takes off the line end, which lets the answer be compared with a bare file
        // name.
        QProcess process;
        process.start(QStringLiteral("xdg-mime"), ssArguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Every file of the test folders that names us.
    QStringList OursLeft() const
    {
        QStringList ss;
        QDirIterator it(m_Dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString sFile = it.next();
            QFile file(sFile);
            file.open(QIODevice::ReadOnly);
            // A match in the path or in the text counts, so a shared list that still refers to
            // velq-SQLFile.desktop is found as well as the desktop file itself.
            if (sFile.contains(QStringLiteral("velq-")) || file.readAll().contains("velq-"))
                ss << sFile;
        }
        return ss;
    }

    QTemporaryDir m_Dir;
    std::vector<std::pair<const char *, QByteArray>> m_Saved;
};

TEST_F(ShellReg, CheckingMakesUsTheDefaultAndUncheckingLeavesNothing)
{
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe));
    RegisterFileAssociation(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe, kExe + QStringLiteral(",1"));
    RegisterFileAssociation(QStringLiteral("kqer"), QStringLiteral("Velq.ERDFile"), kExe, kExe + QStringLiteral(",2"));
    EXPECT_EQ(XdgMime({ QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/sql") }),
        QStringLiteral("velq-SQLFile.desktop"));
    QFile globs(Data() + QStringLiteral("/mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // sql goes under the existing type application/sql, while kqer needs a type of its own; its
    // glob must show up in the generated globs2 for the extension to be recognised.
    EXPECT_TRUE(globs.readAll().contains("application/x-velq-kqer:*.kqer"));
    QFile desktop(Data() + QStringLiteral("/applications/velq-SQLFile.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains("Exec=\"/opt/velq test/velq\" %f\n"));
    EXPECT_TRUE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe));
    EXPECT_TRUE(IsFileAssociated(QStringLiteral("kqer"), QStringLiteral("Velq.ERDFile"), kExe));
    // The path is compared as it stands; another extension is not ours.
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), QStringLiteral("/opt/VELQ test/velq")));
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("txt"), QStringLiteral("SQLFile"), kExe));
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("dms"), QStringLiteral("DMonkeyScript"), kExe));

    UnregisterFileAssociation(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe);
    UnregisterFileAssociation(QStringLiteral("kqer"), QStringLiteral("Velq.ERDFile"), kExe);
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe));
    // Comparing with an empty list instead of asking isEmpty makes a failure print the files left
    // behind.
    EXPECT_EQ(OursLeft(), QStringList());
    // Unregistering what is not there is no error.
    UnregisterFileAssociation(QStringLiteral("dms"), QStringLiteral("DMonkeyScript"), kExe);
}

TEST_F(ShellReg, AnotherProgramAsDefaultAndUnusableFolders)
{
    RegisterFileAssociation(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe, kExe + QStringLiteral(",1"));
    QDir().mkpath(Data() + QStringLiteral("/applications"));
    QFile other(Data() + QStringLiteral("/applications/other.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %f\nMimeType=application/sql;\n");
    other.close();
    XdgMime({ QStringLiteral("default"), QStringLiteral("other.desktop"), QStringLiteral("application/sql") });
    // Our desktop file may still be there, but the default now belongs to other.desktop, and the
    // default decides the answer. Unregistering in this state must not throw either.
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe));
    UnregisterFileAssociation(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe);

    // A data folder that is a plain file: the failing step is named.
    QFile::remove(Data() + QStringLiteral("/applications/other.desktop"));
    QDir(Data()).removeRecursively();
    // A plain file where the folder should be stops folders from being made below it, whatever
    // rights the test runs with. Registering then throws, while the question afterwards just
    // answers no.
    QFile plain(Data());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_THROW(RegisterFileAssociation(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe, kExe + QStringLiteral(",1")),
        EVelqError);
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), kExe));
}

} // namespace
