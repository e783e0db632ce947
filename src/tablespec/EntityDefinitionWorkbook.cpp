/*
 * Writes an Excel workbook that describes the entities of an ER document.
 * OutputEntitySpecificationExcel drives a TEntityBook through a fixed order: summary, entity list,
 * an optional domain list, one sheet per entity found, and last the save. The entity list has to
 * come before the entity sheets, because each of those links its row in the list to itself. Inside
 * an entity sheet the blocks are stacked by a running row number that each block writer receives
 * and moves on. The file name is used only by the final save, so a cancel before that point writes
 * no workbook.
 */
#include "tablespec/EntityDefinitionWorkbook.h"

#include "core/Utils.h"
#include "core/VelqError.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "tablespec/TableSpecificationDocument.h"
#include "tablespec/WorkbookCells.h"
#include "transfer/XlsxWorkbook.h"

#include <QHash>

#include <vector>

using namespace WorkbookCells;

namespace {

const QString kBookTitle = QStringLiteral("エンティティ定義書");

// The name up to its first "." is the schema.
void SplitName(const QString &sName, QString &sSchema, QString &sTable)
{
    // "HR.EMP.OLD" splits into "HR" and "EMP.OLD". Without a dot the schema is empty and the whole
    // name is the table.
    const qsizetype nDot = sName.indexOf(u'.');
    sSchema = nDot < 0 ? QString() : sName.left(nDot);
    sTable = nDot < 0 ? sName : sName.mid(nDot + 1);
}

QString NotNullMark(const TERAttribute &Attribute)
{
    // A KeyIdx of -1 means the column is not part of the key. A key column is marked even when it
    // is nullable, as "(PK)" without the "Yes"; a nullable column outside the key gets an empty
    // cell.
    if (Attribute.KeyIdx != -1)
        return Attribute.NotNull ? QStringLiteral("Yes (PK)") : QStringLiteral("(PK)");
    return Attribute.NotNull ? QStringLiteral("Yes") : QString();
}

// The switches that stay the same for the whole workbook. TEntityBook keeps a reference to them,
// so the object has to outlive the book.
struct TEntityBookOptions
{
    bool bDomainDecode;
    bool bColor;
    bool bSheetLogicalName;
    bool bOutputCommonColumn;
    bool bOutputIndex;
    bool bOutputRelation;
    QString sTagCaption;
};

// Holds the workbook while its sheets are added and keeps what they share: author, date, options
// and the relationships by entity. The document, names, decoder and options are references, so
// they must live and stay unchanged until the book is done.
class TEntityBook
{
public:
    TEntityBook(const TERDocument &Document, const QStringList &ssEntityNames, const TERDomainDecoder &Decoder,
        const TEntityBookOptions &Options, TCellFit CellFit, const QDateTime &dtNow)
        : m_Document(Document)
        , m_ssEntityNames(ssEntityNames)
        , m_Decoder(Decoder)
        , m_Options(Options)
        , m_sToday(TodayText([dtNow] { return dtNow; }))
        , m_sAuthor(Document.Author().isEmpty() ? GetOSUserName() : Document.Author())
    {
        // The workbook gets the document's author as it stands, possibly empty, while the sheets
        // use m_sAuthor with its fallback to the OS user name.
        SetUpWorkbook(m_Book, CellFit, Document.Author(), dtNow);
        if (!Options.bOutputRelation)
            return;
        // Each end's relationships in the document's order, found once
        // rather than by a scan of every object for every sheet.
        for (int i = 0; i < Document.Count(); ++i)
            if (const auto *relation = dynamic_cast<const TERRelation *>(Document.GetObj(i))) {
                // Names are case-folded here and again in WriteRelations, so an end written "Emp"
                // still finds the entity "EMP". End 1 is the parent and end 2 the child, and a
                // relationship of an entity with itself goes into both maps.
                m_ByParent[relation->EntityPName1().toCaseFolded()].push_back(relation);
                m_ByChild[relation->EntityPName2().toCaseFolded()].push_back(relation);
            }
    }

