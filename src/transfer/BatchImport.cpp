/*
 * Fills a list of tables from CSV or TSV files by running one TCsvImporter after another. Run
 * resets the state of the last run, asks about deleting data and calls ImportTable until the list
 * ends or a call returns false. The progress handler of each importer forwards a cancel request
 * and reports the count so far. m_nImported and m_ssImported are separate on purpose, since a
 * cancelled table can enter the count but not the list.
 */
#include "transfer/BatchImport.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"

#include <QDir>

#include <exception>
#include <memory>

namespace {

QString ErrorText(const std::exception &e)
{
    // The program's own errors carry their text in Message(); for others what() is read as UTF-8.
    const auto *velq = dynamic_cast<const EVelqError *>(&e);
    return velq ? velq->Message() : QString::fromUtf8(e.what());
}

} // namespace

TBatchImport::TBatchImport(TKqExConnection &Connection)
    : m_Options(TCsvImportOptions::FromGlobalOption())
    , m_Connection(Connection)
{
    // These three settings replace the ones taken from the global options; the rest stay as
    // configured there.
    m_Options.Encoding = GetDefaultEncoding();
    m_Options.bUseTitle = true;
    m_Options.sNullString = QStringLiteral("(null)");
}

QString TBatchImport::FileName(const QString &sFullName) const
{
    QString sSchema;
    QString sTable;
    m_Connection.SepalateFullObjectName(sFullName, sSchema, sTable);
    const QString sName = m_bFileNameWithSchema && !sSchema.isEmpty() ? sSchema + u'.' + sTable : sTable;
    const QString sExt = m_Options.FieldSeparater == fsTab ? QStringLiteral(".tsv") : QStringLiteral(".csv");
    return QDir(m_sImportFolder).filePath(ReplaceInvalidFileNameChars(sName + sExt, QStringLiteral("_")));
}

int TBatchImport::Run()
{
    m_bCancelRequest.store(false);
    // Reset before the checks, so a run that is declined or raises also leaves ImportedTables
    // empty.
    m_ssImported.clear();
    m_nImported = 0;
    if (m_ssTables.isEmpty())
        throw EVelqError(QStringLiteral("テーブルが選択されていません。"));
    // "No" is the default button, and any answer but yes returns before a table is touched. The
    // second question follows only when the deletion is not covered by a transaction.
    if (m_Options.bDeleteTable
        && AppMessageBox(QStringLiteral("各テーブルの全データを削除してからインポートします。よろしいですか？"),
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDYES)
        return 0;
    // Asked once for the run, not for every table.
    if (m_Options.bDeleteTable && !m_Options.bTransaction
        && AppMessageBox(TCsvImporter::EmptyingQuestion(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 0;
    if (m_sImportFolder.isEmpty())
        throw EVelqError(QStringLiteral("インポートフォルダが指定されていません。"));
    for (const QString &sTable : m_ssTables)
        if (!ImportTable(sTable))
            break;
    AppMessageBox(m_nImported > 0 ? QStringLiteral("%1 個のテーブルをインポートしました。").arg(m_nImported)
                                  : QStringLiteral("テーブルはインポートされませんでした。"),
        MB_OK | MB_ICONINFORMATION);
    return m_nImported;
}

bool TBatchImport::ImportTable(const QString &sFullName)
{
    // A table the server cannot read ends the whole run with its error.
    const std::unique_ptr<TDataSet> target
        = m_Connection.CreateResultSet(QStringLiteral("select * from ") + sFullName + QStringLiteral(" where 1=0"));
    // Declared after the target data set and so destroyed before it, because it is handed a raw
    // pointer to that set.
    TCsvImporter importer;
    importer.SetOptions(m_Options);
    importer.SetFileName(FileName(sFullName));
    importer.SetTarget(target.get(), &m_Connection, sFullName);
    importer.SetWorkWait(m_WorkWait);
    // Run has already put the question, so the importer must not ask it again for each table.
    importer.SetEmptyingConfirmed(true);
    importer.SetOnProgress([&](int, double) {
        if (m_bCancelRequest.load())
            importer.SetCancelRequest(true);
        if (m_OnProgress)
            m_OnProgress(importer.StatusText(), m_nImported);
    });
    try {
        importer.ReadFirstRow();
    } catch (const std::exception &) {
        // An unreadable file is reported by the import itself.
    }
    try {
        importer.Import();
    } catch (const EVelqAbort &) {
        // An abort ends the run without a warning box, unlike the errors caught below.
        return false;
    } catch (const std::exception &e) {
        AppMessageBox(ErrorText(e), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The flag is tested as well, so a cancel that arrives too late for the row loop still ends
    // the run here. If two tables are done and the third is cancelled with rows read, the summary
    // says 3 while ImportedTables holds 2.
    if (importer.Cancelled() || m_bCancelRequest.load()) {
        // Rows stay only outside the table's own transaction.
        if (importer.ReadRowCount() > 0)
            ++m_nImported;
        AppMessageBox(QStringLiteral("インポート処理はキャンセルされました。"), MB_OK | MB_ICONWARNING);
        return false;
    }
    ++m_nImported;
    m_ssImported << sFullName;
    // Reports once more after the increment, as the reports during the import did not yet include
    // this table.
    if (m_OnProgress)
        m_OnProgress(importer.StatusText(), m_nImported);
    return true;
}
