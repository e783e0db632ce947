/*
 * Builds the system prompt for a question about a database: fixed instructions, the definitions of
 * the shared tables between code fences, then any additional text. BuildSystemText drives the work
 * and hands the tables to TSystemTextBuilder, which reads the catalog schema by schema and
 * describes a table as full DDL or as compact lines. Without ranking the descriptions go straight
 * into the prompt; with ranking they are collected, embedded, compared with the question's vector
 * and cut to the front of the sorted list. The caller's abort flag is looked at throughout, and a
 * cancel leaves as an EVelqError after the embedding cache has been saved.
 */
#include "ai/AiSystemText.h"

#include "ai/EmbeddingManager.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"
#include "sql/SqlScanner.h"

#include <functional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Shortest time between two progress reports, apart from the report for the last name.
constexpr quint64 kProgressIntervalMs = 50;
// Ranking needs more names than this. RagWriteCount keeps at least ten entries when there are that
// many, so ranking ten or fewer would leave nothing out.
constexpr qsizetype kRagThreshold = 10;

// The last line gets a line break too, an empty string becomes a blank line, and an empty list
// gives empty text.
QString JoinLines(const QStringList &Lines)
{
    QString sText;
    for (const QString &sLine : Lines)
        sText += sLine + kCrLf;
    return sText;
}

// Line breaks of a comment written on one line.
QString OneLineComment(QString sComment)
{
    // The pair goes first so that it becomes one mark; replacing the single characters first would
    // turn one CR LF into two.
    sComment.replace(QStringLiteral("\r\n"), QStringLiteral("¶"));
    sComment.replace(QLatin1Char('\n'), QStringLiteral("¶"));
    sComment.replace(QLatin1Char('\r'), QStringLiteral("¶"));
    return sComment;
}

// A comment that merely repeats the column name costs prompt text and tells nothing: "ID" on a
// column id is dropped.
bool CommentWorthWriting(const QString &sComment, const QString &sColumnName)
{
    return !sComment.isEmpty() && sComment.compare(sColumnName, Qt::CaseInsensitive) != 0;
}

// Every index but the primary key's, with whether it is unique (a unique
// index or a unique constraint).
void ForEachSecondaryIndex(const TIndexList &Indexes, const std::function<void(const TIndexInfo &, bool)> &Action)
{
    for (qsizetype i = 0; i < Indexes.GetCount(); ++i) {
        const std::shared_ptr<TIndexInfo> index = Indexes.GetIndexInfo(i);
        if (!index->IsPrimaryKey())
            Action(*index, index->IsUnique() || index->IsUniqueConstraint());
    }
}

[[noreturn]] void RaiseCancelled()
{
    throw EVelqError(AiQuestionCancelledText());
}

// The walk over the shared names and what it collected.
class TSystemTextBuilder
{
public:
    // Connection, TableNames, bAbortFlag and OnProgress are kept as references, so they have to
    // outlive the builder.
    TSystemTextBuilder(TKqExConnection &Connection, const QStringList &TableNames, bool bSavingTokens, bool bRag,
        bool bWithIndex, bool bWithFk, bool bDescriptiveComments, bool &bAbortFlag,
        const TAiSystemTextProgressEvent &OnProgress)
        : m_Connection(Connection)
        , m_TableNames(TableNames)
        , m_bSavingTokens(bSavingTokens)
        , m_bRag(bRag)
        , m_bWithIndex(bWithIndex)
        , m_bWithFk(bWithFk)
        , m_bDescriptiveComments(bDescriptiveComments)
        , m_bAbortFlag(bAbortFlag)
        , m_OnProgress(OnProgress)
        , m_bOracle(dynamic_cast<TDBVendorOp_Oracle *>(Connection.VendorOp()) != nullptr)
    {
    }

    // With ranking on, pManager holds the cache and Question the vector of
    // sRagText.
    void WriteTables(
        QStringList &Lines, TEmbeddingManager *pManager, const QString &sRagText, const TAiEmbeddingVector &Question);

private:
    void FetchSchemaLists(const QString &sSchema);
    void WriteTable(QStringList &Lines, const QString &sName, const QString &sCatalogName, const TAiTableRef &Table);
    void ReportProgress(qsizetype nIdx);
    void WriteRanked(
        QStringList &Lines, TEmbeddingManager &Manager, const QString &sRagText, const TAiEmbeddingVector &Question);

