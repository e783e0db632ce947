#pragma once

#include "core/FormatSettings.h"
#include "settings/SettingsHost.h"
#include "sql/editor/EditorBench.h"

#include <QLocale>
#include <QTemporaryDir>

namespace velqbench {

// The start of a transfer dialog's benchmark: the settings and data the
// dialogs remember go to a folder of the run, the application is made, and
// dates follow a Japanese desktop's conventions, as the transfer benchmark's.
inline void StartDialogBench(const QTemporaryDir &Dir)
{
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", Dir.filePath(QStringLiteral("data")).toUtf8());
    SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Bench\\");
    EnsureApplication();
    const QLocale locale(QStringLiteral("ja_JP"));
    QLocale::setDefault(locale);
    SetDefaultFormatSettings(TFormatSettings::FromLocale(locale));
}

} // namespace velqbench
