/*
 * Builds the table specification as an Excel workbook: a list sheet, then one sheet for each
 * chosen table with its information frame and the blocks asked for. OutputExcel checks the names
 * and drives a TWriter through Start, WriteListSheet, WriteTableSheet for each table and Save, in
 * that order, because the table sheets use the dictionaries loaded by the first call and link
 * themselves into the sheet made by the second. Within a table sheet a running row number passes
 * from block to block. The workbook stays in memory until the end, so a cancel or an error before
 * Save writes no file. The two border functions format cell ranges, and DefaultFileName proposes a
 * name for the result.
 */
#include "tablespec/TableSpecificationExcel.h"

#include "core/Colors.h"
#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "settings/KqOption.h"
#include "tablespec/TableSpecificationDocument.h"
#include "tablespec/WorkbookCells.h"
#include "transfer/XlsxWorkbook.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using namespace WorkbookCells;

namespace {

// A busy connection or a cancel ends the run even where a failing list is
// otherwise replaced.
void LogIgnored(const char *pWhat, const QString &sTable, const EVelqError &e)
{
    GlobalLogger().WriteError(QStringLiteral("Table specification: the %1 of %2 cannot be read: %3")
                                  .arg(QLatin1String(pWhat), sTable, ExceptionMessage(e)));
}

// A list that cannot be read gives an empty block.
template<class F> auto ListOrEmpty(const char *pWhat, const QString &sTable, F ask) -> decltype(ask())
{
    try {
        // The callable must return a unique_ptr to a type that can be built without arguments,
        // since the fallback below makes an empty one. Callers can therefore use Count() without a
        // null check.
        return ask();
    } catch (const EVelqError &e) {
        // Rethrown because a cancelled run would otherwise go on and fill the remaining blocks
        // with nothing. Exceptions not derived from EVelqError are not caught here at all.
        if (EndsTheRun(e))
            throw;
        LogIgnored(pWhat, sTable, e);
        return std::make_unique<typename decltype(ask())::element_type>();
    }
}

// One run: the dictionaries of the whole catalog and the workbook being built.
class TWriter
{
public:
    // Keeps references and asks the connection nothing. The catalog is first read in Start.
    TWriter(TKqExConnection &Connection, const TNamedList &ssTableNames, const TTableSpecificationExcelOptions &Options)
        : m_Connection(Connection)
        , m_ssTableNames(ssTableNames)
        , m_Options(Options)
    {
    }

    void Start()
    {
        // An empty schema name asks for the whole catalog, so one pair of dictionaries serves the
        // list sheet and every table sheet, whatever schemas the tables belong to.
        m_LNames = m_Connection.CreateTableLNameList(QString(), m_Options.cmCommentMode);
        m_Remarks = m_Connection.CreateTableCommentList(QString(), m_Options.cmCommentMode);
        // The clock is read once, so the date shown on the sheets and the time given to the
        // workbook cannot fall on different days around midnight.
        const QDateTime dtNow = m_Options.Now ? m_Options.Now() : QDateTime::currentDateTime();
        m_sToday = DateToStr(QDateTimeToDateTime(dtNow));
        SetUpWorkbook(m_Book, m_Options.CellFit, m_Options.sAuthor, dtNow);
    }

