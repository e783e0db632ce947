/*
 * Tests how a protected portable settings file is unlocked at start, how its password is changed,
 * and how a version 0 file is converted. Entries and answers are queued in a fake shell, which
 * also records the boxes shown, so a test can check the dialogue without a user. The outcome is
 * then compared in two places that must agree: the password held in memory and the one that really
 * opens the file.
 */
#include "PortableFixture.h"
#include "core/MessageBoxFlags.h"
#include "settings/StartupPassword.h"
#include "support/FakeShellServices.h"

#include <optional>

namespace {

// Shown after the first wrong entry, when two tries are left; kRetry1 follows the second one.
// kFailed is for the third and is not shown by the prompt itself but handed out by
// LoadErrorMessage.
const QString kRetry2 = QStringLiteral("パスワードに誤りがあります。再度入力してください。(残り 2 回)");
const QString kRetry1 = QStringLiteral("パスワードに誤りがあります。再度入力してください。(残り 1 回)");
const QString kFailed = QStringLiteral("パスワードに誤りがあります。起動できません。");

} // namespace

class StartupPasswordTest : public PortableSettingsTest
{
protected:
    // As a member it exists before SetUp and until after TearDown, so it is in place for the whole
    // test.
    TFakeShellServices m_Fake;
};

TEST_F(StartupPasswordTest, PromptAllowsThreeTries)
{
    struct TCase
    {
        const char *pName;
        // nullopt stands for a cancelled box, an empty string for an entry confirmed without text,
        // which counts as a wrong try.
        std::vector<std::optional<QString>> Entries;
        TStartupPasswordPrompt::TResult Result;
        QStringList ssMessages;
        QString sPassword; // StartupPassword afterwards
    };
    // "PW" is refused where "pw" is right, so case matters. Three wrong entries give two messages,
    // and a cancel ends the prompt with no further message.
    const TCase Cases[] = {
        { "right at once", { QStringLiteral("pw") }, TStartupPasswordPrompt::sprOpened, {}, QStringLiteral("pw") },
        { "two wrong, then right", { QStringLiteral("x"), QStringLiteral("PW"), QStringLiteral("pw") },
            TStartupPasswordPrompt::sprOpened, { kRetry2, kRetry1 }, QStringLiteral("pw") },
        { "three wrong", { QStringLiteral("x"), QStringLiteral("y"), QString() }, TStartupPasswordPrompt::sprFailed,
            { kRetry2, kRetry1 }, QString() },
        { "cancelled", { QStringLiteral("x"), std::nullopt }, TStartupPasswordPrompt::sprCancelled, { kRetry2 },
            QString() },
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.pName);
        // A case that succeeds leaves "pw" in memory, which must not help the next one.
        SetStartupPassword(QString());
        m_Fake.InputAnswers.assign(Case.Entries.begin(), Case.Entries.end());
        m_Fake.InputBoxCalls.clear();
        m_Fake.MessageBoxCalls.clear();
        TStartupPasswordPrompt Prompt;
        EXPECT_EQ(Prompt.Run(QStringLiteral("Velq\\SqlEx")), Case.Result);
        // As many boxes as entries: the prompt stops asking after success, a cancel or the third
        // failure.
        EXPECT_EQ(m_Fake.InputBoxCalls.size(), Case.Entries.size());
        for (const auto &Call : m_Fake.InputBoxCalls) {
            EXPECT_EQ(Call.sCaption, QStringLiteral("Kq:SQL Dv-4 起動パスワード"));
            EXPECT_EQ(Call.sMessage,
                QStringLiteral("設定ファイルにパスワードが設定されています。パスワードを指定しないと起動できません。"));
            EXPECT_TRUE(Call.sText.isEmpty());
            EXPECT_TRUE(Call.bPasswordMode);
        }
        QStringList ssMessages;
        for (const auto &Call : m_Fake.MessageBoxCalls) {
            ssMessages.append(Call.sText);
            // Compares the buttons and the icon and leaves other flags open.
            EXPECT_EQ(Call.nFlags & (MB_TYPEMASK | MB_ICONMASK), MB_OK | MB_ICONSTOP);
        }
        EXPECT_EQ(ssMessages, Case.ssMessages);
        // A failed or cancelled prompt must not leave a wrong entry behind as the password.
        EXPECT_EQ(StartupPassword(), Case.sPassword);
        EXPECT_EQ(Prompt.LoadErrorMessage(), Case.Result == TStartupPasswordPrompt::sprFailed ? kFailed : QString());
    }
}

TEST_F(StartupPasswordTest, RegistryModeNeverPrompts)
{
    // SetUp has started portable mode, so it is left here and the root is set back to the registry
    // form.
    EndPortableMode();
    SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
    TStartupPasswordPrompt Prompt;
    EXPECT_EQ(Prompt.Run(SettingsHost().m_sSettingsRoot + QStringLiteral("SqlEx")), TStartupPasswordPrompt::sprOpened);
    EXPECT_TRUE(m_Fake.InputBoxCalls.empty());
}

