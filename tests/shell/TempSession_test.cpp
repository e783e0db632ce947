/*
 * Checks that open documents survive a save and a later read. Save writes unsaved texts to files
 * in a folder, stores a record for each kept document in the settings and returns the record keys.
 * ReadRecord and ReadTempText take those keys and files back to documents, and Forget and
 * ForgetAllParams clear the settings. Each test has its own temporary folder, and the fixture
 * points the settings host at the same root that the sessions use.
 */
#include "shell/TempSession.h"

#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include "ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Temp\\");
// Save takes the time as text, so a fixed stamp makes the record keys predictable.
const QString kStamp = QStringLiteral("2026/12/17 18:05:09");

// Builds a document in window state 0 with fixed bounds. Tests change the fields they care about
// afterwards.
TTempDocument Document(int nTab, const QString &sType, const QString &sText, const QString &sFileName = QString())
{
    TTempDocument Document;
    Document.nTabIndex = nTab;
    Document.Record.sType = sType;
    Document.Record.sText = sText;
    Document.Record.sFileName = sFileName;
    Document.nWindowState = 0;
    Document.WindowRect = QRect(10, 20, 300, 200);
    return Document;
}

QByteArray FileBytes(const QString &sFileName)
{
    QFile File(sFileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Lists the values stored beside the records, so a test can see whether a cleanup left some
// behind.
QStringList ParamNames()
{
    QStringList ssNames;
    CreateSettings(kRoot + QStringLiteral("TempSql\\Params"))->GetValueNames(ssNames);
    return ssNames;
}

class TempSession : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set after the base set-up has run, so this root is the one in force during the test.
        // CreateSettings in ParamNames uses it too.
        SettingsHost().m_sSettingsRoot = kRoot;
    }
    QString Dir() const { return m_Temp.path(); }
    // A new fixture object is made for each test, and the folder is removed together with it.
    QTemporaryDir m_Temp;
};

} // namespace