    void WriteListSheet()
    {
        TXlsxSheet &sheet = m_Book.AddSheet(QStringLiteral("テーブル一覧"));
        // Kept for the links that WriteTableSheet sets later. The pointer leads into m_Book, so
        // the sheet has to stay at its address while further sheets are added.
        m_pList = &sheet;
        SetUpSheet(sheet, { 24, 180, 180, 180 }, QStringLiteral("テーブル定義書"), true);
        WriteTitle(sheet, 0, 0, QStringLiteral("テーブル一覧"));
        WriteBold(sheet, 1, 0, QStringLiteral("No."));
        WriteBold(sheet, 1, 1, QStringLiteral("論理テーブル名"));
        WriteBold(sheet, 1, 2, QStringLiteral("物理テーブル名"));
        WriteBold(sheet, 1, 3, QStringLiteral("備考"));
        const auto n = int(m_ssTableNames.Count());
        for (int i = 0; i < n; ++i) {
            const QString &sFull = m_ssTableNames.Strings(i);
            // Rows count from zero: the title is in row 0, the headings in row 1 and the first
            // table in row 2, where it gets number 1. WriteTableSheet uses the same offset of 2
            // for its link, so the two must change together.
            const int nRow = i + 2;
            sheet.SetNumber(nRow, 0, i + 1);
            const QString sLName = m_LNames->Get(sFull);
            const QString sRemark = m_Remarks->Get(sFull);
            WriteText(sheet, nRow, 1, sLName);
            WriteText(sheet, nRow, 2, m_Options.bWithSchema ? sFull : TablePart(sFull));
            // A remark equal to the logical name would show the same text twice in the row, so its
            // cell stays empty.
            if (sRemark != sLName)
                WriteText(sheet, nRow, 3, sRemark);
        }
        // Columns 0 to 3, from the heading row to the last table: with three tables that is rows 1
        // to 4.
        SetTableRangeBorder(sheet, 0, 1, 3, n + 1);
    }

    void WriteTableSheet(int nIndex)
    {
        const QString &sFull = m_ssTableNames.Strings(nIndex);
        // Used below without a null check. OutputExcel has refused any list with an entry lacking
        // its table information before a writer exists.
        const std::shared_ptr<TTableInfo> info = m_ssTableNames.ItemAs<TTableInfo>(nIndex);
        QString sSchema;
        QString sTable;
        m_Connection.SepalateFullObjectName(sFull, sSchema, sTable);
        const QString sLName = m_LNames->Get(sFull);

        TXlsxSheet &sheet = m_Book.AddSheet(QString());
        m_Book.SetCorrectedTitle(sheet, QString());
        // Retitle runs first, as an argument, so the link is made with the title the sheet ends up
        // with. It goes on the physical name in column 2 of this table's row in the list.
        LinkToSheet(*m_pList, nIndex + 2, 2, Retitle(sheet, sFull, sTable, sLName));
        SetUpDefinitionSheet(sheet, QStringLiteral("テーブル定義書"));

        WriteInformation(sheet, sSchema, sTable, sLName, m_Remarks->Get(sFull));
        // The first row below the information frame, whose lowest value is the remark in row 7.
        // The number is handed by reference through the block writers, so the order of the calls
        // below is the order of the blocks on the sheet.
        int nNextRow = 10;
        // The key columns are needed again by WriteIndexes, which is why the columns are written
        // first.
        const QString sPrimaryKeys = WriteColumns(sheet, nNextRow, sFull, sSchema);
        if (info->IsView() || info->IsMaterializedView())
            WriteViewSource(sheet, nNextRow, sFull, *info);
        if (m_Options.bOutputIndex)
            WriteIndexes(sheet, nNextRow, sFull, sPrimaryKeys);
        if (m_Options.bOutputConstraints)
            WriteConstraints(sheet, nNextRow, sFull);
        if (m_Options.bOutputFk) {
            // Two blocks: the keys this table holds, then the keys that point at it. A key of the
            // table to itself appears in both.
            WriteForeignKeys(sheet, nNextRow, sFull, false);
            WriteForeignKeys(sheet, nNextRow, sFull, true);
        }
        if (m_Options.bOutputTrigger)
            WriteTriggers(sheet, nNextRow, sFull, sSchema);
        if (m_Options.bOutputRDBMSInfo)
            WriteProperties(sheet, nNextRow, sFull, *info);
    }

    void Save(const QString &sFileName) const { m_Book.SaveToFile(sFileName); }

private:
    QString TablePart(const QString &sFull)
    {
        QString sSchema;
        QString sTable;
        m_Connection.SepalateFullObjectName(sFull, sSchema, sTable);
        return sTable;
    }

    QString Physical(const QString &sFull, const QString &sTable) const
    {
        return m_Options.bWithSchema ? sFull : sTable;
    }

