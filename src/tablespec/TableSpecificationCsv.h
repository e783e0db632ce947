#pragma once

#include "db/connection/DBCommentMode.h"
#include "tablespec/TableSpecificationDocument.h"

#include <QString>

#include <atomic>
#include <functional>

class TEncoding;
class TKqExConnection;
class TNamedList;

// Which files of the table-information CSV set are written.
struct TTableSpecificationCsvFiles
{
    bool bTable = true;
    bool bColumn = true;
    bool bIndex = true;
    bool bConstraints = true;
    bool bFK = true;
    bool bTrigger = true;
    bool bRDBMSInfo = true;

    bool Any() const { return bTable || bColumn || bIndex || bConstraints || bFK || bTrigger || bRDBMSInfo; }
};

// The definitions of chosen tables as up to seven CSV files shaped like the
// information-schema views: tables, columns, indexes, constraints, foreign
// keys, triggers and the product's own table properties. Each file is built
// in memory and saved whole at its end, so a failing catalog call leaves no
// file behind. Headless, so a worker can run it.
class TTableSpecificationCsv
{
public:
    TTableSpecificationCsv() = delete;

    // Called before each table is read (once before the foreign keys); it
    // may raise to end the file unwritten.
    using TStep = std::function<void()>;

    // ssFullTableName: full names as the connection's table list spells them,
    // each carrying its TTableInfo or none. Encoding none: the default one.
    // The comment mode matters to the table and column files only.
    static void OutputTableTableInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});
    // The detailed column list; the plain one where that fails.
    static void OutputTableColumnInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});
    static void OutputTableIndexInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});
    static void OutputTableConstraintsInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});
    // Every foreign key of the database, read once, whose referencing or
    // referenced table is chosen.
    static void OutputTableFkInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});
    static void OutputTableTriggerInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});
    static void OutputTableRDBMSInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
        const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep = {});

    // Writes the chosen files into sFolder in the fixed order, each replacing
    // a file of its name. Progress runs from (0, n) to (n, n) over the tables
    // of every file (the foreign keys count one); a set cancel flag, looked at
    // before each step, ends the run with EVelqAbort. An error ends the set at
    // that file: the files written before it stay.
    static void CreateTableSpecificationCSV(TKqExConnection &Connection, const TNamedList &ssTableNames,
        const QString &sFolder, const TEncoding *Encoding, TDBCommentMode cmCommentMode,
        const TTableSpecificationCsvFiles &Files, const TDocumentOutputProgressEvent &OnProgress = {},
        const std::atomic<bool> *pCancel = nullptr);

    // The file names of the set, in writing order.
    static QStringList FileNames();
};