TEST_F(TempSession, KeepsEachKindAndReadsItBackInSaveOrder)
{
    // The last argument becomes part of each temporary file name, as in kqsql_42420001: 4242
    // followed by tab 0001.
    TTempSession Session(kRoot, Dir(), false, QStringLiteral("4242"));
    std::vector<TTempDocument> Documents;
    Documents.push_back(Document(0, QStringLiteral("SQL"), QStringLiteral("select 1"), QStringLiteral("/w/a.sql")));
    Documents.back().Record.sEncodingName = QStringLiteral("Shift_JIS");
    Documents.back().Record.sDatabase = QStringLiteral("Dev");
    Documents.push_back(Document(1, QStringLiteral("SQL"), QStringLiteral("select 'ß'\r\nfrom t")));
    // This reference is valid only until the next push_back, which may move the elements. All
    // fields must be set through it before then.
    TDocumentSessionRecord &Sql = Documents.back().Record;
    Sql.sDatabase = QStringLiteral("Prod");
    Sql.nRunOption = 2;
    Sql.nSqlSeparator = 1;
    Sql.bSqlErrorStop = true;
    Sql.bEnableMaxRecords = false;
    Sql.dMemoHeightRatio = 0.30009;
    Sql.sTitle = QStringLiteral("月次");
    Sql.TitleColor = 0x00FF00;
    Sql.nUseIndex = 0;
    Documents.back().nWindowState = 2;
    Documents.push_back(Document(2, QStringLiteral("ER"), QStringLiteral("<er/>")));
    // Tab 11 shows that the index is written in hexadecimal: 000B in both the key and the file
    // name.
    Documents.push_back(Document(11, QStringLiteral("Script"), QStringLiteral("print(1)")));
    // Nothing to keep: empty new documents and windows of other kinds.
    Documents.push_back(Document(3, QStringLiteral("SQL"), QString()));
    Documents.push_back(Document(4, QStringLiteral("ER"), QString()));
    Documents.push_back(Document(5, QString(), QStringLiteral("rows")));

    const QStringList ssKeys = Session.Save(Documents, kStamp);
    const QString sPrefix = kStamp + QLatin1Char('_');
    // A key is the stamp, the tab index in four hexadecimal digits and letters for the kind.
    // Document 0 has a file name and is kept as F, a reference to that file, while the others are
    // TF, with their text in a temporary file.
    EXPECT_EQ(ssKeys, (QStringList { sPrefix + QStringLiteral("0000_F*"), sPrefix + QStringLiteral("0001_TF*"),
                                     sPrefix + QStringLiteral("0002_TF*"), sPrefix + QStringLiteral("000B_TF*") }));
    EXPECT_EQ(Session.RecordKeys(), ssKeys);
    // The text is stored as UTF-8 without a byte order mark, and its line breaks are kept as they
    // are.
    EXPECT_EQ(FileBytes(Dir() + QStringLiteral("/kqsql_42420001.tempsql")), QByteArray("select '\xC3\x9F'\r\nfrom t"));
    EXPECT_EQ(FileBytes(Dir() + QStringLiteral("/velq_42420002.tempkqer")), QByteArray("<er/>"));
    // Neither the group nor other users may read the saved text, so the masked permissions must be
    // empty.
    EXPECT_EQ(QFileInfo(Dir() + QStringLiteral("/velq_4242000B.tempdms")).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    const auto OwnFile = Session.ReadRecord(ssKeys[0]);
    ASSERT_TRUE(OwnFile);
    EXPECT_EQ(OwnFile->Kind, tkFile);
    EXPECT_EQ(OwnFile->sValue, QStringLiteral("/w/a.sql"));
    EXPECT_EQ(OwnFile->sEncodingName, QStringLiteral("Shift_JIS"));
    EXPECT_EQ(OwnFile->Document.WindowRect, QRect(10, 20, 300, 200));
    EXPECT_FALSE(OwnFile->Document.bHasMemoHeightRatio);
    // The encoding is a separate value named after the key. Removing a record alone would
    // therefore not remove everything that belongs to it.
    EXPECT_TRUE(ParamNames().contains(ssKeys[0] + QStringLiteral("_Encoding")));

    const auto Temp = Session.ReadRecord(ssKeys[1]);
    ASSERT_TRUE(Temp);
    EXPECT_EQ(Temp->Kind, tkTemp);
    EXPECT_EQ(Session.TempFilePath(Temp->sValue), Dir() + QStringLiteral("/kqsql_42420001.tempsql"));
    const TDocumentSessionRecord &Back = Temp->Document.Record;
    EXPECT_EQ(Back.sDatabase, QStringLiteral("Prod"));
    EXPECT_EQ(Back.nRunOption, 2);
    EXPECT_EQ(Back.nSqlSeparator, 1);
    EXPECT_TRUE(Back.bSqlErrorStop);
    EXPECT_FALSE(Back.bEnableMaxRecords);
    // The ratio 0.30009 comes back as 0.3, so its far decimals do not survive the save.
    EXPECT_DOUBLE_EQ(Back.dMemoHeightRatio, 0.3);
    EXPECT_EQ(Back.sTitle, QStringLiteral("月次"));
    EXPECT_EQ(Back.TitleColor, 0x00FF00);
    EXPECT_EQ(Back.nUseIndex, 0);
    EXPECT_EQ(Temp->Document.nWindowState, 2);
    // A maximised window keeps no bounds.
    EXPECT_FALSE(Temp->Document.WindowRect);
    EXPECT_EQ(TTempSession::ReadTempText(Session.TempFilePath(Temp->sValue), false), QStringLiteral("select 'ß'\r\nfrom t"));

    const auto Script = Session.ReadRecord(ssKeys[3]);
    ASSERT_TRUE(Script);
    // A script record carries no database. A title colour and use index that were never set come
    // back as clNone and -1, not as 0, which would be a real colour and a real rank.
    EXPECT_FALSE(Script->Document.bHasDatabase);
    EXPECT_EQ(Script->Document.Record.TitleColor, clNone);
    EXPECT_EQ(Script->Document.Record.nUseIndex, -1);

    // Records are dropped key by key and the values beside them in one go, so both lists are
    // checked.
    for (const QString &sKey : ssKeys)
        Session.Forget(sKey);
    Session.ForgetAllParams();
    EXPECT_TRUE(Session.RecordKeys().isEmpty());
    EXPECT_TRUE(ParamNames().isEmpty());
}

TEST_F(TempSession, AFailedSaveLeavesNothingBehind)
{
    TTempSession Session(kRoot, Dir(), false, QStringLiteral("7"));
    // The second document's file cannot be written: a folder has its name.
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("kqsql_70001.tempsql")));
    // The order matters: the first document is written before the second one fails, so the test
    // covers the removal of work already done.
    const std::vector<TTempDocument> Documents { Document(0, QStringLiteral("SQL"), QStringLiteral("kept")),
                                                 Document(1, QStringLiteral("SQL"), QStringLiteral("lost")) };
    EXPECT_THROW(Session.Save(Documents, kStamp), ETempSessionError);
    EXPECT_TRUE(Session.RecordKeys().isEmpty());
    EXPECT_TRUE(ParamNames().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("/kqsql_70000.tempsql")));
}