    // The logical or physical name, then the other choice, then numbered cut
    // forms; when all fail the sheet keeps its default title.
    QString Retitle(TXlsxSheet &Sheet, const QString &sFull, const QString &sTable, const QString &sLName)
    {
        const QString sPhysical = Physical(sFull, sTable);
        // The physical name steps in as second candidate when logical names are wanted but this
        // table has none. In the other cases both candidates are the same text.
        const QString sSecond = m_Options.bSheetLogicalName && !sLName.isEmpty() ? sLName : sPhysical;
        return TitleSheet(m_Book, Sheet, m_Options.bSheetLogicalName ? sLName : sPhysical, sSecond, 27);
    }

    void WriteInformation(
        TXlsxSheet &Sheet, const QString &sSchema, const QString &sTable, const QString &sLName, const QString &sRemark)
    {
        WriteInformationFrame(Sheet, QStringLiteral("テーブル情報"),
            { QStringLiteral("システム名"), QStringLiteral("サブシステム名"), QStringLiteral("スキーマ名"),
                QStringLiteral("論理テーブル名"), QStringLiteral("物理テーブル名"), QStringLiteral("備考") },
            { QStringLiteral("作成者"), QStringLiteral("作成日"), QStringLiteral("更新日"), QStringLiteral("RDBMS") },
            true);
        // Values go beside their labels, with the left group in column 2 and the right group in
        // column 5. The label for the update date, third on the right, gets no value.
        WriteText(Sheet, 1, 2, m_Options.sSystemName);
        WriteText(Sheet, 2, 2, m_Options.sSubSystemName);
        // The label is in the frame either way. Without the schema option its value stays blank.
        if (m_Options.bWithSchema)
            WriteText(Sheet, 3, 2, sSchema);
        WriteText(Sheet, 4, 2, sLName);
        // The bare table name even with the schema option, unlike the list sheet, because the
        // schema has a row of its own here.
        WriteText(Sheet, 5, 2, sTable);
        WriteText(Sheet, 1, 5, m_Options.sAuthor);
        WriteText(Sheet, 2, 5, m_sToday);
        WriteText(Sheet, 4, 5, RdbmsText());
        // The remark stands below its label and not beside it, hence column 1 and a row of its
        // own.
        WriteText(Sheet, 7, 1, sRemark);
    }

    QString RdbmsText()
    {
        // The first table sheet asks the server and the others reuse the text. A null string marks
        // it as not asked yet.
        if (m_sRdbms.isNull())
            m_sRdbms = TTableSpecificationReader::RdbmsText(m_Connection);
        return m_sRdbms;
    }

    // Returns the primary-key columns as comma text.
    QString WriteColumns(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull, const QString &sSchema)
    {
        std::unique_ptr<TColumnList> columns;
        // A failure of the schema-wide read also lands in the fallback, since both calls share the
        // try block.
        try {
            // One catalog question for the whole schema serves its other tables.
            m_Connection.CacheSchemaColumnList(sSchema);
            columns = m_Connection.CreateTableColumnDetailList(sFull);
        } catch (const EVelqError &e) {
            if (EndsTheRun(e))
                throw;
            LogIgnored("column details", sFull, e);
            // The plain list stands in for the detailed one. It is not guarded itself: if it fails
            // too, the error ends the run, as a sheet without columns is not accepted the way an
            // empty index block is.
            columns = m_Connection.CreateTableColumnList(sFull);
        }
        const std::unique_ptr<TCommentDictionary> lnames
            = m_Connection.CreateTableColumnLName(sFull, m_Options.cmCommentMode);
        const std::unique_ptr<TCommentDictionary> remarks
            = m_Connection.CreateTableColumnComment(sFull, m_Options.cmCommentMode, false);
        // Taken from whichever list was obtained, detailed or plain.
        const QString sPrimaryKeys = columns->PrimaryKeys();
        TBlock block(Sheet, nNextRow, QStringLiteral("カラム情報"),
            { { 0, u"No." }, { 1, u"論理名" }, { 2, u"物理名" }, { 3, u"データ型" }, { 4, u"Not Null" },
                { 5, u"デフォルト" }, { 6, u"備考" } },
            {});
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const std::shared_ptr<TColumnInfo> column = columns->GetColumnInfo(i);
            const int nRow = block.AddRow();
            WriteText(Sheet, nRow, 1, lnames->Get(column->Name()));
            WriteText(Sheet, nRow, 2, column->Name());
            WriteText(Sheet, nRow, 3, column->DataType());
            QString sNotNull = column->IsNotNull() ? QStringLiteral("Yes") : QString();
            // Whole names are compared by means of the added commas, as in NotNullText. The text
            // differs in one case: a key column not marked NOT NULL gets " (PK)" with its leading
            // blank, where NotNullText gives "(PK)".
            if ((u',' + sPrimaryKeys + u',').contains(u',' + column->Name() + u','))
                sNotNull += QStringLiteral(" (PK)");
            WriteText(Sheet, nRow, 4, sNotNull);
            WriteText(Sheet, nRow, 5, column->DefalutValue());
            WriteText(Sheet, nRow, 6, remarks->Get(column->Name()));
        }
        block.Finish();
        return sPrimaryKeys;
    }

