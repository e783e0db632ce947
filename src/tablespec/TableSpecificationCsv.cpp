/*
 * Writes table definitions read through a connection as CSV files, one per kind of information.
 * CreateTableSpecificationCSV walks a fixed array of writers, and a writer whose flag is set
 * collects its lines in a TCsvFile, then saves them in one go. The step callback ties the writers
 * to the progress count and the cancel flag, and has to be called before the work it stands for,
 * because it also closes the step before. Since saving comes last in a writer, an exception while
 * reading leaves its target file untouched.
 */
#include "tablespec/TableSpecificationCsv.h"

#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "er/model/ERDocument.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Written as it is as the first line of its file. The Text and Bare calls of a writer fill the
// columns by position, so a change of columns here or in the headers below needs the same change
// in the writer.
const QString kTablesHeader = QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,LOGICAL_NAME,TABLE_TYPE,DESCRIPTION,TAG");
const QString kColumnsHeader = QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,LOGICAL_NAME,"
                                              "ORDINAL_POSITION,COLUMN_DEFAULT,IS_NULLABLE,DATA_TYPE,KEY_POSITION,"
                                              "DESCRIPTION");
const QString kIndexesHeader
    = QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_NAME,COLUMNS,IS_PRIMARY_KEY,UNIQUE,CREATE_OPTION");
const QString kConstraintsHeader
    = QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE,CONSTRAINT_CONTENTS");
const QString kFkHeader = QStringLiteral("CONSTRAINT_CATALOG,CONSTRAINT_SCHEMA,CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,"
                                         "COLUMNS,CARDINARITY,REFERENCED_TABLE_SCHEMA,REFERENCED_TABLE_NAME,"
                                         "REFERENCED_COLUMNS,UPDATE_RULE,DELETE_RULE");
const QString kTriggersHeader
    = QStringLiteral("TRIGGER_CATALOG,TRIGGER_SCHEMA,TRIGGER_NAME,EVENT_MANIPULATION,EVENT_OBJECT_CATALOG,"
                     "EVENT_OBJECT_SCHEMA,EVENT_OBJECT_TABLE,ACTION_ORDER,ACTION_CONDITION,ACTION_ORIENTATION,"
                     "ACTION_TIMING,ACTION_REFERENCE_OLD_TABLE,ACTION_REFERENCE_NEW_TABLE,ACTION_REFERENCE_OLD_ROW,"
                     "ACTION_REFERENCE_NEW_ROW,CREATED,UPDATE_COLUMN_NAMES");
const QString kPropertiesHeader = QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,PROPERTIE_NAME,PROPERTIE_VALUE");

// One CSV line from text fields (quoted where needed) and bare words.
class TCsvLine
{
public:
    // Returns the line itself so that a row reads as one chain in header order. An empty value
    // still has to be added, since leaving it out would shift the fields after it.
    TCsvLine &Text(const QString &sValue)
    {
        m_ssFields << TERDocument::QuoteCsvField(sValue);
        return *this;
    }
    // Numbers and fixed words, written as they are.
    TCsvLine &Bare(const QString &sValue)
    {
        // A comma, quote or line break passed in here would break the row; callers pass digits,
        // fixed words or an empty string.
        m_ssFields << sValue;
        return *this;
    }
    QString Join() const { return m_ssFields.join(u','); }

private:
    QStringList m_ssFields;
};

// The lines of one file and the table-by-table walk over the chosen names.
class TCsvFile
{
public:
    // Keeps references to the connection, the names and the step function, so all three must
    // outlive the object. The writers meet this by holding it as a local variable beside their own
    // parameters.
    TCsvFile(TKqExConnection &Connection, const TNamedList &ssNames, const QString &sHeader,
        const TTableSpecificationCsv::TStep &OnStep)
        : m_Connection(Connection)
        , m_ssNames(ssNames)
        , m_OnStep(OnStep)
    {
        m_ssLines << sHeader;
    }