    TKqExConnection &m_Connection;
    const QStringList &m_TableNames;
    const bool m_bSavingTokens;
    const bool m_bRag;
    const bool m_bWithIndex;
    const bool m_bWithFk;
    const bool m_bDescriptiveComments;
    // Refers to the caller's own variable. The progress handler receives it by reference as well,
    // so setting it there stops the walk.
    bool &m_bAbortFlag;
    const TAiSystemTextProgressEvent &m_OnProgress;
    // Set once from the type of the connection's vendor object; it makes CompactDataType read long
    // and long raw as strings.
    const bool m_bOracle;

    qint32 m_nProgressMax = 0;
    quint64 m_nLastProgress = 0;
    bool m_bFirstBlock = true;
    std::unique_ptr<TTableList> m_Tables;
    // Filled from m_Tables under normalized names and rebuilt together with it whenever the schema
    // changes.
    QHash<QString, std::shared_ptr<TTableInfo>> m_TableDictionary;
    std::unique_ptr<TCommentDictionary> m_Comments;
    // Used with ranking only: a text for the prompt, a text for the ranking where the two differ,
    // and a tag for the log.
    TEmbeddingDataList m_Entries;
};

// Walks the names in the order given and refetches the schema lists whenever the schema differs
// from the one before. A.x, A.y, B.z needs two fetches; A.x, B.z, A.y needs three.
void TSystemTextBuilder::WriteTables(
    QStringList &Lines, TEmbeddingManager *pManager, const QString &sRagText, const TAiEmbeddingVector &Question)
{
    const qsizetype nNames = m_TableNames.size();
    // With ranking a name counts twice, once for reading and once for embedding. For 12 names the
    // maximum is 24, and the walk itself reports up to 12.
    m_nProgressMax = qint32(m_bRag ? nNames * 2 : nNames);
    m_nLastProgress = GetTickCount64();
    QString sPreviousSchema;
    for (qsizetype i = 0; i < nNames; ++i) {
        // Looked at before the catalog is read for a name, so a cancel does not wait for another
        // table.
        if (m_bAbortFlag)
            RaiseCancelled();
        const QString &sName = m_TableNames.at(i);
        QString sSchema;
        QString sTable;
        m_Connection.SepalateFullObjectName(sName, sSchema, sTable);
        // The test for the first name is needed because an empty schema equals the initial
        // sPreviousSchema; the lists would stay unset and WriteTable would use a null m_Comments.
        if (i == 0 || sSchema != sPreviousSchema)
            FetchSchemaLists(sSchema);
        // Set before the partition check can skip the rest, so the next name of the same schema
        // does not fetch the lists again.
        sPreviousSchema = sSchema;

        // A name the dictionary does not know keeps these parsed parts and its shared spelling.
        TAiTableRef table { sSchema, sTable };
        // The catalog's own spelling reads the table's details, however the
        // shared name was quoted or cased.
        QString sCatalogName = sName;
        if (const std::shared_ptr<TTableInfo> entry = m_TableDictionary.value(NormalizeTableKey(sName))) {
            // A table with a partition parent is left out, so m_Entries can end up shorter than
            // the list of names.
            if (!entry->PartitionParentName().isEmpty())
                continue;
            table = TAiTableRef { entry->SchemaName, entry->TableName, entry->IsView(), entry->ObjectType() };
            sCatalogName = m_Connection.SafedFullObjectName(entry->SchemaName, entry->TableName);
        }
        WriteTable(Lines, sName, sCatalogName, table);
        ReportProgress(i);
    }
    // Ranking has to wait until the walk is over, since it compares the entries with one another.
    if (m_bRag)
        WriteRanked(Lines, *pManager, sRagText, Question);
}

