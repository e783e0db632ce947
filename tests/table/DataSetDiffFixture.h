/*
 * Base fixture for the comparison tests: it builds small in-memory data sets, offers a temporary
 * folder for output files and fixes the global state that the output depends on. SetUp saves the
 * options and format settings before overwriting them, and TearDown writes them back. Derived
 * fixtures that override either method have to call the one here too.
 */
#pragma once

#include "core/FormatSettings.h"
#include "core/MemDataSet.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace velqtest {

// Pins the options and the date and time forms the comparison writers read,
// and puts them back afterwards.
class DataSetDiffTest : public ::testing::Test
{
public:
    // A data set of the given columns and rows, on its first row.
    static std::unique_ptr<TMemDataSet> Rows(
        const std::vector<std::pair<const char *, TFieldType>> &columns, const std::vector<QVariantList> &rows)
    {
        auto ds = std::make_unique<TMemDataSet>();
        // Text columns get a size of 40; the other types are given 0.
        for (const auto &[name, type] : columns)
            ds->AddFieldDef(QString::fromLatin1(name), type, type == ftString ? 40 : 0);
        ds->CreateDataSet();
        for (const QVariantList &row : rows)
            ds->AppendRecord(row);
        ds->First();
        return ds;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedSettings = DefaultFormatSettings();
        const TKqOption &o = GlobalOption();
        // The order must match the std::tie in TearDown. Four of the members are strings, so a
        // swapped pair would still compile and restore the wrong options.
        m_saved = { o.DBOutputNullString, o.ExcelDateFormat, o.ExcelTimeFormat, o.ClipboardHtmlFontName,
            o.ClipboardOutputFrame, o.DBBooleanStyle };
        TKqOption &w = GlobalOption();
        w.DBOutputNullString = QStringLiteral("« NULL »");
        w.ExcelDateFormat.clear();
        w.ExcelTimeFormat.clear();
        w.ClipboardHtmlFontName.clear();
        w.ClipboardOutputFrame = true;
        w.DBBooleanStyle = bsTrueFalse;
        // Starting from the invariant settings keeps the machine's locale out of the expected
        // texts.
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
        SetDefaultFormatSettings(fs);
    }
    void TearDown() override
    {
        TKqOption &o = GlobalOption();
        std::tie(o.DBOutputNullString, o.ExcelDateFormat, o.ExcelTimeFormat, o.ClipboardHtmlFontName,
            o.ClipboardOutputFrame, o.DBBooleanStyle)
            = m_saved;
        SetDefaultFormatSettings(m_savedSettings);
    }

    QString Path(const QString &sName) const { return m_dir.filePath(sName); }

    static QByteArray ReadBytes(const QString &sPath)
    {
        QFile file(sPath);
        // An EXPECT, because the ASSERT macros need a function returning void. A file that does
        // not open fails the test and yields no bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << sPath.toStdString();
        return file.readAll();
    }

    // The folder and the files in it are removed when the fixture is destroyed.
    QTemporaryDir m_dir;

private:
    TFormatSettings m_savedSettings;
    std::tuple<QString, QString, QString, QString, bool, TBooleanStyle> m_saved;
};

} // namespace velqtest