    void WriteViewSource(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull, const TTableInfo &Info)
    {
        // The source is asked for by the exact object kind, so a materialized view must not be
        // passed as a plain view. An error from GetSource is not caught and ends the run.
        const QString sType = Info.IsMaterializedView() ? QStringLiteral("MATERIALIZED VIEW") : QStringLiteral("VIEW");
        WriteSourceBlock(Sheet, nNextRow, SplitTextLines(m_Connection.GetSource(sFull, sType, QString())),
            m_Options.bColor);
    }

    void WriteIndexes(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull, const QString &sPrimaryKeys)
    {
        const std::unique_ptr<TIndexList> indexes
            = ListOrEmpty("indexes", sFull, [&] { return m_Connection.CreateIndexList(sFull); });
        // The column list covers columns 2 and 3, so there is no heading for 3 and nothing is
        // written to it.
        TBlock block(Sheet, nNextRow, QStringLiteral("インデックス情報"),
            { { 0, u"No." }, { 1, u"インデックス名" }, { 2, u"カラムリスト" }, { 4, u"主キー" }, { 5, u"ユニーク" },
                { 6, u"オプション" } },
            { { 2, 3 } });
        for (qsizetype i = 0; i < indexes->Count(); ++i) {
            const std::shared_ptr<TIndexInfo> index = indexes->GetIndexInfo(i);
            const int nRow = block.AddRow();
            WriteText(Sheet, nRow, 1, index->IndexName());
            WriteText(Sheet, nRow, 2, index->ColumnNameAndPropertyList());
            // An index not flagged as primary key still counts as one when its columns equal the
            // key in the same order: for the key "A,B" an index on "A,B" matches and one on "B,A"
            // does not. The check for an empty key keeps an index with an empty column list from
            // matching a table that has no primary key.
            if (index->IsPrimaryKey() || (!sPrimaryKeys.isEmpty() && index->ColumnNameList() == sPrimaryKeys))
                WriteText(Sheet, nRow, 4, QStringLiteral("Yes"));
            // The constraint is asked about first, giving it precedence over plain uniqueness, the
            // same order as in UniqueText.
            if (index->IsUniqueConstraint())
                WriteText(Sheet, nRow, 5, QStringLiteral("制約"));
            else if (index->IsUnique())
                WriteText(Sheet, nRow, 5, QStringLiteral("Yes"));
            WriteText(Sheet, nRow, 6, index->Option());
        }
        block.Finish();
    }

    void WriteConstraints(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull)
    {
        const std::unique_ptr<TConstraintList> constraints
            = ListOrEmpty("constraints", sFull, [&] { return m_Connection.CreateConstraintList(sFull); });
        // The definition is the long text here, so it covers columns 3 to 6.
        TBlock block(Sheet, nNextRow, QStringLiteral("制約情報"),
            { { 0, u"No." }, { 1, u"制約名" }, { 2, u"種類" }, { 3, u"制約定義" } }, { { 3, 6 } });
        for (qsizetype i = 0; i < constraints->Count(); ++i) {
            const std::shared_ptr<TConstraintInfo> constraint = constraints->GetConstraintInfo(i);
            const int nRow = block.AddRow();
            WriteText(Sheet, nRow, 1, constraint->ConstraintName);
            WriteText(Sheet, nRow, 2, constraint->ConstraintType);
            WriteText(Sheet, nRow, 3, constraint->ConstraintContents);
        }
        block.Finish();
    }

