/*
 * Builds the settings path for export and import, and turns a stored encoding name into an
 * encoding.
 */
#include "transfer/ExpImpSettings.h"

#include "core/EncodingList.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

QString ExpImpKeyPath()
{
    // No separator is added between root and name.
    return SettingsHost().m_sSettingsRoot + QStringLiteral("ExpImp");
}

const TEncoding *ReadExpImpEncoding(TSettings &Settings)
{
    const QString sName = Settings.ReadString(QStringLiteral("EncodingName"), QString());
    const TEncoding *encoding = sName.isEmpty() ? nullptr : GetEncodingByName(sName);
    // A missing name and an unknown one both end in the default.
    return encoding ? encoding : GetDefaultEncoding();
}
