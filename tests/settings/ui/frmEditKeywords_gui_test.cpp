/*
 * Checks the keyword editor from the single typed character to the saved file. The fixture points
 * the fake shell at a temporary folder and gives the shared reserved word list two known words,
 * from which the dialog fills its memo. Typing is filtered key by key, while OK normalizes the
 * whole text, replaces the shared list and then writes keywords.txt.
 */
#include "settings/ui/KeywordList.h"
#include "settings/ui/frmEditKeywords.h"
#include "sql/ReservedWordList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmEditKeywordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so nothing is written outside
        // a valid temporary folder.
        ASSERT_TRUE(m_Dir.isValid());
        // The trailing slash is part of the folder value, and the dialog's file is then expected
        // at FileName().
        m_Shell.sAppInternalDir = m_Dir.path() + QLatin1Char('/');
        GetReservedWords().Assign({ QStringLiteral("FROM"), QStringLiteral("SELECT") });
    }
    // The list is shared by the process, so the built-in words must come back for later tests.
    void TearDown() override { GetReservedWords().ResetToBuiltIn(); }

    QString FileName() const { return m_Dir.filePath(QStringLiteral("keywords.txt")); }
    QByteArray FileBytes() const
    {
        QFile file(FileName());
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir m_Dir;
    TFakeShellServices m_Shell;
};

} // namespace

TEST(KeywordList, TypedCharactersAreLimitedToKeywordCharacters)
{
    struct TCase
    {
        char16_t ch;
        int nCol;
        char16_t expected; // 0: refused
    };
    // The column matters for digits only: '5' is refused at column 0 but kept at 3. Lower case
    // letters become upper case, while accented and full-width letters are refused.
    const TCase cases[] = {
        { u'A', 0, u'A' }, { u'z', 0, u'Z' }, { u'5', 0, 0 }, { u'5', 3, u'5' }, { u'_', 0, u'_' },
        { u'$', 0, u'$' }, { u' ', 2, 0 },    { u'-', 2, 0 }, { u'é', 2, 0 },    { u'ａ', 2, 0 },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FilterKeywordChar(QChar(c.ch), c.nCol), QChar(c.expected)) << int(c.ch) << " at " << c.nCol;
}

TEST_F(frmEditKeywordsTest, TypingIsFilteredAndUpperCased)
{
    TfrmEditKeywords frm;
    EXPECT_EQ(frm.memoKeywords->text(), QStringLiteral("FROM\nSELECT"));
    ASSERT_EQ(m_Shell.PictureLoads.size(), 2u);
    EXPECT_EQ(m_Shell.PictureLoads[0].pButton, frm.btOk);
    EXPECT_EQ(m_Shell.PictureLoads[0].sItemName, QStringLiteral("ok"));
    EXPECT_EQ(m_Shell.PictureLoads[1].sModuleName, QStringLiteral("Common"));
    frm.memoKeywords->setText(QString());
    // Key events are needed here, because the filter works on typed characters.
    QTest::keyClicks(frm.memoKeywords, QStringLiteral("select"));
    QTest::keyClick(frm.memoKeywords, Qt::Key_Return);
    // The 9 is refused at column 0, so "a" becomes the first character and the 1 after it is
    // allowed. The space and the hyphen are dropped, which leaves A1_$B.
    QTest::keyClicks(frm.memoKeywords, QStringLiteral("9a1_$ -b"));
    EXPECT_EQ(frm.memoKeywords->text(), QStringLiteral("SELECT\nA1_$B"));
}

TEST_F(frmEditKeywordsTest, OkReplacesTheSharedListAndWritesTheFile)
{
    TfrmEditKeywords frm;
    // Set as a whole, so the cleaning is left to OK: blank lines go, " from " is trimmed, "select"
    // joins SELECT, and the result is upper-cased and sorted.
    frm.memoKeywords->setText(QStringLiteral("where\n\n   \n from \nSELECT\nselect\nZ$1"));
    frm.btOk->click();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    const QStringList expected { QStringLiteral("FROM"), QStringLiteral("SELECT"), QStringLiteral("WHERE"),
                                 QStringLiteral("Z$1") };
    EXPECT_EQ(GetReservedWords().Words(), expected);
    EXPECT_EQ(FileBytes(), QByteArray("FROM\nSELECT\nWHERE\nZ$1\n"));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
}

TEST_F(frmEditKeywordsTest, CancelChangesNeitherListNorFile)
{
    // The file differs from both the shared list and the memo, so a write from either would show.
    SaveKeywordsFile(FileName(), { QStringLiteral("OLD") });
    TfrmEditKeywords frm;
    frm.memoKeywords->setText(QStringLiteral("NEW"));
    frm.btCancel->click();
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    EXPECT_EQ(GetReservedWords().Words(), QStringList({ QStringLiteral("FROM"), QStringLiteral("SELECT") }));
    EXPECT_EQ(FileBytes(), QByteArray("OLD\n"));
}

TEST_F(frmEditKeywordsTest, AnUnwritableFileIsReportedAndTheDialogStaysOpen)
{
    // A folder in the file's place cannot be replaced, even by root.
    ASSERT_TRUE(QDir(m_Dir.path()).mkpath(QStringLiteral("keywords.txt/inner")));
    TfrmEditKeywords frm;
    // The dialog must be visible before OK for the check that it stays open to mean something.
    frm.show();
    frm.memoKeywords->setText(QStringLiteral("NEW"));
    frm.btOk->click();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_NE(frm.result(), QDialog::Accepted);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(FileName())) << m_Shell.MessageBoxCalls[0].sText.toStdString();
    // The shared list was replaced before the write failed.
    EXPECT_EQ(GetReservedWords().Words(), QStringList({ QStringLiteral("NEW") }));
    // The folder and its contents must survive the failed attempt to replace them.
    EXPECT_TRUE(QDir(FileName()).exists(QStringLiteral("inner")));
}