void TSystemTextBuilder::FetchSchemaLists(const QString &sSchema)
{
    // The old table list and comments are released before the next ones are read, and the
    // dictionary is built only once its new table list exists.
    m_Tables.reset();
    m_Comments.reset();
    m_Tables = m_Connection.CreateTableList(sSchema, true, true);
    m_TableDictionary = CreateTableInfoDictionary(*m_Tables);
    m_Comments = m_Connection.CreateTableLNameList(sSchema, cmLNameAndComment);
}

// Reads the comment, columns, indexes and keys of one table and describes it in full or, when
// saving tokens, in compact form. The result goes to Lines, or to m_Entries when ranking is on.
void TSystemTextBuilder::WriteTable(
    QStringList &Lines, const QString &sName, const QString &sCatalogName, const TAiTableRef &Table)
{
    // Looked up under the shared name first and, if that finds nothing, under the catalog's
    // spelling.
    QString sComment = m_Comments->Get(sName);
    if (sComment.isEmpty())
        sComment = m_Comments->Get(sCatalogName);
    const std::unique_ptr<TColumnList> columns = m_Connection.CreateTableColumnDetailList(sCatalogName);
    // WriteRanked logs this name and comment beside the score.
    const QString sTag = sName + QLatin1Char('\t') + sComment;
    std::unique_ptr<TIndexList> indexes;
    std::unique_ptr<TFKList> fks;

    if (!m_bSavingTokens) {
        // For a view both lists stay null, and the text builders leave out a part whose list is
        // null.
        if (!Table.bView) {
            if (m_bWithIndex)
                indexes = m_Connection.CreateIndexList(sCatalogName);
            if (m_bWithFk)
                fks = m_Connection.CreateFkList(QString(), sCatalogName);
        }
        const QString sText = BuildTableDdlText(m_Connection, Table, *columns, sComment, indexes.get(), fks.get());
        if (m_bRag)
            m_Entries.Add(sText, QString(), sTag);
        else
            Lines << sText;
        return;
    }

    if (!Table.bView) {
        // Ranking reads the lists even when the prompt is not to show them, since the DDL text it
        // compares includes them. The compact lines below still get null for a part that is
        // switched off.
        if (m_bWithIndex || m_bRag)
            indexes = m_Connection.CreateIndexList(sCatalogName);
        if (m_bWithFk || m_bRag)
            fks = m_Connection.CreateFkList(QString(), sCatalogName);
    }
    // A table of the current schema is shown without its schema, in line with the prompt's note
    // that it can be omitted. With sales as current schema, sales.orders appears as orders.
    const QString sShownName = Table.sSchemaName == m_Connection.GetCurrentSchema() ? Table.sTableName : sName;
    const QStringList block = BuildCompactTableLines(Table, sShownName, *columns, sComment,
        m_bWithIndex ? indexes.get() : nullptr, m_bWithFk ? fks.get() : nullptr, m_bDescriptiveComments, m_bOracle);
    if (m_bRag) {
        // The ranking always sees indexes and keys, whatever the prompt shows.
        m_Entries.Add(block.join(kCrLf).trimmed(),
            BuildTableDdlText(m_Connection, Table, *columns, sComment, indexes.get(), fks.get()), sTag);
        return;
    }
    // Puts a blank line between compact blocks but not before the first; with ranking, WriteRanked
    // does the same for the entries it keeps.
    if (!m_bFirstBlock)
        Lines << QString();
    m_bFirstBlock = false;
    Lines << block;
}

// Calls the handler at most once per interval, plus once for the last name, then raises if the
// flag is set. Without a handler the interval only spaces out the look at the flag.
void TSystemTextBuilder::ReportProgress(qsizetype nIdx)
{
    const quint64 nNow = GetTickCount64();
    const bool bDue = nNow - m_nLastProgress >= kProgressIntervalMs;
    if (m_OnProgress) {
        // The last index is reported even when the interval has not passed, so a short walk still
        // shows its final count.
        if (!bDue && nIdx != m_TableNames.size() - 1)
            return;
        m_nLastProgress = nNow;
        m_OnProgress(m_bAbortFlag, TAiSystemTextProgress { qint32(nIdx + 1), m_nProgressMax });
    } else {
        if (!bDue)
            return;
        m_nLastProgress = nNow;
    }
    // Comes after the handler, which may just have set the flag.
    if (m_bAbortFlag)
        RaiseCancelled();
}

