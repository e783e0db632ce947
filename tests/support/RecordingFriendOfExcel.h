/*
 * Lets a test check which workbook output calls were made, in what order and under which settings.
 * Each override goes through Record, which copies the inherited settings into a new entry of
 * Calls; the overrides that take files add their lists through RecordFiles. A test sets nFailAt
 * before the run to make one call raise EFExcelError, and reads Calls afterwards.
 */
#pragma once

#include "transfer/DBFriendOfExcel.h"
#include "transfer/XlsxWorkbook.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace velqtest {

// A workbook writer that writes nothing: each output call records the
// settings in force and the arguments; work files are empty files in the
// given folder; the call of ordinal nFailAt (0-based, -1 never) raises.
class TRecordingFriendOfExcel : public TDBFriendOfExcel
{
public:
    struct TCall
    {
        QString sKind; // "ToWorkFile", "ToExcelEx", "MultiSheet", "SingleSheet"
        TDataSet *pTarget = nullptr;
        QString sDataTitle;
        QString sSheetTitle;
        TFExcelOptionSet Options;
        TColumnTitleType TitleType = ctNone;
        bool bOutputNull = false;
        TColor EvenColor = clNone;
        TFExcelColumnOrientation Orientation = fecoHorizontal;
        QStringList ssFiles, ssTitles, ssSheetNames;
        // Taken during the call, so deleting the files later does not change it. True for an empty
        // file list; ToWorkFile and ToExcelEx leave it false.
        bool bFilesExist = false;
    };

    explicit TRecordingFriendOfExcel(const QString &sFolder)
        : m_sFolder(sFolder)
    {
    }

    std::vector<TCall> Calls;
    int nFailAt = -1;

    QString ToWorkFile() override
    {
        TCall &call = Record(QStringLiteral("ToWorkFile"));
        // Calls already holds this call, so numbers start at 1 and count calls of every kind: one
        // ToExcelEx followed by this call gives work2.xml.
        const QString sFile = QDir(m_sFolder).filePath(QStringLiteral("work%1.xml").arg(Calls.size()));
        QFile file(sFile);
        file.open(QIODevice::WriteOnly);
        call.ssFiles << sFile;
        return sFile;
    }
    std::shared_ptr<TXlsxWorkbook> ToExcelEx(bool, bool, bool, bool) override
    {
        Record(QStringLiteral("ToExcelEx"));
        return std::make_shared<TXlsxWorkbook>();
    }
    void MultiFilesToExcel_MultiSheet(const QStringList &ssFiles, const QStringList *ssTitles,
        const QStringList *ssSheetNames, bool, bool, bool) override
    {
        RecordFiles(QStringLiteral("MultiSheet"), ssFiles, ssTitles, ssSheetNames);
    }
    void MultiFilesToExcel_SingleSheet(const QStringList &ssFiles, const QStringList *ssTitles, bool, bool, bool) override
    {
        RecordFiles(QStringLiteral("SingleSheet"), ssFiles, ssTitles, nullptr);
    }

private:
    // The reference points into Calls and is good only until the next call is recorded, as
    // push_back may move the elements.
    TCall &Record(const QString &sKind)
    {
        TCall call;
        call.sKind = sKind;
        call.pTarget = TargetDataSet();
        call.sDataTitle = DataTitle();
        call.sSheetTitle = SheetTitle();
        call.Options = GetOptions();
        call.TitleType = TitleType();
        call.bOutputNull = OutputNull();
        call.EvenColor = EvenColor();
        call.Orientation = ColumnOrientation();
        Calls.push_back(call);
        // The entry is stored before the throw, so a failed call still shows in Calls, though
        // without its file lists. With nFailAt = 2 the third call raises.
        if (int(Calls.size()) - 1 == nFailAt)
            throw EFExcelError(QStringLiteral("recorded failure"));
        return Calls.back();
    }
    void RecordFiles(const QString &sKind, const QStringList &ssFiles, const QStringList *ssTitles,
        const QStringList *ssSheetNames)
    {
        TCall &call = Record(sKind);
        call.ssFiles = ssFiles;
        // A null list is recorded as an empty one.
        call.ssTitles = ssTitles ? *ssTitles : QStringList();
        call.ssSheetNames = ssSheetNames ? *ssSheetNames : QStringList();
        call.bFilesExist = std::all_of(ssFiles.begin(), ssFiles.end(), [](const QString &s) { return QFile::exists(s); });
    }

    QString m_sFolder;
};

} // namespace velqtest
