#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TKqExConnection;

// One side of a schema comparison: the connection, its registered database
// name and the schema (empty: the connection's default).
struct TSchemaSide
{
    TKqExConnection *Connection = nullptr;
    QString sDatabaseName;
    QString sSchema;
};

// Compares the table structures of two schemas: which tables exist (by
// name, any case), and for each table of both sides its columns in order,
// its primary key and its indexes. Each difference is one line of text. It
// reads the catalog through the connections, so it runs where the caller may
// talk to them (a worker under their busy reservations). No widget.
class TSchemaComparer
{
public:
    using TAddLine = std::function<void(const QString &sLine)>;
    using TProgress = std::function<void(int nPosition, int nMax)>;

    // Walks the tables of both schemas, adding the lines of their
    // differences; with none, the line saying the structures are the same.
    // The cancel flag is read after each table step: false when it ended the
    // walk, true when the walk finished. Catalog errors pass on.
    static bool Compare(const TSchemaSide &Side1, const TSchemaSide &Side2, const TAddLine &AddLine,
        const TProgress &Progress = {}, const std::atomic<bool> *pCancel = nullptr);
    // The differences of one table of both sides, each side named as it
    // spells the table.
    static void CompareTable(const TSchemaSide &Side1, const TSchemaSide &Side2, const QString &sTableName1,
        const QString &sTableName2, QStringList &ssResult);
    // Ordinal comparison ignoring the case of ASCII letters only.
    static int CompareNames(const QString &s1, const QString &s2);
};
