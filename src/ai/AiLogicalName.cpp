/*
 * Asks for logical names of tables and columns, reads them from the tabular answer and stores them
 * as database comments. ParseAiLogicalNameAnswer takes its rows from ForEachAiTableRow, ties each
 * to a requested table with MatchAiTargetTable and asks the catalog for existing columns and
 * comments. The resulting proposals go to ApplyAiLogicalNames, which writes them row by row. The
 * request text and the parser depend on each other: the number of cells tells a table row from a
 * column row.
 */
#include "ai/AiLogicalName.h"

#include "ai/AiSystemText.h"
#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/KqExConnection.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The program's own exceptions carry their text as a QString; others offer only what(), which is
// read as UTF-8.
QString ErrorText(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

} // namespace

QString AiLogicalNameDefaultLanguage()
{
    return QStringLiteral("日本語");
}

QString AiLogicalNameLanguage(const QString &sText)
{
    return sText.isEmpty() ? AiLogicalNameDefaultLanguage() : sText;
}

QString AiRequestCancelledText()
{
    return QStringLiteral("依頼は取り消されました");
}

// The two layouts asked for, three and four columns, are what ParseAiLogicalNameAnswer tells
// apart, and the blank repeated table names are what it fills in. Change them only together with
// the parser.
QString AiLogicalNameRequestText(const QString &sLanguage)
{
    return QStringLiteral(
        "Please give logical names to all tables and their columns in '%1.\r\n\r\n"
        "Tables are in tabular format of \"schema name\", \"table name\", \"logical name\",\r\n"
        "For columns, please answer in table format with \"schema name\", \"table name\", \"column name\", "
        "\"logical name\".\r\n"
        "If there are consecutive lines with the same \"table name\", leave \"table name\" blank from the second "
        "line onwards.\r\n"
        "Table content should be written in plain text, without any bold or italic font.")
        .arg(sLanguage);
}

QString BuildAiLogicalNameSystemText(TKqExConnection &Connection, const QStringList &TableNames, bool &bAbortFlag,
    const TAiSystemTextProgressEvent &OnProgress)
{
    return BuildSystemText(
        Connection, &TableNames, true, QString(), false, false, false, true, false, QString(), bAbortFlag, OnProgress);
}

// --- The tabular answer -------------------------------------------------------

