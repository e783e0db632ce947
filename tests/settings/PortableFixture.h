/*
 * Puts a password-protected settings file in place and lets tests rewrite it, read its raw bytes
 * or probe which password opens it. SetUp extends the base fixture, whose temporary folder serves
 * as the program folder, so the base is set up first and torn down last. The start-up password,
 * the save retry settings and the program folder outlive a test, so TearDown resets them.
 */
#pragma once

#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "settings/IniSettings.h"
#include "SettingsFixture.h"

// Portable mode on the default workspace in a temporary program folder, its
// settings file protected by the start-up password "pw".
class PortableSettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SettingsHost().m_sProgramDir = m_Dir.path();
        SettingsHost().m_sSettingsRoot = QStringLiteral("Velq\\");
        StartPortableMode(QString());
        WriteSettingsFile(2, QStringLiteral("pw"));
        // The file now needs "pw" while memory holds no password, as at a start before the user
        // has typed one.
        SetStartupPassword(QString());
    }

    void TearDown() override
    {
        SetStartupPassword(QString());
        TIniSettings::SaveRetry() = TIniSettings::TSaveRetry();
        EndPortableMode();
        SettingsHost().m_sProgramDir.clear();
        SettingsTest::TearDown();
    }

    static void WriteSettingsFile(int nVersion, const QString &sPassword)
    {
        QFile File(GetPortableSettingsFileName());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Declared after File, so it is destroyed first and its device is still there.
        TAESEncryptStream Encrypted(&File, nVersion);
        Encrypted.write(TIniSettings::PlainText({ QStringLiteral("[Velq\\Option]"), QStringLiteral("a=1") }));
        Encrypted.Init(TIniSettings::PassPhrase(sPassword));
        Encrypted.Flash();
    }

    static QByteArray FileBytes()
    {
        QFile File(GetPortableSettingsFileName());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    // The format version of the settings file when sPassword opens it, else -1.
    static int OpensWith(const QString &sPassword)
    {
        QFile File(GetPortableSettingsFileName());
        if (!File.open(QIODevice::ReadOnly))
            return -1;
        try {
            // A pass phrase that does not fit shows as an exception from this temporary stream.
            return TAESDecryptStream(&File, TIniSettings::PassPhrase(sPassword)).CryptVersion();
        } catch (const TAESDecryptException &) {
            return -1;
        }
    }
};
