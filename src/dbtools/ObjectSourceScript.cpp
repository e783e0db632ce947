/*
 * Turns a list of chosen database objects into the lines of one SQL script, reading each source
 * through an open connection. Create walks the entries three times (tables, then views and
 * synonyms, then procedures) and writes the foreign keys before the last walk, so views and keys
 * come after the tables they refer to. The table walk records its names, and the foreign-key step
 * uses that record to keep only keys with both ends in the script. The helpers format index
 * statements and cut sources into lines.
 */
#include "dbtools/ObjectSourceScript.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"

#include <QRegularExpression>

const QString TObjectSourceScript::kSeparator = QString(80, u'-');

namespace {

const QString kHeader = QStringLiteral("生成されたソースは元のソースとは完全に一致しない場合があります。");

// Drops trailing whitespace, line breaks included, so that a caller's test for a final ";" sees
// the last real character.
QString TrimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// An index column as the statement needs it: a name quoted where the
// product needs it, an expression as it stands.
QString IndexColumn(TKqExConnection &Connection, const QString &sColumn)
{
    // An opening parenthesis marks an expression: UPPER(NAME) passes unchanged, since quoting it
    // would make it a column name.
    return sColumn.contains(u'(') ? sColumn : Connection.SafedIdentifier(sColumn);
}

// For a unique index IX_EMP on DEPT and descending HIRED of EMP, names needing no quotes, this
// gives "create unique index IX_EMP" and "  on EMP(DEPT,HIRED desc)", then "/" and a blank line.
// sTableName is inserted as given, so it must arrive ready for SQL.
QStringList IndexLines(TKqExConnection &Connection, const QString &sTableName, const TIndexInfo &Index)
{
    QStringList ssColumns;
    const TNamedList &columns = Index.ColumnList();
    for (qsizetype i = 0; i < columns.Count(); ++i) {
        const auto properties = std::dynamic_pointer_cast<TIndexColumnProperties>(columns.Objects(i));
        ssColumns << IndexColumn(Connection, columns.Strings(i))
                + (properties && properties->IsDescending ? QStringLiteral(" desc") : QString());
    }
    return { (Index.IsUnique() ? QStringLiteral("create unique index ") : QStringLiteral("create index "))
            + Connection.SafedIdentifier(Index.IndexName()),
        QStringLiteral("  on ") + sTableName + u'(' + ssColumns.join(u',') + u')', QStringLiteral("/"), QString() };
}

bool IsViewOrSynonym(const TTableInfo &Info)
{
    return Info.IsView() || Info.IsSynonym();
}

} // namespace

