#include "settings/StartupPassword.h"

#include "core/AESCrypt.h"
#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "settings/IniSettings.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

namespace {

// The text of an error that a password cannot mend (a damaged or foreign
// file, an unreadable one); empty for a decryption failure, which is what a
// wrong password gives.
QString NonPasswordError(const std::exception &e)
{
    const bool bWrongPassword = dynamic_cast<const TAESDecryptException *>(&e)
        && !dynamic_cast<const TAESDecryptUnsupportedVersionException *>(&e);
    return bWrongPassword ? QString() : QString::fromUtf8(e.what());
}

bool TryOpen(const QString &sKey, QString &sError)
{
    try {
        CreateSettings(sKey, true);
        return true;
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("settings could not be opened: ") + QString::fromUtf8(e.what()));
        sError = NonPasswordError(e);
        return false;
    }
}

} // namespace

TStartupPasswordPrompt::TResult TStartupPasswordPrompt::Run(const QString &sKey)
{
    m_sLoadErrorMessage.clear();
    QString sError;
    if (TryOpen(sKey, sError))
        return sprOpened;
    if (!IsPortableMode())
        throw ESettingsError(QStringLiteral("設定ロードエラー"));

    // The options are not loaded yet; the prompt uses the default form font.
    GlobalOption().GenFormFontName = QStringLiteral("Segoe UI");
    GlobalOption().GenFormFontSize = 9;
    for (int nTry = 1; nTry <= kTries; ++nTry) {
        QString sPassword;
        if (!ShellServices().MessageBoxes().InputBox(QStringLiteral("Kq:SQL Dv-4 起動パスワード"),
                QStringLiteral("設定ファイルにパスワードが設定されています。パスワードを指定しないと起動できません。"),
                sPassword, true)) {
            SetStartupPassword(QString());
            return sprCancelled;
        }
        SetStartupPassword(sPassword);
        if (TryOpen(sKey, sError))
            return sprOpened;
        if (nTry < kTries) {
            QString sMessage
                = QStringLiteral("パスワードに誤りがあります。再度入力してください。(残り %1 回)").arg(kTries - nTry);
            if (!sError.isEmpty())
                sMessage += QStringLiteral("\r\r") + sError;
            AppMessageBox(sMessage, MB_OK | MB_ICONSTOP);
        }
    }
    SetStartupPassword(QString());
    m_sLoadErrorMessage = QStringLiteral("パスワードに誤りがあります。起動できません。");
    if (!sError.isEmpty())
        m_sLoadErrorMessage += QStringLiteral("\r\r") + sError;
    return sprFailed;
}

bool CheckPortablePasswordVersion0(const QString &sRootKey)
{
    const QString sPassword = StartupPassword();
    if (!IsPortableMode() || sPassword.isEmpty())
        return false;
    {
        const std::unique_ptr<TSettings> pSettings = CreateSettings(sRootKey, true);
        auto *pFile = dynamic_cast<TIniSettings *>(pSettings.get());
        if (!pFile || pFile->CryptVersion() != 0)
            return false;
        // The message tells the user that the protection is gone, so the
        // file is written under the fixed pass-phrase alone.
        pFile->SetPassword(QString());
        pFile->SetCryptVersion(1);
        pFile->SetModified(true);
        try {
            pFile->Save();
        } catch (...) {
            pFile->SetPassword(sPassword);
            pFile->SetCryptVersion(0);
            pFile->SetModified(false);
            throw;
        }
        SetStartupPassword(QString());
    }
    return AppMessageBox(
               QStringLiteral(
                   "■■ お手数をお掛けして申し訳ありません。 ■■\r\r"
                   "Kq:SQL Dv-4 のVersion 2.11系でPortableモードの起動パスワードの扱いに不具合があったために、"
                   "パスワード保護は解除されました。再度パスワードを設定しなおしますか。\r\r"
                   "(パスワードを再設定すると Version 2.11.6まででは設定ファイルを読み込めなくなります)"),
               MB_YESNO | MB_ICONEXCLAMATION)
        == IDYES;
}

void ChangeStartupPassword(const QString &sOldPassword, const QString &sNewPassword, const QString &sNewPassword2)
{
    const QString sCurrent = StartupPassword();
    if (sOldPassword != sCurrent)
        throw EStartupPasswordError(QStringLiteral("旧パスワードに誤りがあります。"), spfOldPassword);
    if (sNewPassword != sNewPassword2)
        throw EStartupPasswordError(
            QStringLiteral("新パスワードと新パスワード（確認）が一致しません。"), spfNewPassword);

    const std::unique_ptr<TSettings> pSettings
        = CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("SqlEx"));
    if (auto *pFile = dynamic_cast<TIniSettings *>(pSettings.get())) {
        // Saved here rather than when the store is freed, so that a failed
        // write is seen and memory and file keep the same password.
        pFile->SetPassword(sNewPassword);
        pFile->SetModified(true);
        try {
            pFile->Save();
        } catch (...) {
            pFile->SetPassword(sCurrent);
            pFile->SetModified(false);
            throw;
        }
    }
    SetStartupPassword(sNewPassword);
}