TEST_F(TempSession, PortableModeKeepsNoPlainTextOnDisk)
{
    // With the third argument true, the key gains a C and the file content is no longer readable
    // as text.
    TTempSession Session(kRoot, Dir(), true, QStringLiteral("9"));
    const QStringList ssKeys = Session.Save({ Document(0, QStringLiteral("SQL"), QStringLiteral("select secret_column")) }, kStamp);
    ASSERT_EQ(ssKeys, QStringList { kStamp + QStringLiteral("_0000_TCF*") });
    const QString sFile = Dir() + QStringLiteral("/kqsql_90000.tempsql");
    EXPECT_FALSE(FileBytes(sFile).contains("secret_column"));
    // Reading the text back shows that the file really holds it, so the check above is not met
    // merely by an empty file.
    EXPECT_EQ(TTempSession::ReadTempText(sFile, true), QStringLiteral("select secret_column"));

    // A damaged copy fails to read and is set aside, not deleted.
    QFile::resize(sFile, 10);
    EXPECT_THROW(TTempSession::ReadTempText(sFile, true), ETempSessionError);
    const QString sAside = TTempSession::SetAside(sFile);
    EXPECT_TRUE(sAside.startsWith(sFile + QStringLiteral(".damaged-")));
    EXPECT_TRUE(QFileInfo::exists(sAside));
}

TEST_F(TempSession, OlderEncodingCodes)
{
    // Codes 0, 1, 2 and 10 all mean Shift_JIS, and 11 has no name.
    const std::pair<int, const char *> Codes[] = { { 0, "Shift_JIS" }, { 1, "Shift_JIS" }, { 2, "Shift_JIS" },
                                                   { 3, "ISO-2022-JP" }, { 5, "UTF-8" }, { 6, "UTF-8N" },
                                                   { 8, "UTF-16BE" }, { 10, "Shift_JIS" }, { 11, "" } };
    for (const auto &[nCode, pName] : Codes)
        EXPECT_EQ(TTempSession::EncodingNameOfCode(nCode), QString::fromLatin1(pName)) << nCode;
    EXPECT_EQ(TTempSession::EncodingCode(QStringLiteral("EUC-JP")), 4);
    EXPECT_EQ(TTempSession::EncodingCode(QStringLiteral("UTF-16LE")), 7);
    // A name without a code of its own falls back to 1, which reads back as Shift_JIS.
    EXPECT_EQ(TTempSession::EncodingCode(QStringLiteral("GB2312")), 1);
}