    // Rows and columns count from 0, with the title in row 0. The left-hand values go in column 2
    // and the right-hand ones in column 5, each beside its heading.
    void WriteSummary()
    {
        TXlsxSheet &sheet = m_Book.AddSheet(QStringLiteral("サマリ"));
        SetUpSheet(sheet, { 18, 96, 84, 84, 48, 48, 168 }, kBookTitle, true);
        WriteTitle(sheet, 0, 0, QStringLiteral("エンティティ定義書　サマリ"));
        WriteBold(sheet, 1, 1, QStringLiteral("システム名"));
        WriteBold(sheet, 2, 1, QStringLiteral("サブシステム名"));
        WriteBold(sheet, 3, 1, QStringLiteral("備考"));
        WriteBold(sheet, 1, 4, QStringLiteral("作成者"));
        WriteBold(sheet, 2, 4, QStringLiteral("作成日"));
        WriteText(sheet, 1, 2, m_Document.ProjectName());
        WriteText(sheet, 4, 1, m_Document.Comment());
        WriteText(sheet, 1, 5, m_sAuthor);
        WriteText(sheet, 2, 5, m_sToday);
        for (int nRow = 1; nRow <= 2; ++nRow) {
            sheet.MergeCells(nRow, 2, nRow, 3);
            sheet.MergeCells(nRow, 5, nRow, 6);
        }
        sheet.MergeCells(3, 1, 3, 6);
        // The comment was written to row 4, column 1, the top left cell of this area, which is the
        // cell a merged range shows. Top alignment makes a long text start at the upper edge.
        sheet.MergeCells(4, 1, 59, 6);
        sheet.ChangeStyle(4, 1, 59, 6, [](TXlsxStyle &s) { s.VAlign = xvaTop; });
        // The border and colour helpers take column before row, unlike MergeCells: 1, 1, 6, 59
        // means columns 1 to 6 and rows 1 to 59.
        SetRangeBorder(sheet, 1, 1, 6, 59, kContinuous, kMedium, kContinuous, kThin);
        if (m_Options.bColor) {
            SetHeaderColors(sheet, 1, 1, 1, 2);
            SetHeaderColors(sheet, 4, 1, 4, 2);
        }
    }

    void WriteEntityList()
    {
        TXlsxSheet &sheet = m_Book.AddSheet(QStringLiteral("エンティティ一覧"));
        // WriteEntitySheet goes back to this sheet for its links, after more sheets have been
        // added, so the pointer must stay valid as the workbook grows.
        m_pList = &sheet;
        SetUpSheet(sheet, { 24, 180, 180, 180, 90 }, kBookTitle, false);
        WriteTitle(sheet, 0, 0, QStringLiteral("エンティティ一覧"));
        const std::pair<int, const char16_t *> headings[]
            = { { 0, u"No." }, { 1, u"論理エンティティ名" }, { 2, u"物理エンティティ名" }, { 3, u"備考" } };
        for (const auto &[nCol, pText] : headings)
            WriteBold(sheet, 1, nCol, QString::fromUtf16(pText));
        // The tag heading is supplied by the caller at run time, so it cannot be part of the table
        // of literals above.
        WriteBold(sheet, 1, 4, m_Options.sTagCaption);
        const auto n = int(m_ssEntityNames.size());
        for (int i = 0; i < n; ++i) {
            // Row 0 is the title and row 1 the headings, so entity 0 goes to row 2 with the number
            // 1. WriteEntitySheet computes the same row for its link, so the two have to change
            // together.
            const int nRow = i + 2;
            sheet.SetNumber(nRow, 0, i + 1);
            const TEREntity *entity = m_Document.SearchEntity(m_ssEntityNames[i]);
            if (!entity) {
                // A name the diagram no longer has keeps its row.
                WriteText(sheet, nRow, 2, m_ssEntityNames[i]);
                continue;
            }
            WriteText(sheet, nRow, 1, entity->LName());
            WriteText(sheet, nRow, 2, entity->PName());
            WriteText(sheet, nRow, 3, entity->Comment);
            WriteText(sheet, nRow, 4, entity->Tag);
        }
        // Columns 0 to 4 and rows 1 to n + 1 are framed. Three entities give rows 1 to 4; without
        // entities just the heading row is framed.
        SetTableRangeBorder(sheet, 0, 1, 4, n + 1);
    }