QStringList SplitAiAnswerLines(const QString &sText)
{
    // CR LF stands first in the pattern so that it counts as one break; otherwise it would leave
    // an empty line between its two characters.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = sText.split(kBreak);
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString TrimAiCell(const QString &sText)
{
    return TrimControls(sText);
}

// Expects text already trimmed by TrimAiCell, as a blank after the last bar would hide it. A lone
// "|" counts as both ends.
bool IsAiTableLine(const QString &sTrimmedLine)
{
    return !sTrimmedLine.isEmpty() && sTrimmedLine.front() == QLatin1Char('|')
        && sTrimmedLine.back() == QLatin1Char('|');
}

QStringList SplitAiTableCells(const QString &sTrimmedLine)
{
    return ReadDelimitedText(sTrimmedLine.mid(1, sTrimmedLine.size() - 2), QLatin1Char('|'), true);
}

bool IsAiSeparatorCells(const QStringList &Cells)
{
    // At least one dash is required, so a row of blank cells is not taken for a separator: ":--"
    // with "---" passes, "a-b" fails at the letter.
    bool bDash = false;
    for (const QString &sCell : Cells) {
        for (const QChar c : sCell) {
            if (c == QLatin1Char('-'))
                bDash = true;
            else if (c != QLatin1Char(':') && c.unicode() > 32)
                return false;
        }
    }
    return bDash;
}

void ForEachAiTableRow(const QString &sAnswer, const std::function<void(const QStringList &Cells)> &OnRow)
{
    const QStringList lines = SplitAiAnswerLines(sAnswer);
    // Looks ahead without moving the walk, and answers false past the last line, so the final row
    // needs no special case.
    const auto separatorAt = [&lines](qsizetype nLine) {
        if (nLine >= lines.size())
            return false;
        const QString sLine = TrimAiCell(lines.at(nLine));
        return IsAiTableLine(sLine) && IsAiSeparatorCells(SplitAiTableCells(sLine));
    };
    bool bExpectHeader = true;
    for (qsizetype i = 0; i < lines.size();) {
        const QString sLine = TrimAiCell(lines.at(i));
        if (!IsAiTableLine(sLine)) {
            // Any line outside a table, a blank one included, ends the current table, so the next
            // table line is a header again.
            bExpectHeader = true;
            ++i;
            continue;
        }
        // A table that follows another without a blank line starts with its
        // header too.
        if (bExpectHeader || separatorAt(i + 1)) {
            bExpectHeader = false;
            i += 2;
            continue;
        }
        const QStringList cells = SplitAiTableCells(sLine);
        if (!IsAiSeparatorCells(cells))
            OnRow(cells);
        ++i;
    }
}

// --- Proposals for database objects -------------------------------------------

bool MatchAiTargetTable(const std::vector<TAiTargetTable> &Targets, QString &sSchema, QString &sTable)
{
    // The exact pass runs over all targets before case is ignored, so with "ORDERS" and "orders"
    // both present, "orders" finds its own entry although the other comes first.
    for (const Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
        for (const TAiTargetTable &target : Targets) {
            if (target.sTable.compare(sTable, cs) != 0)
                continue;
            // An empty schema on either side matches any, so the first such target in list order
            // wins. The arguments change only on a match.
            if (sSchema.isEmpty() || target.sSchema.isEmpty() || target.sSchema.compare(sSchema, cs) == 0) {
                sSchema = target.sSchema;
                sTable = target.sTable;
                return true;
            }
        }
    }
    return false;
}

// Keeps a reference, so the connection has to outlive the catalog.
TAiLogicalNameConnectionCatalog::TAiLogicalNameConnectionCatalog(TKqExConnection &Connection)
    : m_Connection(Connection)
{
}

TAiLogicalNameConnectionCatalog::~TAiLogicalNameConnectionCatalog() = default;

QString TAiLogicalNameConnectionCatalog::TableComment(const QString &sSchema, const QString &sTable)
{
    // The schema key is optional so that an empty schema name differs from nothing read yet. It is
    // set after the read, so a read that throws leaves the old key with its old comments.
    if (!m_TableComments || m_sCommentSchema != sSchema) {
        m_TableComments = m_Connection.CreateTableRawCommentList(sSchema);
        m_sCommentSchema = sSchema;
    }
    return m_TableComments ? m_TableComments->Get(m_Connection.SafedFullObjectName(sSchema, sTable)) : QString();
}

std::optional<QStringList> TAiLogicalNameConnectionCatalog::ColumnNames(const QString &sSchema, const QString &sTable)
{
    const QString sFull = m_Connection.SafedFullObjectName(sSchema, sTable);
    if (sFull != m_sColumnsTable) {
        // Key and result are reset before the read, so a table whose columns cannot be read is
        // logged once and then answers nothing for its following rows, instead of being queried
        // for each.
        m_sColumnsTable = sFull;
        m_ssColumns.reset();
        try {
            if (const std::unique_ptr<TColumnList> columns = m_Connection.CreateTableColumnList(sFull)) {
                QStringList ssNames;
                for (qsizetype i = 0; i < columns->ColumnList().Count(); ++i)
                    ssNames << columns->ColumnList().Strings(i);
                m_ssColumns = ssNames;
            }
        } catch (const std::exception &e) {
            // The table's column rows are left out.
            GlobalLogger().WriteError(QStringLiteral("AI logical names: columns of %1: %2").arg(sFull, ErrorText(e)));
        }
    }
    return m_ssColumns;
}

QString TAiLogicalNameConnectionCatalog::ColumnComment(
    const QString &sSchema, const QString &sTable, const QString &sColumn)
{
    const QString sFull = m_Connection.SafedFullObjectName(sSchema, sTable);
    if (!m_ColumnComments || sFull != m_sColumnCommentsTable) {
        m_sColumnCommentsTable = sFull;
        m_ColumnComments = m_Connection.CreateTableColumnComment(sFull, cmLNameAndComment, true);
    }
    return m_ColumnComments ? m_ColumnComments->Get(sColumn) : QString();
}

TAiLogicalNameProposals ParseAiLogicalNameAnswer(
    const QString &sAnswer, const std::vector<TAiTargetTable> &Targets, bool bOverride, IAiLogicalNameCatalog &Catalog)
{
    TAiLogicalNameProposals proposals;
    // These live outside the row handler because column rows inherit them: after a row for
    // S.ORDERS, a row with blank schema and table cells still belongs to S.ORDERS.
    QString sSchema;
    QString sTable;
    ForEachAiTableRow(sAnswer, [&](const QStringList &Cells) {
        if (Cells.size() == 3) {
            sSchema = TrimAiCell(Cells.at(0));
            sTable = TrimAiCell(Cells.at(1));
            QString sLogical = TrimAiCell(Cells.at(2));
            // A table that was not requested stays in sSchema and sTable, so the column rows below
            // it with blank cells are dropped too and do not fall to the previous table.
            if (!MatchAiTargetTable(Targets, sSchema, sTable))
                return;
            if (!bOverride) {
                // The stored comment replaces the proposal, so applying this row later writes back
                // the text that is already there.
                if (const QString sStored = Catalog.TableComment(sSchema, sTable); !sStored.isEmpty())
                    sLogical = sStored;
            }
            proposals.Tables.push_back({ sSchema, sTable, sLogical });
        } else if (Cells.size() == 4) {
            // Only filled cells replace the remembered names; a table row, in contrast, sets both
            // even when blank.
            if (const QString s = TrimAiCell(Cells.at(0)); !s.isEmpty())
                sSchema = s;
            if (const QString s = TrimAiCell(Cells.at(1)); !s.isEmpty())
                sTable = s;
            QString sColumn = TrimAiCell(Cells.at(2));
            QString sLogical = TrimAiCell(Cells.at(3));
            if (!MatchAiTargetTable(Targets, sSchema, sTable))
                return;
            const std::optional<QStringList> columns = Catalog.ColumnNames(sSchema, sTable);
            if (!columns)
                return;
            // Exact spelling goes first, as a table may hold two columns that differ only in case;
            // the second search ignores it.
            auto it = std::find(columns->begin(), columns->end(), sColumn);
            if (it == columns->end())
                it = std::find_if(columns->begin(), columns->end(),
                    [&sColumn](const QString &s) { return s.compare(sColumn, Qt::CaseInsensitive) == 0; });
            if (it == columns->end())
                return;
            // From here on the database's spelling counts, both for looking up the stored comment
            // and for the proposal.
            sColumn = *it;
            if (!bOverride) {
                if (const QString sStored = Catalog.ColumnComment(sSchema, sTable, sColumn); !sStored.isEmpty())
                    sLogical = sStored;
            }
            // Repeated rows are not merged; when the proposals are applied in order, the last one
            // for a column stands.
            proposals.Columns.push_back({ sSchema, sTable, sColumn, sLogical });
        }
    });
    return proposals;
}

QString AiTableDisplayName(const QString &sSchema, const QString &sTable)
{
    return sSchema.isEmpty() ? sTable : sSchema + QLatin1Char('.') + sTable;
}

// Tables are written before columns, and nothing here takes back rows already written when a
// callback ends the run. True means the end was reached, even if rows failed and the callbacks
// chose to go on.
bool ApplyAiLogicalNames(TKqExConnection &Connection, const TAiLogicalNameProposals &Proposals,
    const TAiApplyErrorEvent &OnTableError, const TAiApplyErrorEvent &OnColumnError)
{
    for (qsizetype i = 0; i < qsizetype(Proposals.Tables.size()); ++i) {
        const TAiTableNameRow &row = Proposals.Tables.at(size_t(i));
        try {
            Connection.SetTableComment(Connection.SafedFullObjectName(row.sSchema, row.sTable), row.sLogicalName);
        } catch (const std::exception &e) {
            // Both callbacks have to be set, as calling an empty std::function throws. The index
            // counts within its own list, so column rows start again at 0.
            if (!OnTableError(i, ErrorText(e)))
                return false;
        }
    }
    for (qsizetype i = 0; i < qsizetype(Proposals.Columns.size()); ++i) {
        const TAiColumnNameRow &row = Proposals.Columns.at(size_t(i));
        try {
            Connection.SetTableColumnComment(
                Connection.SafedFullObjectName(row.sSchema, row.sTable), row.sColumn, row.sLogicalName);
        } catch (const std::exception &e) {
            if (!OnColumnError(i, ErrorText(e)))
                return false;
        }
    }
    return true;
}
