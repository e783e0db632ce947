#pragma once

#include "core/VelqError.h"

#include <QString>

// Opening the settings store at start-up, with the start-up password asked
// for in portable mode.
class TStartupPasswordPrompt
{
public:
    enum TResult
    {
        sprOpened, // the store opens; StartupPassword holds the password that opened it
        sprCancelled, // the user cancelled the prompt: start-up ends
        sprFailed // the tries are used up: start-up ends with LoadErrorMessage()
    };

    static constexpr int kTries = 3;

    // Opens sKey (the settings root followed by "SqlEx") to prove that the
    // store can be read. Registry mode raises "設定ロードエラー" when it cannot;
    // portable mode asks for the password in the input box up to three times,
    // telling the user after a wrong one how many tries remain.
    TResult Run(const QString &sKey);

    const QString &LoadErrorMessage() const { return m_sLoadErrorMessage; }

private:
    QString m_sLoadErrorMessage;
};

// The check of a portable settings file still in the oldest file format: its
// start-up password was handled wrongly by older releases, so the protection
// is removed. When the store at sRootKey is such a file and a start-up
// password is in use, the file is rewritten without it, StartupPassword is
// cleared and the user is asked whether to set a password again. True when
// the user answered Yes: the caller then opens the change dialog.
bool CheckPortablePasswordVersion0(const QString &sRootKey);

// Which entry of the change dialog a refused change is about.
enum TStartupPasswordField
{
    spfOldPassword,
    spfNewPassword
};

class EStartupPasswordError : public EVelqError
{
public:
    EStartupPasswordError(const QString &sMessage, TStartupPasswordField Field)
        : EVelqError(sMessage)
        , m_Field(Field)
    {
    }
    TStartupPasswordField Field() const { return m_Field; }

private:
    TStartupPasswordField m_Field;
};

// Sets, changes or (with both new entries empty) removes the start-up
// password: checks the old entry against StartupPassword and the two new
// entries against each other, then rewrites the settings file under the new
// password at once. When that write fails, the old password stays in force
// in memory and in the file, and the error is raised.
void ChangeStartupPassword(const QString &sOldPassword, const QString &sNewPassword, const QString &sNewPassword2);
