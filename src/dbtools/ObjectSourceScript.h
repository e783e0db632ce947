#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TKqExConnection;
class TProcInfo;
class TTableInfo;

// One chosen object of the object-source script: a table, view or synonym
// of the connection's table list, or a stored procedure or function.
struct TObjectSourceEntry
{
    QString sName; // the full name as the catalog list spells it
    std::shared_ptr<TTableInfo> Table;
    std::shared_ptr<TProcInfo> Proc;
};

// The three choices of what goes into the script besides the sources.
struct TObjectSourceOptions
{
    bool bCreateFK = true; // foreign keys between the chosen tables
    bool bCreateIndex = true; // indexes other than the primary key's
    bool bCreateIndexPk = false; // the primary key's index
};

// The script that re-creates chosen objects from their sources: tables
// (each with its indexes as chosen), then views and synonyms, then the
// foreign keys between chosen tables, then procedures, each statement ended
// by a line holding only "/". Reads the catalog through the connection, so
// it runs where the caller may talk to it (its worker, under its busy
// reservation). No widget.
class TObjectSourceScript
{
public:
    static const QString kSeparator; // 80 hyphens

    // Progress after each object: done and total (the number of entries).
    using TProgress = std::function<void(int nPosition, int nMax)>;

    // The script lines. A failing source, index or key read raises (the
    // foreign-key list is the exception: when it cannot be read, there are
    // no keys). With pCancel set the script stops before the next object,
    // raising the silent abort.
    static QStringList Create(TKqExConnection &Connection, const std::vector<TObjectSourceEntry> &Entries,
        const TObjectSourceOptions &Options, const TProgress &Progress = {},
        const std::atomic<bool> *pCancel = nullptr);
    // A text cut at carriage returns, line feeds or both.
    static QStringList SplitLines(const QString &sText);
};
