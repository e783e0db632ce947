#pragma once

#include "core/FormatSettings.h"
#include "core/Utils.h"
#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "support/TestData.h"

#include <memory>

// Documents and generators for the DDL tests: a fixed clock, user and date
// format, so scripts compare as whole texts.
namespace ERGenerateTest {

inline QString DataFile(const QString &sName)
{
    return velqtest::TestDataPath(QStringLiteral("er/generate/data/") + sName);
}

inline std::unique_ptr<TERDocument> LoadDocument(const QString &sName)
{
    auto Doc = std::make_unique<TERDocument>();
    const QString sText = QString::fromUtf8(ReadFileBytes(DataFile(sName)));
    Doc->OpenDocument(SplitTextLines(sText), DataFile(sName));
    return Doc;
}

// A document from the lines of a [Manager] section and object sections.
inline std::unique_ptr<TERDocument> DocumentFromText(const QString &sText)
{
    auto Doc = std::make_unique<TERDocument>();
    Doc->OpenDocument(SplitTextLines(QStringLiteral("# Kq:ER FORMAT:21\n") + sText), QString());
    return Doc;
}

inline QString CreateDDL(TERDocument &Doc, bool bSelectedOnly = false)
{
    TERCreateDDL Generator;
    Generator.Document = &Doc;
    Generator.DDL_SelectedOnly = bSelectedOnly;
    Generator.SetClock([] { return EncodeDateTime(2026, 12, 1, 10, 0, 0, 0); });
    Generator.SetUserNameSource([] { return QStringLiteral("tester"); });
    Generator.SetFormatSettings(TFormatSettings::Invariant());
    return Generator.CreateDDL();
}

} // namespace ERGenerateTest