    // Row is called with the full name, schema and table of every chosen
    // table, in list order.
    void ForEachTable(const std::function<void(qsizetype, const QString &, const QString &, const QString &)> &Row)
    {
        for (qsizetype i = 0; i < m_ssNames.Count(); ++i) {
            Step();
            const QString &sFullName = m_ssNames.Strings(i);
            QString sSchema;
            QString sTable;
            m_Connection.SepalateFullObjectName(sFullName, sSchema, sTable);
            Row(i, sFullName, sSchema, sTable);
        }
    }
    void Step()
    {
        if (m_OnStep)
            m_OnStep();
    }
    // A line starting with the catalog, schema and table.
    TCsvLine TableLine(const QString &sSchema, const QString &sTable) const
    {
        TCsvLine line;
        line.Text(m_Connection.DatabaseName()).Text(sSchema).Text(sTable);
        return line;
    }
    void Add(const TCsvLine &Line) { m_ssLines << Line.Join(); }
    // A value the encoding cannot hold would come out as "?" without a word:
    // the file is refused before it is written, naming that value.
    void Save(const QString &sFileName, const TEncoding *Encoding) const
    {
        const TEncoding *encoding = Encoding ? Encoding : GetDefaultEncoding();
        for (const QString &sLine : m_ssLines) {
            const qsizetype nAt = encoding->FirstUnencodable(sLine);
            if (nAt < 0)
                continue;
            // A character outside the basic plane takes two QChar units, so a high surrogate is
            // shown with the unit after it. The four texts go into one arg call, which fills the
            // marks in a single pass, so a value that itself contains "%1" stays as it is.
            throw EVelqError(QStringLiteral("%1 には %2 で書き込めない文字「%3」を含む値があります: %4\n"
                                            "UTF-8 などのエンコーディングを選んでください。")
                                 .arg(QFileInfo(sFileName).fileName(), GetEncodingName(encoding),
                                     sLine.mid(nAt, sLine.at(nAt).isHighSurrogate() ? 2 : 1), ValueAt(sLine, nAt)));
        }
        SaveStringsWithEncoding(sFileName, m_ssLines, Encoding);
    }
    // The CSV field of a line that holds position nAt, unquoted.
    static QString ValueAt(const QString &sLine, qsizetype nAt)
    {
        // Tracks the start of the current field. For a,"b,c",d and nAt 3, the comma at 1 moves
        // nStart to 2, the one at 4 is inside quotes and passed over, and the one at 7 ends the
        // field, so the five characters from 2 are cut out and unquoted to b,c.
        qsizetype nStart = 0;
        bool bQuoted = false;
        // Running to size() inclusive lets the end of the line close the last field, which has no
        // comma after it.
        for (qsizetype i = 0; i <= sLine.size(); ++i) {
            if (i < sLine.size() && sLine.at(i) == u'"') {
                // A doubled quote inside a field flips the flag twice and so leaves it as it was,
                // which is why no lookahead is needed.
                bQuoted = !bQuoted;
                continue;
            }
            if (i < sLine.size() && (sLine.at(i) != u',' || bQuoted))
                continue;
            if (nAt < i) {
                QString sValue = sLine.mid(nStart, i - nStart);
                // The length test keeps a lone quote from being taken as both the opening and the
                // closing one.
                if (sValue.size() >= 2 && sValue.startsWith(u'"') && sValue.endsWith(u'"'))
                    sValue = sValue.mid(1, sValue.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                return sValue;
            }
            nStart = i + 1;
        }
        return QString();
    }

private:
    TKqExConnection &m_Connection;
    const TNamedList &m_ssNames;
    const TTableSpecificationCsv::TStep &m_OnStep;
    QStringList m_ssLines;
};

// ACTION_ORIENTATION and ACTION_TIMING of a timing.
std::pair<QString, QString> TriggerAction(TTriggerTiming Timing)
{
    // There is no default label, so a compiler can warn when a new timing is not handled. Timings
    // without a row or statement level leave the first text empty, and an unknown one leaves both
    // empty.
    switch (Timing) {
    case ttBeforeStatement:
        return { QStringLiteral("STATEMENT"), QStringLiteral("BEFORE") };
    case ttBeforeRow:
        return { QStringLiteral("ROW"), QStringLiteral("BEFORE") };
    case ttAfterRow:
        return { QStringLiteral("ROW"), QStringLiteral("AFTER") };
    case ttAfterStatement:
        return { QStringLiteral("STATEMENT"), QStringLiteral("AFTER") };
    case ttInsteadOf:
        return { QString(), QStringLiteral("INSTEAD") };
    case ttCompound:
        return { QString(), QStringLiteral("COMPOUND") };
    case ttUnknown:
        break;
    }
    return {};
}

} // namespace