    // The keys of this table (bReferenced false) or those that point at it.
    void WriteForeignKeys(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull, bool bReferenced)
    {
        // The first argument names the referenced table and the second the referencing one, with
        // the other side left open. A failure is not replaced by an empty block but ends the run.
        const std::unique_ptr<TFKList> keys
            = bReferenced ? m_Connection.CreateFkList(sFull, QString()) : m_Connection.CreateFkList(QString(), sFull);
        TBlock block(Sheet, nNextRow,
            bReferenced ? QStringLiteral("外部キー情報(PK側)") : QStringLiteral("外部キー情報"),
            { { 0, u"No." }, { 1, u"外部キー名" }, { 2, u"カラムリスト" },
                { 3, bReferenced ? u"参照元テーブル名" : u"参照先テーブル名" },
                { 4, bReferenced ? u"参照元カラムリスト" : u"参照先カラムリスト" }, { 5, u"ON DELETE" },
                { 6, u"ON UPDATE" } },
            {});
        for (qsizetype i = 0; i < keys->Count(); ++i) {
            const std::shared_ptr<TFKInfo> fk = keys->GetFkInfo(i);
            const QString sOwn = bReferenced ? m_Connection.SafedFullObjectName(fk->PkSchemaName, fk->PkTableName)
                                             : m_Connection.SafedFullObjectName(fk->FkSchemaName, fk->FkTableName);
            // Keeps just the keys whose near end is this very table, ignoring case, in case the
            // answer holds others. The near end is first put together by SafedFullObjectName so
            // that it can be compared with the full name from the list. Skipped keys use up no
            // row, because AddRow comes after this test.
            if (sOwn.compare(sFull, Qt::CaseInsensitive) != 0)
                continue;
            const int nRow = block.AddRow();
            QString sFkName = fk->FkName;
            // Without the schema option the key name is split like an object name and its last
            // part is shown. With it the name appears as the catalog gave it.
            if (!m_Options.bWithSchema) {
                QString sSchema;
                m_Connection.SepalateFullObjectName(fk->FkName, sSchema, sFkName);
            }
            WriteText(Sheet, nRow, 1, sFkName);
            // The far end of the key, taken from the opposite side to sOwn above. The column lists
            // swap in the same way: column 2 holds this table's columns and column 4 those of the
            // other table.
            const QString &sOtherSchema = bReferenced ? fk->FkSchemaName : fk->PkSchemaName;
            const QString &sOtherTable = bReferenced ? fk->FkTableName : fk->PkTableName;
            WriteText(Sheet, nRow, 2, bReferenced ? fk->PkColumns : fk->FkColumns);
            WriteText(Sheet, nRow, 3,
                m_Options.bWithSchema ? m_Connection.SafedFullObjectName(sOtherSchema, sOtherTable) : sOtherTable);
            WriteText(Sheet, nRow, 4, bReferenced ? fk->FkColumns : fk->PkColumns);
            WriteText(Sheet, nRow, 5, fk->DeleteRule);
            WriteText(Sheet, nRow, 6, fk->UpdateRule);
        }
        block.Finish();
    }