TEST_F(StartupPasswordTest, ForeignFileShowsItsErrorAndStaysUntouched)
{
    {
        QFile File(GetPortableSettingsFileName());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Plain text in place of an encrypted file, so no password can open it and all three
        // queued entries are used up.
        File.write("[Velq\\Option]\r\na=1\r\n");
    }
    const QByteArray Before = FileBytes();
    m_Fake.InputAnswers = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    TStartupPasswordPrompt Prompt;
    EXPECT_EQ(Prompt.Run(QStringLiteral("Velq\\SqlEx")), TStartupPasswordPrompt::sprFailed);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    // The box begins with the usual retry text and ends with the reason, so the user can tell a
    // wrong file from a wrong password.
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(kRetry2));
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.endsWith(QStringLiteral("Unknown file format.")));
    EXPECT_TRUE(Prompt.LoadErrorMessage().startsWith(kFailed));
    // Failed attempts write nothing, even to a file the program does not recognise.
    EXPECT_EQ(FileBytes(), Before);
}

TEST_F(StartupPasswordTest, Version0FileLosesItsPasswordAfterTheQuestion)
{
    // Replaces the version 2 file from SetUp; memory then gets the matching password, as after a
    // successful prompt.
    WriteSettingsFile(0, QStringLiteral("pw"));
    SetStartupPassword(QStringLiteral("pw"));
    m_Fake.Answers = { IDYES };
    EXPECT_TRUE(CheckPortablePasswordVersion0(QStringLiteral("Velq\\")));
    EXPECT_TRUE(StartupPassword().isEmpty());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(
        QStringLiteral("■■ お手数をお掛けして申し訳ありません。 ■■\r\rKq:SQL Dv-4 のVersion 2.11系で")));
    // The file has been rewritten in version 2 and opens with the empty password, in step with
    // memory. The next check shows that its values came through.
    EXPECT_EQ(OpensWith(QString()), 2);
    EXPECT_EQ(CreateSettings(QStringLiteral("Velq\\Option"))->ReadString(QStringLiteral("a")), QStringLiteral("1"));

    // Nothing to do for a newer file or without a password.
    SetStartupPassword(QStringLiteral("pw"));
    // Version 1 with the same password must be left alone: the result is false, and the count of
    // boxes stays at the one from before.
    WriteSettingsFile(1, QStringLiteral("pw"));
    EXPECT_FALSE(CheckPortablePasswordVersion0(QStringLiteral("Velq\\")));
    EXPECT_EQ(StartupPassword(), QStringLiteral("pw"));
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
}

TEST_F(StartupPasswordTest, ChangeChecksTheEntriesAndRewritesTheFile)
{
    SetStartupPassword(QStringLiteral("pw"));
    struct TRefused
    {
        const char *pOld, *pNew, *pNew2;
        TStartupPasswordField Field;
        QString sMessage;
    };
    // Each row breaks one rule: the first has two equal new entries but a wrong old password, the
    // second the right old password but new entries that differ. The field tells which entry is at
    // fault.
    const TRefused Refused[] = {
        { "", "n", "n", spfOldPassword, QStringLiteral("旧パスワードに誤りがあります。") },
        { "pw", "a", "b", spfNewPassword, QStringLiteral("新パスワードと新パスワード（確認）が一致しません。") },
    };
    for (const TRefused &Case : Refused) {
        try {
            ChangeStartupPassword(
                QString::fromUtf8(Case.pOld), QString::fromUtf8(Case.pNew), QString::fromUtf8(Case.pNew2));
            ADD_FAILURE() << "accepted " << Case.pOld;
        } catch (const EStartupPasswordError &e) {
            EXPECT_EQ(e.Message(), Case.sMessage);
            EXPECT_EQ(e.Field(), Case.Field);
        }
    }
    // Neither refusal may have touched the password in memory.
    EXPECT_EQ(StartupPassword(), QStringLiteral("pw"));

    ChangeStartupPassword(QStringLiteral("pw"), QStringLiteral("new"), QStringLiteral("new"));
    EXPECT_EQ(StartupPassword(), QStringLiteral("new"));
    EXPECT_EQ(OpensWith(QStringLiteral("new")), 2);

    // A write that fails leaves memory and file on the old password.
    const QString sLock = GetPortableSettingsFileName() + QStringLiteral(".lock");
    // A folder where the lock file belongs keeps the lock from being taken, so the save has to
    // fail.
    ASSERT_TRUE(QDir().mkdir(sLock));
    // Without a wait the failure comes at once; TearDown restores the default.
    TIniSettings::SaveRetry().nLockWaitMs = 0;
    EXPECT_THROW(ChangeStartupPassword(QStringLiteral("new"), QString(), QString()), ESettingsError);
    EXPECT_EQ(StartupPassword(), QStringLiteral("new"));
    EXPECT_EQ(OpensWith(QStringLiteral("new")), 2);
    // The next change needs the lock again, so the obstacle has to go first.
    ASSERT_TRUE(QDir().rmdir(sLock));

    // An empty new password is accepted and removes the protection; the file stays in version 2
    // and opens with the empty password.
    ChangeStartupPassword(QStringLiteral("new"), QString(), QString());
    EXPECT_TRUE(StartupPassword().isEmpty());
    EXPECT_EQ(OpensWith(QString()), 2);
}