void TTableSpecificationCsv::OutputTableTableInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kTablesHeader, OnStep);
    // Both dictionaries are built once and then looked up by full name for each table. This
    // happens ahead of the first step, so a cancel is noticed only after both are there.
    const std::unique_ptr<TCommentDictionary> lnames = Connection.CreateTableLNameList(QString(), cmCommentMode);
    const std::unique_ptr<TCommentDictionary> comments = Connection.CreateTableCommentList(QString(), cmCommentMode);
    file.ForEachTable([&](qsizetype i, const QString &sFullName, const QString &sSchema, const QString &sTable) {
        QString sType;
        // The type comes from the object attached to the name. If there is none, or it is not a
        // TTableInfo, the cast gives null and TABLE_TYPE stays empty.
        if (const auto info = std::dynamic_pointer_cast<TTableInfo>(ssFullTableName.Objects(i)))
            sType = info->IsView() ? QStringLiteral("VIEW") : QStringLiteral("BASE TABLE");
        TCsvLine line = file.TableLine(sSchema, sTable);
        line.Text(lnames->Get(sFullName)).Bare(sType).Text(comments->Get(sFullName)).Text(QString());
        file.Add(line);
    });
    file.Save(sFileName, Encoding);
}

void TTableSpecificationCsv::OutputTableColumnInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding, const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kColumnsHeader, OnStep);
    file.ForEachTable([&](qsizetype, const QString &sFullName, const QString &sSchema, const QString &sTable) {
        std::unique_ptr<TColumnList> columns;
        try {
            columns = Connection.CreateTableColumnDetailList(sFullName);
        } catch (const EVelqError &e) {
            // An error that EndsTheRun accepts is passed on instead of being answered with another
            // query. If the plainer query below throws as well, that exception leaves the writer
            // before the save.
            if (EndsTheRun(e))
                throw;
            // Products without column details still give the probe's columns.
            columns = Connection.CreateTableColumnList(sFullName);
        }
        // Both sides are upper-cased, so key columns match without regard to case, and the place
        // in the list gives KEY_POSITION. With the key text "Id,Seq", column Seq is found at index
        // 1 and written as 2. An empty key text splits into one empty entry, which matches no
        // named column.
        const QStringList ssKeys = Connection.GetTablePrimaryKey(sFullName).toUpper().split(u',');
        const std::unique_ptr<TCommentDictionary> lnames = Connection.CreateTableColumnLName(sFullName, cmCommentMode);
        const std::unique_ptr<TCommentDictionary> comments
            = Connection.CreateTableColumnComment(sFullName, cmCommentMode, false);
        for (qsizetype c = 0; c < columns->Count(); ++c) {
            const QString &sColumn = columns->ColumnList().Strings(c);
            const std::shared_ptr<TColumnInfo> info = columns->GetColumnInfo(c);
            const qsizetype nKey = ssKeys.indexOf(sColumn.toUpper());
            TCsvLine line = file.TableLine(sSchema, sTable);
            line.Text(sColumn)
                .Text(lnames->Get(sColumn))
                .Bare(QString::number(c + 1))
                .Text(info->DefalutValue())
                .Bare(info->IsNotNull() ? QStringLiteral("NO") : QStringLiteral("YES"))
                .Text(info->DataType())
                .Bare(nKey < 0 ? QString() : QString::number(nKey + 1))
                .Text(comments->Get(sColumn));
            file.Add(line);
        }
    });
    file.Save(sFileName, Encoding);
}

void TTableSpecificationCsv::OutputTableIndexInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode, const TEncoding *Encoding, const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kIndexesHeader, OnStep);
    file.ForEachTable([&](qsizetype, const QString &sFullName, const QString &sSchema, const QString &sTable) {
        const std::unique_ptr<TIndexList> indexes = Connection.CreateIndexList(sFullName);
        for (qsizetype n = 0; n < indexes->Count(); ++n) {
            const std::shared_ptr<TIndexInfo> index = indexes->GetIndexInfo(n);
            QString sUnique = index->IsUnique() ? QStringLiteral("YES") : QStringLiteral("NO");
            // A unique constraint takes precedence over the plain flag, so the UNIQUE column has
            // three values: YES, NO and Constraint.
            if (index->IsUniqueConstraint())
                sUnique = QStringLiteral("Constraint");
            TCsvLine line = file.TableLine(sSchema, sTable);
            line.Text(indexes->IndexList().Strings(n))
                .Text(index->ColumnNameAndPropertyList())
                .Bare(index->IsPrimaryKey() ? QStringLiteral("YES") : QStringLiteral("NO"))
                .Bare(sUnique)
                .Text(index->Option());
            file.Add(line);
        }
    });
    file.Save(sFileName, Encoding);
}

