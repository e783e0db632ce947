#pragma once

#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/MemDataSet.h"
#include "core/SystemLocale.h"
#include "support/DataSetFixtures.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velqtest {

// The writers' tests assume a Japanese desktop (legacy code page 932, the
// locale's short date and long time) unless a test pins another locale; the
// earlier settings are put back afterwards.
class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedSettings = DefaultFormatSettings();
        m_savedLocale = QLocale();
        UseLocale(QStringLiteral("ja_JP"));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_savedLocale);
        SetDefaultFormatSettings(m_savedSettings);
        BuildEncodingList(GetACP(), QString());
    }

    static void UseLocale(const QString &sName)
    {
        const QLocale locale(sName);
        QLocale::setDefault(locale);
        SetDefaultFormatSettings(TFormatSettings::FromLocale(locale));
        BuildEncodingList(AnsiCodePageOfLocale(locale), QString());
    }

    QString Path(const QString &sName) const { return m_dir.filePath(sName); }

    // Writes a file of the test's folder and returns its path.
    QString WriteFile(const QString &sName, const QByteArray &bytes) const
    {
        const QString sPath = Path(sName);
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << sPath.toStdString();
        file.write(bytes);
        return sPath;
    }

    static QByteArray ReadBytes(const QString &sPath)
    {
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << sPath.toStdString();
        return file.readAll();
    }

    // ID integer, NAME string, NOTE string; rows of (id, name, note) with a
    // null QVariant for NULL.
    static std::unique_ptr<TMemDataSet> PeopleDataSet(const std::vector<QVariantList> &rows)
    {
        auto ds = std::make_unique<TMemDataSet>();
        ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds->AddFieldDef(QStringLiteral("NAME"), ftString, 40);
        ds->AddFieldDef(QStringLiteral("NOTE"), ftString, 40);
        ds->CreateDataSet();
        for (const QVariantList &row : rows)
            ds->AppendRecord(row);
        ds->First();
        return ds;
    }

    static std::unique_ptr<TMemDataSet> SlowDataSet(int n, int nSleepMs) { return velqtest::SlowDataSet(n, nSleepMs); }

    QTemporaryDir m_dir;

private:
    TFormatSettings m_savedSettings;
    QLocale m_savedLocale;
};

} // namespace velqtest
