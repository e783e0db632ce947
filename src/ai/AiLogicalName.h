#pragma once

#include "ai/AiAssistant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCommentDictionary;
class TColumnList;
class TKqExConnection;

// Asking the AI for logical names of tables and columns, headless: the
// request texts, the system prompt, reading the tabular answer into
// proposals and writing accepted proposals as database comments.

// "日本語": the language asked for when the user leaves the box empty.
QString AiLogicalNameDefaultLanguage();
// The language box's text, or the default when it is empty.
QString AiLogicalNameLanguage(const QString &sText);
// "依頼は取り消されました": what a stopped request reports.
QString AiRequestCancelledText();
// The request for database tables in sLanguage (its opening quote before
// the language has no closing one: the text the AI has always been sent).
QString AiLogicalNameRequestText(const QString &sLanguage);

// The system prompt for the tables (full names): compact notation, answer
// only, no indexes, keys or explanations, no ranking.
QString BuildAiLogicalNameSystemText(TKqExConnection &Connection, const QStringList &TableNames, bool &bAbortFlag,
    const TAiSystemTextProgressEvent &OnProgress);

// --- The tabular answer -----------------------------------------------------

// The answer's lines (CR LF, LF or CR).
QStringList SplitAiAnswerLines(const QString &sText);
// Blanks and control characters off both ends.
QString TrimAiCell(const QString &sText);
// A trimmed line that begins and ends with "|".
bool IsAiTableLine(const QString &sTrimmedLine);
// The cells between the outer bars: only "|" separates; a cell that begins
// directly with a double quote is read quoted.
QStringList SplitAiTableCells(const QString &sTrimmedLine);
// A separator line: every cell holds only "-", ":" and blanks, and one a
// "-". Such a line is skipped even where rows are expected, so that a table
// following another one directly loses nothing.
bool IsAiSeparatorCells(const QStringList &Cells);

// Walks the table lines of an answer: the first table line after a non-table
// line and the line below it are the header and its separator, and so is any
// table line with a separator line below it (a table right after another);
// every other table line that is not a separator is handed to OnRow with its
// cells.
void ForEachAiTableRow(const QString &sAnswer, const std::function<void(const QStringList &Cells)> &OnRow);

// --- Proposals for database objects -----------------------------------------

// A table sent in the request: schema (empty for a product without schemas)
// and table name as the catalog spells them.
struct TAiTargetTable
{
    QString sSchema;
    QString sTable;
};

// The first target whose table equals sTable and whose schema equals sSchema
// (or either schema is empty), exactly; else the first that matches so
// ignoring case. On a match sSchema and sTable take the target's spelling.
bool MatchAiTargetTable(const std::vector<TAiTargetTable> &Targets, QString &sSchema, QString &sTable);

// What the parser reads from the database: stored comments and columns.
class IAiLogicalNameCatalog
{
public:
    virtual ~IAiLogicalNameCatalog() = default;
    // The whole comment stored for the table, empty when it has none.
    virtual QString TableComment(const QString &sSchema, const QString &sTable) = 0;
    // The table's columns in column order; none when they cannot be read.
    virtual std::optional<QStringList> ColumnNames(const QString &sSchema, const QString &sTable) = 0;
    // The whole comment stored for the column, empty when it has none.
    virtual QString ColumnComment(const QString &sSchema, const QString &sTable, const QString &sColumn) = 0;
};

// The catalog of a connection. The raw table comments are read per schema
// and kept while the rows stay in that schema; the columns and their
// comments per table and kept while the rows stay in that table.
class TAiLogicalNameConnectionCatalog : public IAiLogicalNameCatalog
{
public:
    explicit TAiLogicalNameConnectionCatalog(TKqExConnection &Connection);
    ~TAiLogicalNameConnectionCatalog() override;

    QString TableComment(const QString &sSchema, const QString &sTable) override;
    std::optional<QStringList> ColumnNames(const QString &sSchema, const QString &sTable) override;
    QString ColumnComment(const QString &sSchema, const QString &sTable, const QString &sColumn) override;

private:
    TKqExConnection &m_Connection;
    std::optional<QString> m_sCommentSchema;
    std::unique_ptr<TCommentDictionary> m_TableComments;
    QString m_sColumnsTable;
    std::optional<QStringList> m_ssColumns;
    QString m_sColumnCommentsTable;
    std::unique_ptr<TCommentDictionary> m_ColumnComments;
};

struct TAiTableNameRow
{
    QString sSchema;
    QString sTable;
    QString sLogicalName;
    bool operator==(const TAiTableNameRow &) const = default;
};

struct TAiColumnNameRow
{
    QString sSchema;
    QString sTable;
    QString sColumn;
    QString sLogicalName;
    bool operator==(const TAiColumnNameRow &) const = default;
};

struct TAiLogicalNameProposals
{
    std::vector<TAiTableNameRow> Tables;
    std::vector<TAiColumnNameRow> Columns;
};

// Reads the answer: rows of three cells name tables (schema, table, logical
// name), rows of four name columns (schema and table cells left blank repeat
// the previous row's). Only targets and their existing columns are taken,
// spelled as the database spells them. Without bOverride a stored comment
// is kept in place of the proposal. The answer's order is kept.
TAiLogicalNameProposals ParseAiLogicalNameAnswer(
    const QString &sAnswer, const std::vector<TAiTargetTable> &Targets, bool bOverride, IAiLogicalNameCatalog &Catalog);

// Writes the proposals as comments, every row as it stands (an empty
// logical name clears the comment). A failing row asks OnTableError /
// OnColumnError (row index, the database's message) whether to go on; false
// ends the whole apply. Answers whether every row was handled.
using TAiApplyErrorEvent = std::function<bool(qsizetype nRow, const QString &sMessage)>;
bool ApplyAiLogicalNames(TKqExConnection &Connection, const TAiLogicalNameProposals &Proposals,
    const TAiApplyErrorEvent &OnTableError, const TAiApplyErrorEvent &OnColumnError);
// "schema.table", or the table alone without a schema.
QString AiTableDisplayName(const QString &sSchema, const QString &sTable);
