#pragma once

#include "core/FormatSettings.h"
#include "settings/SettingsFixture.h"

// A store of the test's own and fixed "." and yyyy/mm/dd conversions; the
// settings root and format settings of the process are put back afterwards.
class SqlSettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        m_sOldRoot = SettingsHost().m_sSettingsRoot;
        SettingsTest::SetUp();
        m_OldFormat = DefaultFormatSettings();
        SetDefaultFormatSettings(TFormatSettings::Invariant());
    }

    void TearDown() override
    {
        SetDefaultFormatSettings(m_OldFormat);
        SettingsTest::TearDown();
        SettingsHost().m_sSettingsRoot = m_sOldRoot;
    }

private:
    QString m_sOldRoot;
    TFormatSettings m_OldFormat;
};