// Computes the embeddings of the collected entries, scores them against the question, sorts them
// and writes as many as RagWriteCount allows.
void TSystemTextBuilder::WriteRanked(
    QStringList &Lines, TEmbeddingManager &Manager, const QString &sRagText, const TAiEmbeddingVector &Question)
{
    // The offset carries the count on from the table walk: with 12 names and 12 entries, 3
    // embeddings done are reported as 15 of 24.
    const TEmbeddingProgressController controller(m_OnProgress, qint32(m_TableNames.size()));
    const quint64 nStart = GetTickCount64();
    try {
        Manager.CalcEmbeddings(m_Entries, [&](TAiService &Sender, qint32 nProcessed, qint32 nTotal, bool &bAbort) {
            // Passes a cancel from the shared flag on to the manager; the handler called next can
            // ask for one through bAbort as well.
            if (m_bAbortFlag)
                bAbort = true;
            controller.EmbeddingProgressEvent(Sender, nProcessed, nTotal, bAbort);
        });
    } catch (const EVelqAbort &) {
        // A cancel during embedding ends in the same error as one during the table walk.
        RaiseCancelled();
    }
    // The flag may have been set after the last callback, when CalcEmbeddings no longer saw it.
    if (m_bAbortFlag)
        RaiseCancelled();
    GlobalLogger().WriteDebug(QStringLiteral("Embedding 計算の時間: %1 ms").arg(GetTickCount64() - nStart));

    for (qsizetype i = 0; i < m_Entries.Count(); ++i) {
        TEmbeddingData &entry = m_Entries.Item(i);
        entry.CosineSimilarity = TEmbeddingManager::CosineSimilarity(entry.Embedding, Question);
    }
    GlobalLogger().WriteDebug(QStringLiteral("プロンプト : ") + sRagText);
    // The scores have to be filled in before this call, because the loop below takes its entries
    // from the front.
    m_Entries.SortEmbedding();
    const qsizetype nWrite = RagWriteCount(m_Entries.Count());
    for (qsizetype j = 0; j < nWrite; ++j) {
        const TEmbeddingData &entry = m_Entries.Item(j);
        GlobalLogger().WriteDebug(
            QStringLiteral("  ") + entry.Tag + QStringLiteral(" : ") + QString::number(entry.CosineSimilarity, 'f', 6));
        // Only compact blocks need a separator; a full definition brings a blank line at its end.
        if (m_bSavingTokens && j > 0)
            Lines << QString();
        Lines << entry.Data;
    }
}

} // namespace

QString AiQuestionCancelledText()
{
    return QStringLiteral("質問は取り消されました");
}

void TEmbeddingProgressController::EmbeddingProgressEvent(
    TAiService &, qint32 nProcessed, qint32 nTotal, bool &bAbort) const
{
    // Shifts both numbers by the offset and lets the handler set the caller's bAbort; without a
    // handler nothing is reported.
    if (SystemTextProgressEvent)
        SystemTextProgressEvent(bAbort, TAiSystemTextProgress { nProcessed + nOffset, nTotal + nOffset });
}

// Applied both when the dictionary is filled and when a name is looked up, so that case and double
// quotes do not matter: "Sales"."Orders" and sales.orders both give SALES.ORDERS.
QString NormalizeTableKey(const QString &sFullName)
{
    QString sKey = sFullName.toUpper();
    sKey.remove(QLatin1Char('"'));
    sKey.remove(QLatin1Char('['));
    sKey.remove(QLatin1Char('`'));
    return sKey;
}

QHash<QString, std::shared_ptr<TTableInfo>> CreateTableInfoDictionary(const TTableList &TableList)
{
    QHash<QString, std::shared_ptr<TTableInfo>> dictionary;
    for (qsizetype i = 0; i < TableList.Count(); ++i) {
        const QString sKey = NormalizeTableKey(TableList.TableList().Strings(i));
        // The first of several names with the same key stays; a plain insert would replace it with
        // the last.
        if (!dictionary.contains(sKey))
            dictionary.insert(sKey, TableList.GetTableInfo(i));
    }
    return dictionary;
}