    void WriteTriggers(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull, const QString &sSchema)
    {
        // Not wrapped in ListOrEmpty, so a failing trigger list ends the run, whereas indexes and
        // constraints fall back to an empty block.
        const std::unique_ptr<TTriggerList> triggers = m_Connection.CreateTriggerList(sFull);
        TBlock block(Sheet, nNextRow, QStringLiteral("トリガー情報"),
            { { 0, u"No." }, { 1, u"トリガー名" }, { 2, u"イベント" }, { 4, u"タイミング" }, { 6, u"条件" } },
            { { 2, 3 }, { 4, 5 } });
        for (qsizetype i = 0; i < triggers->Count(); ++i) {
            const std::shared_ptr<TTriggerInfo> trigger = triggers->GetTriggerInfo(i);
            const int nRow = block.AddRow();
            // A trigger kept in another schema than its table is shown with that schema even when
            // the schema option is off, since its bare name would suggest the table's own schema.
            WriteText(Sheet, nRow, 1,
                trigger->SchemaName == sSchema
                    ? trigger->TriggerName
                    : m_Connection.SafedFullObjectName(trigger->SchemaName, trigger->TriggerName));
            WriteText(Sheet, nRow, 2, TriggerEventText(*trigger));
            WriteText(Sheet, nRow, 4, TriggerTimingText(trigger->Timing));
            WriteText(Sheet, nRow, 6, trigger->WhenExpression);
        }
        block.Finish();
    }

    void WriteProperties(TXlsxSheet &Sheet, int &nNextRow, const QString &sFull, const TTableInfo &Info)
    {
        // The kind comes straight from the table information, while
        // TTableSpecificationReader::Read works out its own "TABLE", "VIEW" or "SYNONYM".
        const QStringList lines = m_Connection.CreateExtendProperty(sFull, Info.ObjectType());
        TBlock block(Sheet, nNextRow, QStringLiteral("RDBMS固有の情報"),
            { { 0, u"No." }, { 1, u"プロパティ名" }, { 3, u"プロパティ値" } }, { { 1, 2 }, { 3, 6 } });
        for (const QString &sLine : lines) {
            const int nRow = block.AddRow();
            // A line without an equals sign fills the name cell and leaves the value empty.
            const auto [sName, sValue] = SplitProperty(sLine);
            WriteText(Sheet, nRow, 1, sName);
            WriteText(Sheet, nRow, 3, sValue);
        }
        block.Finish();
    }

    // This and the next two members refer to objects of the caller, which must live as long as the
    // writer.
    TKqExConnection &m_Connection;
    const TNamedList &m_ssTableNames;
    const TTableSpecificationExcelOptions &m_Options;
    // Both dictionaries are null until Start has run, and the sheet writers use them without a
    // check.
    std::unique_ptr<TCommentDictionary> m_LNames;
    std::unique_ptr<TCommentDictionary> m_Remarks;
    TXlsxWorkbook m_Book;
    // Null until WriteListSheet has run. It points into m_Book and owns nothing.
    TXlsxSheet *m_pList = nullptr;
    QString m_sToday;
    QString m_sRdbms;
};

} // namespace

// The bounds are zero-based and inclusive. A weight of 0 leaves that group of lines as it was and
// does not clear it, so calls can be layered.
void SetRangeBorder(TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom, std::uint8_t nOuterLineStyle,
    std::uint8_t nOuterWeight, std::uint8_t nInnerLineStyle, std::uint8_t nInnerWeight)
{
    if (nOuterWeight != 0) {
        const TXlsxBorder outer = XlsxBorderOf(nOuterLineStyle, nOuterWeight);
        ChangeRange(Sheet, nLeft, nTop, nLeft, nBottom, [&](TXlsxStyle &s) { s.Left = outer; });
        ChangeRange(Sheet, nLeft, nTop, nRight, nTop, [&](TXlsxStyle &s) { s.Top = outer; });
        ChangeRange(Sheet, nRight, nTop, nRight, nBottom, [&](TXlsxStyle &s) { s.Right = outer; });
        ChangeRange(Sheet, nLeft, nBottom, nRight, nBottom, [&](TXlsxStyle &s) { s.Bottom = outer; });
    }
    if (nInnerWeight != 0) {
        const TXlsxBorder inner = XlsxBorderOf(nInnerLineStyle, nInnerWeight);
        // Inner lines are drawn as the top edge of each row but the first and the left edge of
        // each column but the first. For columns 0 to 3 and rows 1 to 4 that means tops in rows 2
        // to 4 and lefts in columns 1 to 3, so the outer top and left edges keep their own style.
        ChangeRange(Sheet, nLeft, nTop + 1, nRight, nBottom, [&](TXlsxStyle &s) { s.Top = inner; });
        ChangeRange(Sheet, nLeft + 1, nTop, nRight, nBottom, [&](TXlsxStyle &s) { s.Left = inner; });
    }
}