void TTableSpecificationCsv::OutputTableConstraintsInfoCSV(TKqExConnection &Connection,
    const TNamedList &ssFullTableName, const QString &sFileName, TDBCommentMode, const TEncoding *Encoding,
    const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kConstraintsHeader, OnStep);
    file.ForEachTable([&](qsizetype, const QString &sFullName, const QString &sSchema, const QString &sTable) {
        const std::unique_ptr<TConstraintList> constraints = Connection.CreateConstraintList(sFullName);
        for (qsizetype n = 0; n < constraints->Count(); ++n) {
            const std::shared_ptr<TConstraintInfo> constraint = constraints->GetConstraintInfo(n);
            TCsvLine line = file.TableLine(sSchema, sTable);
            line.Text(constraint->ConstraintName)
                .Text(constraint->ConstraintType)
                .Text(constraint->ConstraintContents);
            file.Add(line);
        }
    });
    file.Save(sFileName, Encoding);
}

void TTableSpecificationCsv::OutputTableFkInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode, const TEncoding *Encoding, const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kFkHeader, OnStep);
    // The keys come from a single call, not one per table, so this writer makes one step.
    // CreateTableSpecificationCSV adds 1 for it to the maximum, and the two must change together.
    file.Step();
    const std::unique_ptr<TFKList> keys = Connection.CreateFkList(QString(), QString());
    for (qsizetype n = 0; n < keys->Count(); ++n) {
        const std::shared_ptr<TFKInfo> fk = keys->GetFkInfo(n);
        const QString sChild = Connection.SafedFullObjectName(fk->FkSchemaName, fk->FkTableName);
        const QString sParent = Connection.SafedFullObjectName(fk->PkSchemaName, fk->PkTableName);
        // One chosen end is enough: if only ORDERS is chosen, a key from ORDER_LINES to ORDERS is
        // kept. Since the loop runs over keys, one with both ends chosen is still written once.
        if (ssFullTableName.IndexOf(sChild) < 0 && ssFullTableName.IndexOf(sParent) < 0)
            continue;
        QString sChildSchema;
        QString sChildTable;
        // Splitting the full names gives schema and table in the same form as
        // TCsvFile::ForEachTable does for the other writers.
        Connection.SepalateFullObjectName(sChild, sChildSchema, sChildTable);
        QString sParentSchema;
        QString sParentTable;
        Connection.SepalateFullObjectName(sParent, sParentSchema, sParentTable);
        TCsvLine line;
        line.Text(Connection.DatabaseName())
            .Text(QString())
            .Text(keys->FkList().Strings(n))
            .Text(sChildSchema)
            .Text(sChildTable)
            .Text(fk->FkColumns)
            .Text(QString())
            .Text(sParentSchema)
            .Text(sParentTable)
            .Text(fk->PkColumns)
            .Text(fk->UpdateRule)
            .Text(fk->DeleteRule);
        file.Add(line);
    }
    file.Save(sFileName, Encoding);
}

void TTableSpecificationCsv::OutputTableTriggerInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode, const TEncoding *Encoding, const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kTriggersHeader, OnStep);
    file.ForEachTable([&](qsizetype, const QString &sFullName, const QString &, const QString &) {
        const std::unique_ptr<TTriggerList> triggers = Connection.CreateTriggerList(sFullName);
        for (qsizetype n = 0; n < triggers->Count(); ++n) {
            const std::shared_ptr<TTriggerInfo> trigger = triggers->GetTriggerInfo(n);
            const auto [sOrientation, sTiming] = TriggerAction(trigger->Timing);
            TCsvLine line;
            line.Text(Connection.DatabaseName())
                .Text(trigger->SchemaName)
                .Text(trigger->TriggerName)
                .Text(TriggerEventText(*trigger))
                .Text(Connection.DatabaseName())
                .Text(trigger->TargetSchemaName)
                .Text(trigger->TargetTableName)
                .Bare(QString())
                .Text(trigger->WhenExpression)
                .Bare(sOrientation)
                .Bare(sTiming);
            // Fills the five columns from ACTION_REFERENCE_OLD_TABLE to CREATED, for which no
            // value is read, so that the column names land in the seventeenth and last field.
            for (int i = 0; i < 5; ++i)
                line.Bare(QString());
            line.Text(trigger->ColumnNames);
            file.Add(line);
        }
    });
    file.Save(sFileName, Encoding);
}