// Returns the 1-based position of the AS that opens the view's body, or 0 if there is none. In
// "CREATE VIEW v AS SELECT 1" that is 15.
qint32 FindViewAsPos(const QString &sSource, bool bBackSlashEscape)
{
    const TSqlQuoteRules rules(bBackSlashEscape);
    const int nEnd = int(sSource.size());
    int nPos = SkipBlanksAndComments(sSource, 1);
    while (nPos <= nEnd) {
        const QString sToken = GetSqlToken(sSource, nPos, false, rules);
        if (sToken == QLatin1String("(") || sToken == QLatin1String("{") || sToken == QLatin1String("[")) {
            // A bracket group is passed over whole, so an AS inside a column list is not taken for
            // the one sought.
            nPos = SkipBracketGroup(sSource, nPos, false, true, rules, false);
        } else {
            const QString sUpper = AsciiUpperCase(sToken);
            if (sUpper == QLatin1String("AS"))
                return nPos;
            // Once the query has begun, an AS belongs to an alias or a subquery: "SELECT a AS b"
            // gives 0.
            if (sUpper == QLatin1String("SELECT") || sUpper == QLatin1String("WITH"))
                return 0;
            nPos += int(sToken.size());
        }
        nPos = SkipBlanksAndComments(sSource, nPos);
    }
    return 0;
}

// Shortens a type name for the compact form: varchar(20) becomes string, bigint becomes int and
// numeric(10,2) becomes numeric. A name in none of the lists stays, in lower case.
QString CompactDataType(const QString &sDataType, bool bOracle)
{
    QString sType = sDataType.toLower();
    // Has to precede the cut at the bracket, which would leave "bit". A sized bit type gives empty
    // text, while plain bit keeps its name.
    if (sType.startsWith(QLatin1String("bit(")) || sType.startsWith(QLatin1String("bit varying(")))
        sType.clear();
    // The lists below hold bare names, so the length has to go first. What follows the bracket
    // goes with it: timestamp(6) with time zone becomes timestamp.
    const qsizetype nParen = sType.indexOf(QLatin1Char('('));
    if (nParen >= 0)
        sType.truncate(nParen);
    sType = sType.trimmed();

    static const QStringList strings { QStringLiteral("character varying"), QStringLiteral("varchar"),
        QStringLiteral("varchar2"), QStringLiteral("char") };
    static const QStringList oracleStrings { QStringLiteral("long"), QStringLiteral("long raw") };
    static const QStringList ints { QStringLiteral("integer"), QStringLiteral("tinyint"), QStringLiteral("smallint"),
        QStringLiteral("mediumint"), QStringLiteral("largeint"), QStringLiteral("bigint"), QStringLiteral("serial"),
        QStringLiteral("smallserial"), QStringLiteral("bigserial") };
    if (strings.contains(sType) || (bOracle && oracleStrings.contains(sType)))
        sType = QStringLiteral("string");
    else if (ints.contains(sType))
        sType = QStringLiteral("int");
    else if (sType.startsWith(QLatin1String("double precision")))
        sType = QStringLiteral("double");
    else if (sType.startsWith(QLatin1String("jsonb")))
        sType = QStringLiteral("json");

    // Handles types without a bracket, such as timestamp without time zone; the blank left behind
    // is trimmed at the end.
    for (const QLatin1String zone : { QLatin1String("without time zone"), QLatin1String("with time zone") }) {
        const qsizetype nAt = sType.indexOf(zone, 0, Qt::CaseInsensitive);
        if (nAt >= 0)
            sType.remove(nAt, zone.size());
    }
    return sType.trimmed();
}

// Takes a long comment, or one that seems to list values, as descriptive: "0:off 1:on" is,
// "Customer name" is not.
bool IsDescriptiveComment(const QString &sComment)
{
    return sComment.size() >= 20 || sComment.contains(QLatin1Char(':')) || sComment.contains(QLatin1Char(','));
}

// Keeps up to ten entries, then up to half of them, and at most 30: 8 gives 8, 15 gives 10, 25
// gives 12 and 100 gives 30.
qsizetype RagWriteCount(qsizetype nEntries)
{
    qsizetype n = 0;
    while (n < nEntries && (n < 10 || (n < 30 && n < nEntries / 2)))
        ++n;
    return n;
}