    void WriteDomainList(const std::vector<std::unique_ptr<TERDomain>> &DomainList)
    {
        TXlsxSheet &sheet = m_Book.AddSheet(QStringLiteral("ドメイン一覧"));
        SetUpSheet(sheet, { 24, 120, 120, 180 }, kBookTitle, false);
        WriteTitle(sheet, 0, 0, QStringLiteral("ドメイン一覧"));
        const std::pair<int, const char16_t *> headings[]
            = { { 0, u"No." }, { 1, u"ドメイン名" }, { 2, u"データ型" }, { 3, u"コメント" } };
        for (const auto &[nCol, pText] : headings)
            WriteBold(sheet, 1, nCol, QString::fromUtf16(pText));
        const auto n = int(DomainList.size());
        for (int i = 0; i < n; ++i) {
            // The pointers are dereferenced unchecked, so the list must not contain null.
            const TERDomain &domain = *DomainList[size_t(i)];
            const int nRow = i + 2;
            sheet.SetNumber(nRow, 0, i + 1);
            WriteText(sheet, nRow, 1, domain.Name);
            WriteText(sheet, nRow, 2, domain.DataType);
            WriteText(sheet, nRow, 3, domain.Comment);
        }
        SetTableRangeBorder(sheet, 0, 1, 3, n + 1);
    }

    // False for a name without an entity, which gets no sheet.
    bool WriteEntitySheet(int nIndex)
    {
        // Repeats the lookup of WriteEntityList, so a name that has only a bare row there is also
        // the one that gets no sheet.
        const TEREntity *entity = m_Document.SearchEntity(m_ssEntityNames[nIndex]);
        if (!entity)
            return false;
        QString sSchema;
        QString sTable;
        SplitName(entity->PName(), sSchema, sTable);

        // The sheet is added without a name, because TitleSheet works on a sheet that is already
        // in the book.
        TXlsxSheet &sheet = m_Book.AddSheet(QString());
        m_Book.SetCorrectedTitle(sheet, QString());
        const QString &sLName = entity->LName();
        // The logical name is used when asked for and present; otherwise the physical name with
        // its schema steps in, so an entity without a logical name still gets a usable base.
        const QString sBase = m_Options.bSheetLogicalName && !sLName.isEmpty() ? sLName : entity->PName();
        // The base is cut to 31 characters, the longest sheet name Excel accepts, after replacing
        // characters that are not allowed. The returned title is the one to link to, since it may
        // differ from the base.
        const QString sTitle = TitleSheet(m_Book, sheet, m_Options.bSheetLogicalName ? sLName : sTable,
            ReplaceInvalidFileNameChars(sBase, QStringLiteral("_")).left(31), 28);
        LinkToSheet(*m_pList, nIndex + 2, 2, sTitle);
        SetUpDefinitionSheet(sheet, kBookTitle);

        WriteInformation(sheet, *entity, sSchema, sTable);
        // The first block starts below the information area, whose comment begins in row 7. Each
        // writer takes the row by reference, so a skipped block leaves no gap.
        int nNextRow = 10;
        WriteColumns(sheet, nNextRow, *entity);
        // Only a view has a query to print, and it goes directly under the columns, split into
        // lines.
        if (const auto *view = dynamic_cast<const TERView *>(entity))
            WriteSourceBlock(sheet, nNextRow, SplitTextLines(view->Query), m_Options.bColor);
        if (m_Options.bOutputIndex)
            WriteIndexes(sheet, nNextRow, *entity);
        if (m_Options.bOutputRelation) {
            WriteRelations(sheet, nNextRow, *entity, false);
            WriteRelations(sheet, nNextRow, *entity, true);
        }
        return true;
    }

    void Save(const QString &sFileName) const { m_Book.SaveToFile(sFileName); }

private:
    void WriteInformation(TXlsxSheet &Sheet, const TEREntity &Entity, const QString &sSchema, const QString &sTable)
    {
        // The frame writes the captions and the values follow by position: the third caption on
        // the left, the schema, belongs to row 3, column 2. Reordering the captions means moving
        // the writes below as well.
        WriteInformationFrame(Sheet, QStringLiteral("エンティティ情報"),
            { QStringLiteral("システム名"), QStringLiteral("サブシステム名"), QStringLiteral("スキーマ名"),
                QStringLiteral("論理エンティティ名"), QStringLiteral("物理エンティティ名"), QStringLiteral("備考") },
            { QStringLiteral("作成者"), QStringLiteral("作成日"), QStringLiteral("更新日"), m_Options.sTagCaption },
            m_Options.bColor);
        WriteText(Sheet, 1, 2, m_Document.ProjectName());
        WriteText(Sheet, 3, 2, sSchema);
        WriteText(Sheet, 4, 2, Entity.LName());
        // The table part alone goes here, since the schema has its own row, which stays empty for
        // a name without a dot.
        WriteText(Sheet, 5, 2, sTable);
        WriteText(Sheet, 1, 5, m_sAuthor);
        WriteText(Sheet, 2, 5, m_sToday);
        WriteText(Sheet, 4, 5, Entity.Tag);
        WriteText(Sheet, 7, 1, Entity.Comment);
    }