QStringList TObjectSourceScript::SplitLines(const QString &sText)
{
    // CR LF stands first so that the pair counts as one break; with "\r" first it would leave an
    // extra empty line.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    // An empty text splits into one empty string, which is then removed, so it yields no lines.
    // "a\n\n" gives "a" and one blank line.
    QStringList ssLines = sText.split(kLineBreak);
    // A text that ends with a line break has no empty line after it.
    if (!ssLines.isEmpty() && ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

QStringList TObjectSourceScript::Create(TKqExConnection &Connection, const std::vector<TObjectSourceEntry> &Entries,
    const TObjectSourceOptions &Options, const TProgress &Progress, const std::atomic<bool> *pCancel)
{
    const int nMax = int(Entries.size());
    int nPosition = 0;
    // Runs once an object's lines are complete; foreign keys do not count as objects.
    const auto step = [&] {
        ++nPosition;
        if (Progress)
            Progress(nPosition, nMax);
    };
    const auto checkCancel = [pCancel] {
        if (pCancel && pCancel->load())
            throw EVelqAbort();
    };
    if (Progress)
        Progress(0, nMax);

    QStringList ssLines { QStringLiteral("-- ") + kHeader, QString() };
    QStringList ssGenerated;
    for (const TObjectSourceEntry &entry : Entries) {
        if (!entry.Table || IsViewOrSynonym(*entry.Table))
            continue;
        checkCancel();
        ssGenerated << entry.sName;
        ssLines << kSeparator << QStringLiteral("-- Table : ") + entry.sName;
        ssLines << SplitLines(Connection.GetSource(entry.sName, QStringLiteral("TABLE"), QString()));
        ssLines << QStringLiteral("/") << QString();
        const std::unique_ptr<TIndexList> indexes = Connection.CreateIndexList(entry.sName);
        QString sPrimaryKey;
        bool bPrimaryKeyRead = false;
        for (qsizetype i = 0; i < indexes->Count(); ++i) {
            const std::shared_ptr<TIndexInfo> index = indexes->GetIndexInfo(i);
            // The index's own flag is tried first. Without it, the index counts as the primary
            // key's when its column list equals the table's key text, case aside; the same columns
            // in another order do not match.
            bool bPrimary = index->IsPrimaryKey();
            if (!bPrimary) {
                // The key is read at most once per table, and only when some index lacks the flag.
                if (!bPrimaryKeyRead) {
                    sPrimaryKey = Connection.GetTablePrimaryKey(entry.sName);
                    bPrimaryKeyRead = true;
                }
                bPrimary
                    = !sPrimaryKey.isEmpty() && index->ColumnNameList().compare(sPrimaryKey, Qt::CaseInsensitive) == 0;
            }
            if (bPrimary ? Options.bCreateIndexPk : Options.bCreateIndex)
                ssLines << IndexLines(Connection, entry.sName, *index);
        }
        ssLines << QString();
        step();
    }

    for (const TObjectSourceEntry &entry : Entries) {
        if (!entry.Table || !IsViewOrSynonym(*entry.Table))
            continue;
        checkCancel();
        const bool bSynonym = entry.Table->IsSynonym();
        ssLines << kSeparator
                << (bSynonym ? QStringLiteral("-- Synonym : ") : QStringLiteral("-- View : ")) + entry.sName;
        ssLines << SplitLines(Connection.GetSource(
            entry.sName, bSynonym ? QStringLiteral("SYNONYM") : QStringLiteral("VIEW"), QString()));
        ssLines << QStringLiteral("/") << QString() << QString();
        step();
    }

    std::unique_ptr<TFKList> keys;
    try {
        checkCancel();
        keys = Connection.CreateFkList(QString(), QString());
    } catch (const EVelqAbort &) {
        // A cancel has to leave the function; it must not end up logged as an unreadable key list.
        throw;
    } catch (const std::exception &e) {
        // The script goes on without foreign keys.
        GlobalLogger().Write(QStringLiteral("Object source: no foreign keys: ") + ExceptionMessage(e), llWarn);
    }
    if (Options.bCreateFK && keys) {
        // The list holds table names alone. A key needs both its tables here, because the script
        // would otherwise refer to a table it does not create.
        const auto generated = [&ssGenerated](const QString &sName) {
            return ssGenerated.contains(sName, Qt::CaseInsensitive);
        };
        for (qsizetype i = 0; i < keys->Count(); ++i) {
            const std::shared_ptr<TFKInfo> key = keys->GetFkInfo(i);
            const QString sChild = Connection.SafedFullObjectName(key->FkSchemaName, key->FkTableName);
            const QString sParent = Connection.SafedFullObjectName(key->PkSchemaName, key->PkTableName);
            if (!generated(sChild) || !generated(sParent))
                continue;
            ssLines << kSeparator << QStringLiteral("-- Foreign Key : ") + key->FkName;
            ssLines << QStringLiteral("alter table ") + sChild;
            ssLines << QStringLiteral("  add constraint ") + Connection.SafedIdentifier(key->FkName)
                    + QStringLiteral(" foreign key (") + Connection.SafedIdentifierCommaText(key->FkColumns)
                    + QStringLiteral(") references ") + sParent + u'('
                    + Connection.SafedIdentifierCommaText(key->PkColumns) + QStringLiteral(");");
            ssLines << QStringLiteral("/") << QString() << QString();
        }
    }

    for (const TObjectSourceEntry &entry : Entries) {
        if (!entry.Proc)
            continue;
        checkCancel();
        // A source "end P" followed by blanks becomes the two lines "end P" and ";", as SplitLines
        // cuts at the added carriage return. A source that already ends in ";" keeps it where it
        // stands.
        QString sSource
            = TrimRight(Connection.GetSource(entry.sName, QStringLiteral("PROCEDURE"), entry.Proc->OverloadId()));
        // The statement ends in ";" on a line of its own.
        if (!sSource.endsWith(u';'))
            sSource += QStringLiteral("\r;");
        ssLines << kSeparator << QStringLiteral("-- Stored Procedure : ") + entry.sName;
        ssLines << SplitLines(sSource);
        ssLines << QStringLiteral("/") << QString() << QString();
        step();
    }
    return ssLines;
}