// Writes a table as CREATE TABLE with its indexes and foreign keys, or a view as its source. Null
// index or key lists leave those statements out.
QString BuildTableDdlText(TKqExConnection &Connection, const TAiTableRef &Table, const TColumnList &Columns,
    const QString &sComment, const TIndexList *Indexes, const TFKList *FKs)
{
    const QString sQuotedName = Connection.SafedFullObjectName(Table.sSchemaName, Table.sTableName);
    QStringList lines;
    if (!sComment.isEmpty())
        lines << QStringLiteral("-- ") + sComment;

    if (Table.bView) {
        QString sSource = Connection.GetSource(sQuotedName, Table.sObjectType, QStringLiteral("0")).trimmed();
        // A view without source is left with its comment line, or with empty text if it has no
        // comment.
        if (sSource.isEmpty())
            return JoinLines(lines);
        // Tells the scanner whether a backslash escapes inside quotes, so that it finds the right
        // end of a string.
        const bool bMySql = dynamic_cast<TDBVendorOp_MySQL *>(Connection.VendorOp()) != nullptr;
        const qint32 nAs = FindViewAsPos(sSource, bMySql);
        // The head is rewritten, to name the columns with their comments, only if the AS was found
        // and columns are known; otherwise the source stays as it is.
        if (nAs > 0 && Columns.Count() > 0) {
            QStringList ssColumns;
            for (qsizetype i = 0; i < Columns.Count(); ++i) {
                const std::shared_ptr<TColumnInfo> column = Columns.GetColumnInfo(i);
                QString sColumn = column->Name();
                if (CommentWorthWriting(column->DBComment(), column->Name()))
                    sColumn += QStringLiteral(" /* ") + OneLineComment(column->DBComment()) + QStringLiteral(" */");
                ssColumns << sColumn;
            }
            // nAs counts from 1 and mid from 0, so nAs - 1 keeps the AS itself. With position 15
            // and one column a, the text after the name reads "(a) AS SELECT 1".
            sSource = QStringLiteral("CREATE VIEW ") + sQuotedName + QLatin1Char('(') + ssColumns.join(QLatin1Char(','))
                + QStringLiteral(") ") + sSource.mid(nAs - 1);
        }
        // The source was trimmed above, so a semicolon already there is found at the very end.
        if (!sSource.endsWith(QLatin1Char(';')))
            sSource += QLatin1Char(';');
        lines << sSource << QString();
        return JoinLines(lines);
    }

    lines << QStringLiteral("CREATE TABLE ") + (Table.sSchemaName.isEmpty() ? Table.sTableName : sQuotedName)
            + QStringLiteral(" (");
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        const std::shared_ptr<TColumnInfo> column = Columns.GetColumnInfo(i);
        QString sType = column->DataType();
        // Only the front is replaced, so the length stays: character varying(20) becomes
        // varchar(20).
        if (sType.startsWith(QLatin1String("character varying")))
            sType.replace(0, int(qstrlen("character varying")), QStringLiteral("varchar"));
        // The comma leads the line because a column comment after "--" runs to the line end and
        // would swallow a comma placed there.
        QString sLine
            = (i == 0 ? QStringLiteral("  ") : QStringLiteral("  , ")) + column->Name() + QLatin1Char(' ') + sType;
        if (column->IsNotNull())
            sLine += QStringLiteral(" NOT NULL");
        const QString &sColumnComment = column->DBComment();
        if (CommentWorthWriting(sColumnComment, column->Name())) {
            // A comment with line breaks needs the block form, as "--" covers its first line only.
            const bool bMultiLine
                = sColumnComment.contains(QLatin1Char('\r')) || sColumnComment.contains(QLatin1Char('\n'));
            sLine += bMultiLine ? QStringLiteral("\t/* ") + sColumnComment + QStringLiteral(" */")
                                : QStringLiteral("\t-- ") + sColumnComment;
        }
        lines << sLine;
    }
    if (!Columns.PrimaryKeys().isEmpty())
        lines << QStringLiteral("  , PRIMARY KEY (") + Columns.PrimaryKeys() + QLatin1Char(')');
    lines << QStringLiteral(");") << QString();

    // The primary key's index is passed over here, since the PRIMARY KEY clause already states it.
    if (Indexes) {
        ForEachSecondaryIndex(*Indexes, [&](const TIndexInfo &Index, bool bUnique) {
            lines << (bUnique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX "))
                    + Index.IndexName() + QStringLiteral(" ON ") + sQuotedName + QLatin1Char('(')
                    + Index.ColumnNameList() + QStringLiteral(");");
        });
        if (Indexes->GetCount() > 0)
            lines << QString();
    }
    if (FKs) {
        for (qsizetype i = 0; i < FKs->Count(); ++i) {
            const std::shared_ptr<TFKInfo> fk = FKs->GetFkInfo(i);
            // One test decides both prefixes: without a schema on the referring side, neither
            // table is given one.
            const bool bSchema = !fk->FkSchemaName.isEmpty();
            lines << QStringLiteral("ALTER TABLE ") + (bSchema ? fk->FkSchemaName + QLatin1Char('.') : QString())
                    + fk->FkTableName + QStringLiteral(" ADD FOREIGN KEY (") + fk->FkColumns
                    + QStringLiteral(") REFERENCES ") + (bSchema ? fk->PkSchemaName + QLatin1Char('.') : QString())
                    + fk->PkTableName + QLatin1Char('(') + fk->PkColumns + QStringLiteral(");");
        }
        if (FKs->Count() > 0)
            lines << QString();
    }
    return JoinLines(lines);
}

