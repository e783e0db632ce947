/*
 * Writes result sets to CSV or TSV files by choices kept in the settings store. The constructor
 * loads the choices and fixes a time prefix, Run writes them back, and ExportCSV asks NextFileName
 * for a free path and lets the CSV writer fill it. The files of a run share one running number,
 * which moves on when a candidate name is already taken on disk.
 */
#include "transfer/RunQueryToCsv.h"

#include "core/EncodingList.h"
#include "settings/Settings.h"
#include "sql/SqlData.h"
#include "transfer/CsvIo.h"
#include "transfer/ExpImpSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

TRunQueryToCsvSettings TRunQueryToCsvSettings::Read()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
    TRunQueryToCsvSettings values;
    values.sFolder = settings->ReadString(QStringLiteral("Folder"), QString());
    values.bFileNameFromSqlTitle = settings->ReadBool(QStringLiteral("FileNameFromSqlTitle"), false);
    values.Encoding = ReadExpImpEncoding(*settings);
    const QString sExt = settings->ReadString(QStringLiteral("QueryToCsvExt"), QString());
    if (TRunQueryToCsv::Extensions().contains(sExt))
        values.sExt = sExt;
    return values;
}

void TRunQueryToCsvSettings::Write() const
{
    const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
    settings->WriteString(QStringLiteral("Folder"), sFolder);
    settings->WriteBool(QStringLiteral("FileNameFromSqlTitle"), bFileNameFromSqlTitle);
    // With no encoding set, the default's name is stored, so a null pointer never reaches
    // GetEncodingName.
    settings->WriteString(QStringLiteral("EncodingName"), GetEncodingName(Encoding ? Encoding : GetDefaultEncoding()));
    settings->WriteString(QStringLiteral("QueryToCsvExt"), sExt);
}

TRunQueryToCsv::TRunQueryToCsv()
    : m_Settings(TRunQueryToCsvSettings::Read())
    , m_sFileNamePrefix(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")))
{
}

QStringList TRunQueryToCsv::Extensions()
{
    return { QStringLiteral("csv"), QStringLiteral("tsv") };
}

QString TRunQueryToCsv::TitleFileName(const QString &sTitle)
{
    if (sTitle.isEmpty())
        return QStringLiteral("Query");
    QString sName = sTitle;
    for (QChar &c : sName)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    return sName;
}

void TRunQueryToCsv::Run()
{
    m_Settings.Write();
}

// The number is not reset per title. With "A.csv" present, title "A" gives "A (2).csv", and a
// following title "B" starts at "B (2).csv". Nothing is reserved: until the file is created, a
// second call returns the same name.
QString TRunQueryToCsv::NextFileName(const QString &sTitle)
{
    const QDir folder(m_Settings.sFolder);
    const QString sExt = u'.' + m_Settings.sExt;
    const auto candidate = [&] {
        // Padded to three digits: 1 gives _001, while 1000 stays _1000.
        if (!m_Settings.bFileNameFromSqlTitle)
            return m_sFileNamePrefix + QStringLiteral("_%1").arg(m_nFileIndex, 3, 10, QLatin1Char('0')) + sExt;
        const QString sBase = TitleFileName(sTitle);
        return m_nFileIndex == 1 ? sBase + sExt : QStringLiteral("%1 (%2)").arg(sBase).arg(m_nFileIndex) + sExt;
    };
    QString sFile = folder.filePath(candidate());
    while (QFileInfo::exists(sFile)) {
        ++m_nFileIndex;
        sFile = folder.filePath(candidate());
    }
    return sFile;
}

int TRunQueryToCsv::ExportCSV(TDataSet &DataSet, const TSqlData &SqlData, const TIntervalCallback &OnInterval)
{
    bool bCancelled = false;
    const TIntervalCallback watch = [&](QObject *pSender, int nCount, bool &bCancel) {
        if (OnInterval)
            OnInterval(pSender, nCount, bCancel);
        // Latched, so a cancel raised in one call is still known after the walk, whatever later
        // calls report.
        bCancelled = bCancelled || bCancel;
    };
    const QString sFile = NextFileName(SqlData.Title());
    const int nCount = WriteDataSetToCsvFile(DataSet, sFile, m_Settings.Encoding, watch);
    // A cancel after the last record still leaves the whole file.
    return bCancelled && !QFileInfo::exists(sFile) ? -1 : nCount;
}