    void WriteColumns(TXlsxSheet &Sheet, int &nNextRow, const TEREntity &Entity)
    {
        TBlock block(Sheet, nNextRow, QStringLiteral("カラム情報"),
            { { 0, u"No." }, { 1, u"論理名" }, { 2, u"物理名" }, { 3, u"データ型" }, { 4, u"Not Null" },
                { 5, u"デフォルト" }, { 6, u"備考" } },
            {});
        // With common columns on, the rows come from the list used for DDL; otherwise from the
        // entity's own attributes.
        const TERAttributeList &attributes
            = m_Options.bOutputCommonColumn ? Entity.DDLAttributeList() : Entity.Attributes();
        for (const TERAttribute *attribute : attributes) {
            const int nRow = block.AddRow();
            WriteText(Sheet, nRow, 1, attribute->LName);
            WriteText(Sheet, nRow, 2, attribute->PName);
            // Decoding goes through the document's domain dictionary. With it off, the type is
            // shown as entered, and the domain list sheet is written in that case.
            WriteText(Sheet, nRow, 3,
                m_Options.bDomainDecode
                    ? m_Decoder.DecodeType(&m_Document.DomainDictionary(), attribute->DataType,
                          Entity.LName() + u'.' + attribute->LName)
                    : attribute->DataType);
            WriteText(Sheet, nRow, 4, NotNullMark(*attribute));
            WriteText(Sheet, nRow, 5, attribute->DefaultValue);
            WriteText(Sheet, nRow, 6, attribute->Comment);
        }
        block.Finish();
    }

    void WriteIndexes(TXlsxSheet &Sheet, int &nNextRow, const TEREntity &Entity)
    {
        // The column list spans columns 2 and 3, given as a merged pair, so no heading is listed
        // for 3. Values for it are written to column 2.
        TBlock block(Sheet, nNextRow, QStringLiteral("インデックス情報"),
            { { 0, u"No." }, { 1, u"インデックス名" }, { 2, u"カラムリスト" }, { 4, u"主キー" }, { 5, u"ユニーク" },
                { 6, u"備考" } },
            { { 2, 3 } });
        for (int k = 0; k < Entity.IndexCount(); ++k) {
            const TERIndex &index = *Entity.GetIndex(k);
            const int nRow = block.AddRow();
            WriteText(Sheet, nRow, 1, index.Name);
            WriteText(Sheet, nRow, 2, index.Attributes);
            // Type 0 leaves the unique cell blank, and other types are marked "Yes".
            if (index.Type != 0)
                WriteText(Sheet, nRow, 5, QStringLiteral("Yes"));
            WriteText(Sheet, nRow, 6, index.Option);
        }
        block.Finish();
    }