// Writes one line for the table and one more for each index and key. An integer key column id and
// an optional varchar column note on orders give "orders(id int:PK REQUIRED, note string)".
QStringList BuildCompactTableLines(const TAiTableRef &Table, const QString &sName, const TColumnList &Columns,
    const QString &sComment, const TIndexList *Indexes, const TFKList *FKs, bool bDescriptiveComments, bool bOracle)
{
    QStringList lines;
    if (!sComment.isEmpty())
        lines << QStringLiteral("-- ") + sComment;
    // The commas at both ends make a name match as a whole: in ",order_id,line_no," a column id is
    // not found, while line_no is.
    const QString sPrimaryKeys = QLatin1Char(',') + Columns.PrimaryKeys() + QLatin1Char(',');
    QStringList items;
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        const std::shared_ptr<TColumnInfo> column = Columns.GetColumnInfo(i);
        QString sItem = column->Name() + QLatin1Char(' ') + CompactDataType(column->DataType(), bOracle);
        if (sPrimaryKeys.contains(QLatin1Char(',') + column->Name() + QLatin1Char(',')))
            sItem += QStringLiteral(":PK");
        if (column->IsNotNull())
            sItem += QStringLiteral(" REQUIRED");
        // Brought onto one line first, since the whole table shares a line. A comment is written
        // if its kind matches the flag: "0:off 1:on" appears with bDescriptiveComments set,
        // "Customer name" with it clear.
        const QString sColumnComment = OneLineComment(column->DBComment());
        if (CommentWorthWriting(sColumnComment, column->Name())
            && IsDescriptiveComment(sColumnComment) == bDescriptiveComments)
            sItem += QStringLiteral(" /*") + sColumnComment + QStringLiteral("*/");
        items << sItem;
    }
    lines << (Table.bView ? QStringLiteral("VIEW ") : QString()) + sName + QLatin1Char('(')
            + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (Indexes) {
        ForEachSecondaryIndex(*Indexes, [&](const TIndexInfo &Index, bool bUnique) {
            lines << (bUnique ? QStringLiteral("UNIQUE INDEX(") : QStringLiteral("INDEX(")) + Index.ColumnNameList()
                    + QLatin1Char(')');
        });
    }
    // A key reads like "FK(customer_id)->sales.customers(id)", with the schema left out if it is
    // empty.
    if (FKs) {
        for (qsizetype i = 0; i < FKs->Count(); ++i) {
            const std::shared_ptr<TFKInfo> fk = FKs->GetFkInfo(i);
            lines << QStringLiteral("FK(") + fk->FkColumns + QStringLiteral(")->")
                    + (fk->PkSchemaName.isEmpty() ? QString() : fk->PkSchemaName + QLatin1Char('.')) + fk->PkTableName
                    + QLatin1Char('(') + fk->PkColumns + QLatin1Char(')');
        }
    }
    return lines;
}

