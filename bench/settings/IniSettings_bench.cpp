#include "settings/IniSettings.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Loading every option from a portable settings file of 50,000 lines that is
// already in memory (another store holds it open), the option section among
// many connection sections. Goal: under 50 ms per load.
namespace {

constexpr int kLines = 50000;
constexpr int kValuesPerSection = 49;

void BM_LoadOptionFromPortableFile(benchmark::State &state)
{
    QTemporaryDir Dir;
    SettingsHost().m_sProgramDir = Dir.path();
    SettingsHost().m_sSettingsRoot = QStringLiteral("Velq\\");
    StartPortableMode(QString());
    GlobalOption().SaveOption();
    const std::unique_ptr<TSettings> pHolder = CreateSettings(QStringLiteral("Velq\\Option"));
    for (int nSection = 0; nSection * (kValuesPerSection + 1) < kLines; ++nSection) {
        const auto pSection = CreateSettings(QStringLiteral("Velq\\DataSources\\db%1.params\\table").arg(nSection));
        for (int i = 0; i < kValuesPerSection; ++i)
            pSection->WriteString(QStringLiteral("Value%1").arg(i), QStringLiteral("text of value %1").arg(i));
        static_cast<TIniSettings &>(*pSection).SetModified(false);
    }
    GlobalOption().LoadOption();
    QStringList ssValues;
    pHolder->GetValueNames(ssValues);
    state.counters["option values"] = double(ssValues.size());
    for (auto _ : state)
        GlobalOption().LoadOption();
    static_cast<TIniSettings &>(*pHolder).SetModified(false);
    EndPortableMode();
    SettingsHost().m_sProgramDir.clear();
}

} // namespace

BENCHMARK(BM_LoadOptionFromPortableFile)->Unit(benchmark::kMillisecond);