void TTableSpecificationCsv::OutputTableRDBMSInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode, const TEncoding *Encoding, const TStep &OnStep)
{
    TCsvFile file(Connection, ssFullTableName, kPropertiesHeader, OnStep);
    file.ForEachTable([&](qsizetype, const QString &sFullName, const QString &sSchema, const QString &sTable) {
        // A table gives one row per property, so new properties need no change to the header, and
        // a table without any adds no row.
        for (const QString &sProperty : Connection.CreateExtendProperty(sFullName, QStringLiteral("TABLE"))) {
            const auto [sName, sValue] = SplitProperty(sProperty);
            TCsvLine line = file.TableLine(sSchema, sTable);
            line.Text(sName).Text(sValue);
            file.Add(line);
        }
    });
    file.Save(sFileName, Encoding);
}

QStringList TTableSpecificationCsv::FileNames()
{
    // The position of a name is its link to a writer: CreateTableSpecificationCSV uses one index
    // for this list and for its writers array, so both must keep the same order and length.
    return { QStringLiteral("velq_TABLES.csv"), QStringLiteral("velq_COLUMNS.csv"), QStringLiteral("velq_INDEXES.csv"),
        QStringLiteral("velq_CONSTRAINTS.csv"), QStringLiteral("velq_FOREIGN_KEYS.csv"),
        QStringLiteral("velq_TRIGGERS.csv"), QStringLiteral("velq_EXTEND_PROPERTIES.csv") };
}

void TTableSpecificationCsv::CreateTableSpecificationCSV(TKqExConnection &Connection, const TNamedList &ssTableNames,
    const QString &sFolder, const TEncoding *Encoding, TDBCommentMode cmCommentMode,
    const TTableSpecificationCsvFiles &Files, const TDocumentOutputProgressEvent &OnProgress,
    const std::atomic<bool> *pCancel)
{
    using TWriter = void (*)(TKqExConnection &, const TNamedList &, const QString &, TDBCommentMode,
        const TEncoding *, const TStep &);
    // Writers that are turned off stay in the array and are skipped later, so the indexes keep
    // matching FileNames(). With only bFK set, index 4 is used and gives velq_FOREIGN_KEYS.csv.
    const std::pair<bool, TWriter> writers[] = {
        { Files.bTable, &OutputTableTableInfoCSV },
        { Files.bColumn, &OutputTableColumnInfoCSV },
        { Files.bIndex, &OutputTableIndexInfoCSV },
        { Files.bConstraints, &OutputTableConstraintsInfoCSV },
        { Files.bFK, &OutputTableFkInfoCSV },
        { Files.bTrigger, &OutputTableTriggerInfoCSV },
        { Files.bRDBMSInfo, &OutputTableRDBMSInfoCSV },
    };
    const int nTables = int(ssTableNames.Count());
    int nMax = 0;
    // Counts the steps as the writers will make them. For 3 tables with bTable and bFK set, the
    // maximum is 3 + 1 = 4.
    for (std::size_t i = 0; i < std::size(writers); ++i)
        if (writers[i].first)
            nMax += (writers[i].second == &OutputTableFkInfoCSV) ? 1 : nTables;
    int nPosition = 0;
    if (OnProgress)
        OnProgress(nPosition, nMax);
    // Progress is reported once the step before has ended, so the last
    // step of a file counts when the next one starts, and the end at the end.
    bool bStepOpen = false;
    // The flag makes a second call in a row do nothing. The last table of a file is closed after
    // its writer returns, and the first step of the next file then finds no step open, so nothing
    // is counted twice.
    const auto closeStep = [&] {
        if (!bStepOpen)
            return;
        bStepOpen = false;
        ++nPosition;
        if (OnProgress)
            OnProgress(nPosition, nMax);
    };
    const TStep step = [&] {
        closeStep();
        // The flag is read only when a step starts, so a cancel set during the last table of a
        // file still lets that file be saved. Files completed by earlier writers stay in the
        // folder after an abort.
        if (pCancel && pCancel->load())
            throw EVelqAbort();
        bStepOpen = true;
    };
    const QDir folder(sFolder);
    const QStringList ssFileNames = FileNames();
    for (std::size_t i = 0; i < std::size(writers); ++i) {
        if (!writers[i].first)
            continue;
        writers[i].second(Connection, ssTableNames, folder.filePath(ssFileNames[int(i)]), cmCommentMode, Encoding, step);
        // Called after the writer returns, so the last table of a file counts only once the file
        // has been saved.
        closeStep();
    }
}