// Puts the prompt together in a fixed order and returns it with CR LF line ends. A null or empty
// TableNames leaves out the table section.
QString BuildSystemText(TKqExConnection &Connection, const QStringList *TableNames, bool bSavingTokens,
    const QString &sRagText, bool bWithIndex, bool bWithFk, bool bDescriptiveComments, bool bAnswerOnly,
    bool bAnswerWithDescription, const QString &sAdditionalText, bool &bAbortFlag,
    const TAiSystemTextProgressEvent &OnProgress)
{
    GlobalLogger().WriteDebug(QStringLiteral("AI システムプロンプト生成開始"));
    const quint64 nStart = GetTickCount64();
    const bool bTables = TableNames && !TableNames->isEmpty();
    // Ranking needs tables, a text to compare with and at least 11 names; otherwise the tables are
    // written in the order given.
    const bool bRag = bTables && !sRagText.isEmpty() && TableNames->size() > kRagThreshold;

    // The embedding setting and the cache file are checked before the
    // catalog is read.
    TEmbeddingManager *pManager = nullptr;
    QString sCacheFolder;
    if (bRag) {
        if (!GlobalOption().AiDefaultEmbedding())
            throw EVelqError(
                QStringLiteral("オプションダイアログの AI 設定で デフォルトEmbedding モデル設定されていません。"));
        sCacheFolder = ShellServices().MainWindow().AppInternalDir(QStringLiteral("AiEmbedding"));
        pManager = &TEmbeddingManager::GetInstance();
        pManager->LoadCache(sCacheFolder);
    }
    // A failed save is logged and not passed on: it must neither cost the caller a finished prompt
    // nor replace the error being handled in the catch block.
    const auto saveCache = [&]() {
        if (!pManager)
            return;
        try {
            pManager->SaveCache(sCacheFolder);
        } catch (const EVelqError &e) {
            GlobalLogger().Write(QStringLiteral("Embedding cache not saved: ") + e.Message());
        }
    };

    QStringList lines;
    try {
        TAiEmbeddingVector question;
        // Asked for before the table walk, so a failing provider shows up before the table
        // definitions are read.
        if (pManager)
            question = pManager->GetEmbedding(sRagText);
        const QString sSchema = Connection.GetCurrentSchema();
        lines << QStringLiteral("You are a SQL specialist.")
              << QStringLiteral("Database is ") + Connection.GetRDBMSName() + QStringLiteral(" .");
        if (!sSchema.isEmpty()) {
            lines << QStringLiteral("current schema is `") + sSchema + QStringLiteral("`.")
                  << QStringLiteral("Note that you can omit the current schema when writing SQL.");
        }
        lines << QStringLiteral("Please reply answer markdown format.");
        if (bAnswerOnly)
            lines << QStringLiteral("Please reply answer only.");
        if (bAnswerWithDescription)
            lines << QStringLiteral("Please reply answer and description.");
        if (bTables) {
            lines << QStringLiteral("Below are the table definitions.") << QString() << QStringLiteral("```");
            TSystemTextBuilder builder(Connection, *TableNames, bSavingTokens, bRag, bWithIndex, bWithFk,
                bDescriptiveComments, bAbortFlag, OnProgress);
            builder.WriteTables(lines, pManager, sRagText, question);
            lines << QStringLiteral("```");
        }
        if (!sAdditionalText.isEmpty())
            lines << QString() << sAdditionalText;
    } catch (...) {
        // Keeps the embeddings obtained before a cancel or an error, so a later question can reuse
        // them; the original exception then goes on.
        saveCache();
        throw;
    }
    saveCache();
    GlobalLogger().WriteDebug(QStringLiteral("AI システムプロンプト生成終了 (%1 ms)").arg(GetTickCount64() - nStart));
    return JoinLines(lines);
}