void SetTableRangeBorder(TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom)
{
    // Inner weight 0 restricts this call to the frame. The inner lines follow one by one because
    // they differ by position.
    SetRangeBorder(Sheet, nLeft, nTop, nRight, nBottom, kContinuous, kMedium, kContinuous, 0);
    ChangeRange(Sheet, nLeft, nTop, nRight, nTop, [](TXlsxStyle &s) { s.Bottom = xbMedium; });
    SetHeaderColors(Sheet, nLeft, nTop, nRight, nTop);
    const TXlsxBorder dashed = XlsxBorderOf(kDash, kThin);
    // Starts two rows down, so the first body row gets no dashed top that would compete with the
    // medium line under the heading. With the heading in row 1, dashes begin at row 3.
    ChangeRange(Sheet, nLeft, nTop + 2, nRight, nBottom, [&](TXlsxStyle &s) { s.Top = dashed; });
    // Includes the heading row, so its cells are divided too. Beginning one column in preserves
    // the medium left edge of the frame.
    ChangeRange(Sheet, nLeft + 1, nTop, nRight, nBottom, [](TXlsxStyle &s) { s.Left = xbThin; });
}

void TTableSpecificationExcel::OutputExcel(const QString &sFileName, TKqExConnection &Connection,
    const TNamedList &ssTableNames, const TTableSpecificationExcelOptions &Options,
    const TExcelOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel)
{
    if (ssTableNames.Count() == 0)
        throw EVelqError(QStringLiteral("No table is chosen for the table specification"));
    // The whole list is checked before the first catalog call, so a bad entry at the end does not
    // waste the work on those before it.
    for (qsizetype i = 0; i < ssTableNames.Count(); ++i)
        if (!std::dynamic_pointer_cast<TTableInfo>(ssTableNames.Objects(i)))
            throw EVelqError(
                QStringLiteral("The chosen table %1 carries no table information").arg(ssTableNames.Strings(i)));
    // One step more than there are tables, for the list sheet. Three tables report (0, 4) at the
    // start, (1, 4) after the list and (4, 4) after the last table.
    const auto nMax = int(ssTableNames.Count()) + 1;
    int nPosition = 0;
    // Captures by reference, so each call reports the value nPosition has at that moment. It must
    // be raised before the call.
    const auto progress = [&] {
        if (OnProgress)
            OnProgress(nPosition, nMax);
    };
    // A null flag means the run cannot be cancelled this way.
    const auto checkCancel = [&] {
        if (pCancel && pCancel->load())
            throw EVelqAbort();
    };
    progress();
    TWriter writer(Connection, ssTableNames, Options);
    writer.Start();
    writer.WriteListSheet();
    ++nPosition;
    progress();
    for (int i = 0; i < int(ssTableNames.Count()); ++i) {
        checkCancel();
        writer.WriteTableSheet(i);
        ++nPosition;
        progress();
    }
    // The last chance to cancel. Once Save begins the flag is no longer looked at.
    checkCancel();
    writer.Save(sFileName);
}

QString TTableSpecificationExcel::DefaultFileName(const QString &sSystemName, const QString &sSubSystemName)
{
    if (sSystemName.isEmpty() && sSubSystemName.isEmpty())
        return QStringLiteral("テーブル定義書.xlsx");
    // The hyphen belongs between two names only, so with one of them empty the other stands alone:
    // "Sales" and "Stock" give "Sales-Stock", "Sales" alone gives "Sales".
    QString sName = sSystemName + u'-' + sSubSystemName;
    if (sSystemName.isEmpty())
        sName = sSubSystemName;
    else if (sSubSystemName.isEmpty())
        sName = sSystemName;
    // Only the part made from the names is cleaned of characters a file name may not hold. The
    // fixed text and the extension are added afterwards.
    return QStringLiteral("テーブル定義書(") + ReplaceInvalidFileNameChars(sName, QStringLiteral("_"))
        + QStringLiteral(").xlsx");
}