    // The relationships whose child is the entity (bParent false: the
    // foreign-key side) or whose parent it is, in the document's order.
    void WriteRelations(TXlsxSheet &Sheet, int &nNextRow, const TEREntity &Entity, bool bParent)
    {
        // Headings and content both follow bParent, so one method serves the two blocks of a
        // sheet. An entity without relationships still gets the block with its headings.
        TBlock block(Sheet, nNextRow,
            bParent ? QStringLiteral("リレーションシップ情報(PK側)") : QStringLiteral("リレーションシップ情報(FK側)"),
            { { 0, u"No." }, { 1, u"動詞句" }, { 2, u"カラムリスト" },
                { 4, bParent ? u"参照元エンティティ名" : u"参照先エンティティ名" },
                { 6, bParent ? u"参照元カラムリスト" : u"参照先カラムリスト" } },
            { { 2, 3 }, { 4, 5 } });
        // value() returns an empty list for an entity that is not in the map, so the loop simply
        // does not run.
        for (const TERRelation *relation : (bParent ? m_ByParent : m_ByChild).value(Entity.PName().toCaseFolded())) {
            const int nRow = block.AddRow();
            WriteText(Sheet, nRow, 1, relation->RelationCaption);
            // The entity's own columns come first, then the other end. For DEPT as parent and EMP
            // as child, the sheet of DEPT names EMP in its PK block, and the sheet of EMP names
            // DEPT in its FK block.
            WriteText(Sheet, nRow, 2, bParent ? relation->Attributes1 : relation->Attributes2);
            WriteText(Sheet, nRow, 4, bParent ? relation->EntityPName2() : relation->EntityPName1());
            WriteText(Sheet, nRow, 6, bParent ? relation->Attributes2 : relation->Attributes1);
        }
        block.Finish();
    }

    const TERDocument &m_Document;
    const QStringList &m_ssEntityNames;
    const TERDomainDecoder &m_Decoder;
    const TEntityBookOptions &m_Options;
    const QString m_sToday;
    // The document's author, or the OS user name when that is empty. Like the date, it is fixed
    // once so that the sheets agree.
    const QString m_sAuthor;
    // Filled only when relationships are to be output. The pointers belong to the document.
    QHash<QString, std::vector<const TERRelation *>> m_ByParent;
    QHash<QString, std::vector<const TERRelation *>> m_ByChild;
    TXlsxWorkbook m_Book;
    // Null until WriteEntityList has run; WriteEntitySheet dereferences it without a test.
    TXlsxSheet *m_pList = nullptr;
};

} // namespace

// An exception from a step ends the run before the save. DomainList is read only when
// bDomainDecode is false.
void OutputEntitySpecificationExcel(const QString &sFileName, const TERDocument &Document, bool bDomainDecode,
    TRDBMSType rtRDBMSType, const QStringList &ssEntityNames, const std::vector<std::unique_ptr<TERDomain>> &DomainList,
    bool bColor, bool bSheetLogicalName, TCellFit CellFit, bool bOutputCommonColumn, bool bOutputIndex,
    bool bOutputRelation, const TExcelOutputProgressEvent &OnProgress, const QString &sTagCaption,
    const std::atomic<bool> *pCancel, const std::function<QDateTime()> &Now)
{
    // Start, summary and entity list account for positions 0 to 2, and the domain list adds one
    // more. Five entities without decoding give 8: positions 0 to 3, then 4 to 8 for the entity
    // sheets. The test must match the one that writes the domain list.
    const int nMax = int(ssEntityNames.size()) + (bDomainDecode ? 2 : 3);
    int nPosition = 0;
    // Reports before counting up, so the first call gives 0 and the last one reaches nMax when
    // each name has an entity. OnProgress may be empty.
    const auto step = [&] {
        if (OnProgress)
            OnProgress(nPosition, nMax);
        ++nPosition;
    };
    // The flag is optional and is polled between sheets, so a cancel takes effect once the sheet
    // in progress is finished.
    const auto checkCancel = [&] {
        if (pCancel && pCancel->load())
            throw EVelqAbort();
    };
    step();
    const TERDomainDecoder decoder(rtRDBMSType, true, true);
    const TEntityBookOptions options { bDomainDecode, bColor, bSheetLogicalName, bOutputCommonColumn, bOutputIndex,
        bOutputRelation, sTagCaption };
    // Decoder and options are named locals because the book refers to them until it is saved. The
    // time is taken once, from the caller's clock if there is one.
    TEntityBook book(
        Document, ssEntityNames, decoder, options, CellFit, Now ? Now() : QDateTime::currentDateTime());
    book.WriteSummary();
    step();
    book.WriteEntityList();
    step();
    if (!bDomainDecode) {
        book.WriteDomainList(DomainList);
        step();
    }
    for (int i = 0; i < int(ssEntityNames.size()); ++i) {
        checkCancel();
        // A name without an entity is not counted, so with one of five missing the progress ends
        // at 7 of 8.
        if (book.WriteEntitySheet(i))
            step();
    }
    // The last chance to cancel, checked after the final sheet and before the file is written.
    checkCancel();
    book.Save(sFileName);
}
