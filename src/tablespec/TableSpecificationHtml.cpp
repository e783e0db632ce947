/*
 * Writes a specification of database tables or ER entities as a static HTML site: an index with a
 * menu and a frame, one folder of pages, and a style sheet beside both. Each OutputHtml overload
 * settles the page names first, because foreign-key cells link through that map. It then builds
 * each page from tag methods that return ready markup, saves it, and adds a menu entry to an index
 * held in memory. FinishSite comes last and writes that index. Names, comments and source text are
 * escaped where their cell or div is made, so finished fragments must not be escaped again.
 */
#include "tablespec/TableSpecificationHtml.h"

#include "core/Colors.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERHelper.h"
#include "transfer/DataSetHtml.h"

#include <QDir>

#include <initializer_list>

namespace {

QString Tabs(int n)
{
    return QString(n, u'\t');
}

// Puts the text in as markup, unescaped: callers pass a literal or, as TableTitleTag does, escape
// first.
QString Th(const QString &sText)
{
    return QStringLiteral("<th>") + sText + QStringLiteral("</th>");
}

// The text is taken as markup, which lets it hold fixed words or a finished fragment. Free text
// goes through EscTd instead.
QString Td(const QString &sText)
{
    return QStringLiteral("<td>") + sText + QStringLiteral("</td>");
}

// The cell for text from the database or the ER document, where a "<" or "&" must show as itself.
// Passing text that is already escaped would show the entities.
QString EscTd(const QString &sText)
{
    return Td(EscapeHtml(sText));
}

// The widths count for columns from left to right, so a list needs one entry per column, including
// the "No." column of a grid. In this code the grids, the information table, the source table and
// the domain list each add up to 910, which keeps the sections of a page equally wide.
void AddColGroup(QStringList &lines, std::initializer_list<int> widths)
{
    lines << Tabs(3) + QStringLiteral("<colgroup>");
    for (int n : widths)
        lines << Tabs(4) + QStringLiteral("<col width=\"%1\">").arg(n);
    lines << Tabs(3) + QStringLiteral("</colgroup>");
}

// A grid section: caption, column widths, the heading row ("No." first) and
// one row per entry, numbered from 1; each row's cells are whole td lines.
class TGrid
{
public:
    // Caption and headings go in unescaped, so they must be literals or otherwise free of markup
    // characters. The widths list has one entry more than the headings, since the "No." heading is
    // added here: the constraint grid passes four widths and three headings.
    TGrid(const QString &sCaption, std::initializer_list<int> widths, std::initializer_list<const char16_t *> headings)
    {
        m_Lines << Tabs(1) + QStringLiteral("<table>")
                << Tabs(2) + QStringLiteral("<caption>") + sCaption + QStringLiteral("</caption>");
        AddColGroup(m_Lines, widths);
        m_Lines << Tabs(2) + QStringLiteral("<tr>") << Tabs(3) + Th(QStringLiteral("No."));
        for (const char16_t *p : headings)
            m_Lines << Tabs(3) + Th(QString::fromUtf16(p));
        m_Lines << Tabs(2) + QStringLiteral("</tr>");
    }

    // Cells must come in heading order and without one for the number. A caller that skips an
    // entry simply doesn't call this, so the numbers on the page stay consecutive.
    void AddRow(const QStringList &cells)
    {
        m_Lines << Tabs(2) + QStringLiteral("<tr>")
                << Tabs(3) + QStringLiteral("<td class=\"number-format\">%1</td>").arg(++m_nRows);
        for (const QString &sCell : cells)
            m_Lines << Tabs(3) + sCell;
        m_Lines << Tabs(2) + QStringLiteral("</tr>");
    }

    // Closes the table by appending to the same lines, so it is called once, after the last row; a
    // second call would add a second closing tag. With no rows the result is still a table with
    // its heading row.
    QString Text()
    {
        m_Lines << Tabs(1) + QStringLiteral("</table>");
        return JoinLines(m_Lines);
    }

private:
    QStringList m_Lines;
    int m_nRows = 0;
};

QStringList PageHead(const QString &sTitle, const QString &sSystemName, const QString &sSubSystemName)
{
    // Trimming removes the spaces left over when the system and subsystem names are empty, so the
    // title is then just sTitle.
    const QString sFull = (sTitle + u' ' + sSystemName + u' ' + sSubSystemName).trimmed();
    // The style sheet link is relative to the page's own folder. That is why FinishSite writes
    // velq.css twice, once for the index and once for the pages.
    return { QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<html lang=\"ja\">"),
        Tabs(1) + QStringLiteral("<head>"),
        Tabs(2) + QStringLiteral("<meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\">"),
        Tabs(2) + QStringLiteral("<title>") + EscapeHtml(sFull) + QStringLiteral("</title>"),
        Tabs(2) + QStringLiteral("<link rel=\"stylesheet\" href=\"velq.css\">"), Tabs(1) + QStringLiteral("</head>") };
}

void SaveHtml(const QString &sFileName, const QStringList &lines)
{
    // The encoding has to agree with the charset that PageHead declares; the headings and captions
    // are Japanese, so a mismatch would garble every page.
    SaveStringsWithEncoding(sFileName, lines, TEncoding::UTF8());
}

QString WithTrailingSlash(const QString &sFolder)
{
    // An empty folder stays empty, so the paths built on it are relative to the current directory;
    // adding the slash would turn them into paths from the root.
    return sFolder.isEmpty() || sFolder.endsWith(u'/') ? sFolder : sFolder + u'/';
}

void MakeFolder(const QString &sFolder)
{
    // mkpath creates missing parents too and succeeds when the folder already exists, so making
    // the page folder also provides the folder of index.html, and a repeated run into the same
    // place is no error.
    if (!QDir().mkpath(sFolder))
        throw EFileError(QStringLiteral("The folder %1 cannot be created").arg(QDir::toNativeSeparators(sFolder)));
}

// Builds both foreign-key sections. With bReferenced false a row shows this table's key columns
// and the table they point to; with true it shows this table's referenced columns and the table
// that holds the key. The bRelationshipMode flag changes only the caption and the first heading.
QString FkSection(const QString &sSchemaName, const QString &sTableName, const TFKList &FkList,
    const TTableSpecificationPages &Pages, bool bRelationshipMode, bool bWithSchema, bool bReferenced)
{
    const QString sCaption
        = bRelationshipMode ? QStringLiteral("リレーションシップ情報") : QStringLiteral("外部キー情報");
    TGrid grid(sCaption + (bReferenced ? QStringLiteral("(PK側)") : QString()), { 30, 170, 170, 170, 170, 100, 100 },
        { bRelationshipMode ? u"動詞句" : u"外部キー名", u"カラムリスト", bReferenced ? u"参照元" : u"参照先",
            bReferenced ? u"参照元カラムリスト" : u"参照先カラムリスト", u"ON DELETE", u"ON UPDATE" });
    for (qsizetype i = 0; i < FkList.Count(); ++i) {
        const std::shared_ptr<TFKInfo> fk = FkList.GetFkInfo(i);
        // Gives the table at the other end of the key. No value means that the key has no row in
        // this section, since FkList is one list shared by all pages and not narrowed to this
        // table beforehand.
        const std::optional<TFkOtherTable> other = FkOtherTable(*fk, sSchemaName, sTableName, bReferenced);
        if (!other)
            continue;
        const QString &sOtherSchema = other->sSchema;
        const QString &sOtherTable = other->sTable;
        // The shown text and the lookup key are built separately: bWithSchema affects only what is
        // read, while the key carries the schema whenever there is one. For schema "sales" and
        // table "customers" without bWithSchema, the cell reads "customers" but the page is looked
        // up as "sales.customers".
        const QString sText = bWithSchema && !sOtherSchema.isEmpty() ? sOtherSchema + u'.' + sOtherTable : sOtherTable;
        const QString sKey = sOtherSchema.isEmpty() ? sOtherTable : sOtherSchema + u'.' + sOtherTable;
        // Only a table with a page in this run becomes a link. The href has no folder part because
        // the pages lie side by side. Both values go into one arg call, which fills the markers in
        // a single pass, so a "%" in the href or the name is not taken for another marker.
        const QString sOtherCell = IsTableInOutput(sOtherSchema, sOtherTable, Pages)
            ? QStringLiteral("<td><a href=\"%1\">%2</a></td>")
                  .arg(TTableSpecificationHtml::PageHref(Pages.value(sKey)), EscapeHtml(sText))
            : EscTd(sText);
        // The own columns come before the other table's columns, so the PK and FK lists change
        // places with bReferenced, in step with the headings above.
        grid.AddRow({ EscTd(fk->FkName), EscTd(bReferenced ? fk->PkColumns : fk->FkColumns), sOtherCell,
            EscTd(bReferenced ? fk->FkColumns : fk->PkColumns), EscTd(fk->DeleteRule), EscTd(fk->UpdateRule) });
    }
    return grid.Text();
}

// One CSS rule: its selector line, a tab before each declaration, "}".
void AddRule(QStringList &lines, const QString &sSelector, std::initializer_list<QString> declarations,
    bool bEmptyLineAfter = false)
{
    // The selector text brings its own opening brace; only the closing one is added here.
    lines << sSelector;
    for (const QString &s : declarations)
        lines << Tabs(1) + s;
    lines << QStringLiteral("}");
    if (bEmptyLineAfter)
        lines << QString();
}

QString CssColor(TColor color)
{
    return ColorToHtml(color).toLower();
}

QStringList IndexStart(const QString &sTitle, const QString &sSystemName, const QString &sSubSystemName)
{
    // Leaves the body and the left-hand div open: AddMenuEntry adds to that div and FinishSite
    // closes both. The title goes into the h1 unescaped, so it must be plain text.
    QStringList index = PageHead(sTitle, sSystemName, sSubSystemName);
    // The index itself doesn't scroll; the menu scrolls inside its own box and the page inside the
    // frame.
    index << Tabs(1) + QStringLiteral("<body style=\"overflow-y: hidden;\">")
          << Tabs(2) + QStringLiteral("<div class=\"split left-box\">")
          << Tabs(3) + QStringLiteral("<h1>") + sTitle + QStringLiteral("</h1>");
    return index;
}

// Adds one menu box that opens sHref in the frame called "main". The href is written as given, so
// it must already have gone through PageHref.
void AddMenuEntry(
    QStringList &index, const QString &sHref, int n, const QString &sName, const QString &sType, const QString &sLName)
{
    // The type and logical name divs are written with no whitespace around their text, because the
    // ":empty" rules in the style sheet match only a div with nothing in it, not even a space.
    index << Tabs(4)
            + QStringLiteral(
                "<a class=\"undecoration-link\" href=\"%1\" target=\"main\"><div class=\"menu-tableinfo\">")
                  .arg(sHref)
          << Tabs(5) + QStringLiteral("<div class=\"menu-tableinfo-no\">%1</div>").arg(n)
          << Tabs(5) + QStringLiteral("<div class=\"menu-tableinfo-pname\">") + EscapeHtml(sName)
            + QStringLiteral("</div>")
          << Tabs(5) + QStringLiteral("<div class=\"menu-tableinfo-type\">") + EscapeHtml(sType)
            + QStringLiteral("</div>")
          << Tabs(4) + QStringLiteral("<div class=\"menu-tableinfo-lname\">") + EscapeHtml(sLName)
            + QStringLiteral("</div>")
          << Tabs(4) + QStringLiteral("</div></a>");
}

// The end of the index with the frame on sSrc; then the index and both style
// sheets are written.
void FinishSite(QStringList &index, const QString &sSrc, const QString &sDir, const QString &sPageDir)
{
    // Closes the left-hand div opened by IndexStart, so no menu entry can be added after this.
    // Since it runs after the pages, an exception during the run leaves the pages saved so far but
    // no newly written index.
    index << Tabs(2) + QStringLiteral("</div>") << Tabs(2) + QStringLiteral("<div class=\"split right-box\">")
          << Tabs(3)
            + QStringLiteral(
                "<iframe name=\"main\" width=\"100%\" height=\"100%\" frameborder=\"no\" src=\"%1\"></iframe>")
                  .arg(sSrc)
          << Tabs(2) + QStringLiteral("</div>") << Tabs(1) + QStringLiteral("</body>") << QStringLiteral("</html>");
    SaveHtml(sDir + QStringLiteral("index.html"), index);
    TTableSpecificationHtml::OutputCSS(sDir + QStringLiteral("velq.css"));
    TTableSpecificationHtml::OutputCSS(sPageDir + QStringLiteral("velq.css"));
}

void SavePage(
    const QString &sFileName, const QString &sSystemName, const QString &sSubSystemName, const QStringList &body)
{
    // The whole page is composed in memory and saved in one go. An entry of the body may itself
    // hold many lines, as the joined tag texts do.
    QStringList page = PageHead(QStringLiteral("テーブル定義書"), sSystemName, sSubSystemName);
    page << Tabs(1) + QStringLiteral("<body>") << body << Tabs(1) + QStringLiteral("</body>")
         << QStringLiteral("</html>");
    SaveHtml(sFileName, page);
}

// The sections after the table information, each after a "<br>" line.
QStringList BodySections(const TTableSpecificationTable &t, const TFKList *FkList,
    const TTableSpecificationPages &Pages, bool bEntityMode, bool bWithSchema)
{
    // Columns and the two dictionaries are dereferenced without a test, so the caller must have
    // set them. The other parts are optional: a null pointer or an empty source leaves the section
    // out, while a list that is present but empty still gives a section with headings only.
    QStringList body { QStringLiteral("<br>"),
        TTableSpecificationHtml::ColumnInfoTag(*t.Columns, *t.ColumnLNames, *t.ColumnComments) };
    if (!t.sSource.isEmpty())
        body << QStringLiteral("<br>") << TTableSpecificationHtml::SourceTag(t.sSource);
    if (t.Indexes)
        body << QStringLiteral("<br>") << TTableSpecificationHtml::IndexInfoTag(*t.Indexes);
    if (t.Constraints)
        body << QStringLiteral("<br>") << TTableSpecificationHtml::ConstraintInfoTag(*t.Constraints);
    // Both directions are written together: first the keys this table holds, then the keys that
    // refer to it.
    if (FkList)
        body << QStringLiteral("<br>")
             << TTableSpecificationHtml::FkInfoTag(t.sSchema, t.sTable, *FkList, Pages, bEntityMode, bWithSchema)
             << QStringLiteral("<br>")
             << TTableSpecificationHtml::FkPkInfoTag(t.sSchema, t.sTable, *FkList, Pages, bEntityMode, bWithSchema);
    if (t.Triggers)
        body << QStringLiteral("<br>") << TTableSpecificationHtml::TriggerInfoTag(*t.Triggers, t.sSchema);
    if (t.Properties)
        body << QStringLiteral("<br>") << TTableSpecificationHtml::PropertiesTag(*t.Properties);
    return body;
}

} // namespace

// The key must be spelled as OutputHtml put it into the map: "schema.table" without name quotes,
// or the bare table name when there is no schema. Entity pages are stored under the bare physical
// name.
bool IsTableInOutput(const QString &sSchemaName, const QString &sTableName, const TTableSpecificationPages &Pages)
{
    return Pages.contains(sSchemaName.isEmpty() ? sTableName : sSchemaName + u'.' + sTableName);
}

// Turns a page's file name into a link. A browser would otherwise take "#" as the start of a
// fragment and "%" as the start of an escape.
QString TTableSpecificationHtml::PageHref(const QString &sPageName)
{
    QString s = sPageName;
    // The "%" has to go first. For "a#1.html" this gives "a%231.html"; in the other order the new
    // "%" would be escaped again into "a%25231.html", which names a different file.
    s.replace(u'%', QStringLiteral("%25")).replace(u'#', QStringLiteral("%23"));
    return s;
}

QString TTableSpecificationHtml::TableTitleTag(
    const QString &sSchemaName, const QString &sTableName, const QString &sTableLName)
{
    // The inline width takes precedence over the 100% that the style sheet gives this class.
    QStringList lines { Tabs(1) + QStringLiteral("<div class=\"tableinfo-caption\" style=\"width: 912px;\">"),
        Tabs(2) + QStringLiteral("<table>") };
    AddColGroup(lines, { 300, 300 });
    // The logical name is the heading cell and the physical name the cell beside it, with " . "
    // between schema and table, as in "sales . orders". An empty schema drops the separator as
    // well.
    lines << Tabs(3) + QStringLiteral("<tr>") << Tabs(3) + Th(EscapeHtml(sTableLName))
          << Tabs(3) + EscTd(sSchemaName.isEmpty() ? sTableName : sSchemaName + QStringLiteral(" . ") + sTableName)
          << Tabs(3) + QStringLiteral("</tr>") << Tabs(2) + QStringLiteral("</table>")
          << Tabs(1) + QStringLiteral("</div>")
          << Tabs(1) + QStringLiteral("<div class=\"tableinfo-caption-stuffing\"></div>");
    // The caption has a fixed position and takes no room in the page, so the "stuffing" div holds
    // the space; without it the first section would lie under the caption.
    return JoinLines(lines);
}

QString TTableSpecificationHtml::TableInfoTag(const QString &sSystemName, const QString &sSubSystemName,
    const QString &sAuthor, const QString &sToday, const QString &sComment, const QString &sOptionalName,
    const QString &sOptionalValue, bool bEntityMode)
{
    // The information table of a page. The optional row carries the product name for tables and
    // the entity's tag under a configurable caption for entities.
    QStringList lines { Tabs(1) + QStringLiteral("<table>"),
        Tabs(2) + QStringLiteral("<caption>")
            + (bEntityMode ? QStringLiteral("エンティティ情報") : QStringLiteral("テーブル情報"))
            + QStringLiteral("</caption>") };
    AddColGroup(lines, { 150, 305, 150, 305 });
    // The date goes through Td as it is, while the names are escaped.
    lines << Tabs(2) + QStringLiteral("<tr>") << Tabs(3) + Th(QStringLiteral("システム名"))
          << Tabs(3) + EscTd(sSystemName) << Tabs(3) + Th(QStringLiteral("作成者")) << Tabs(3) + EscTd(sAuthor)
          << Tabs(2) + QStringLiteral("</tr>") << Tabs(2) + QStringLiteral("<tr>")
          << Tabs(3) + Th(QStringLiteral("サブシステム名")) << Tabs(3) + EscTd(sSubSystemName)
          << Tabs(3) + Th(QStringLiteral("作成日")) << Tabs(3) + Td(sToday) << Tabs(2) + QStringLiteral("</tr>");
    // The name alone decides: with an empty one the row is dropped even if there is a value.
    if (!sOptionalName.isEmpty())
        lines << Tabs(2) + QStringLiteral("<tr>") << Tabs(3) + Th(EscapeHtml(sOptionalName))
              << Tabs(3) + QStringLiteral("<td colspan=\"3\">") + EscapeHtml(sOptionalValue) + QStringLiteral("</td>")
              << Tabs(2) + QStringLiteral("</tr>");
    lines << Tabs(2) + QStringLiteral("<tr>")
          << Tabs(3) + QStringLiteral("<td colspan=\"4\"><b>備考</b><br>") + EscapeHtml(sComment)
            + QStringLiteral("</td>")
          << Tabs(2) + QStringLiteral("</tr>") << Tabs(1) + QStringLiteral("</table>");
    return JoinLines(lines);
}

QString TTableSpecificationHtml::ColumnInfoTag(
    const TColumnList &ColumnList, const TCommentDictionary &dicColumnLNames, const TCommentDictionary &dicComments)
{
    TGrid grid(QStringLiteral("カラム情報"), { 30, 170, 170, 200, 80, 120, 140 },
        { u"論理名", u"物理名", u"データ型", u"Not Null", u"デフォルト", u"備考" });
    // Fetched once before the loop, since NotNullText needs the whole key list for each column to
    // settle its cell from the flag, the name and the key.
    const QString sPrimaryKeys = ColumnList.PrimaryKeys();
    for (qsizetype i = 0; i < ColumnList.Count(); ++i) {
        const std::shared_ptr<TColumnInfo> column = ColumnList.GetColumnInfo(i);
        // Logical name and comment aren't part of the column information; both are looked up in
        // their dictionaries by the column's physical name.
        grid.AddRow({ EscTd(dicColumnLNames.Get(column->Name())), EscTd(column->Name()), EscTd(column->DataType()),
            Td(NotNullText(column->IsNotNull(), column->Name(), sPrimaryKeys)), EscTd(column->DefalutValue()),
            EscTd(dicComments.Get(column->Name())) });
    }
    return grid.Text();
}

QString TTableSpecificationHtml::SourceTag(const QString &sSource)
{
    QStringList lines { Tabs(1) + QStringLiteral("<table>") };
    AddColGroup(lines, { 910 });
    // The source is added without leading tabs, because whitespace inside a pre element is
    // displayed. The line break right after the opening pre tag is dropped by HTML parsers, so the
    // text starts without an empty line.
    lines << Tabs(2) + QStringLiteral("<caption>ソース</caption>") << Tabs(2) + QStringLiteral("<tr>")
          << Tabs(3) + Th(QStringLiteral("ソース")) << Tabs(2) + QStringLiteral("</tr>")
          << Tabs(2) + QStringLiteral("<tr>") << Tabs(3) + QStringLiteral("<td>") << Tabs(4) + QStringLiteral("<pre>")
          << EscapeHtml(sSource) << Tabs(4) + QStringLiteral("</pre>") << Tabs(3) + QStringLiteral("</td>")
          << Tabs(2) + QStringLiteral("</tr>") << Tabs(1) + QStringLiteral("</table>");
    return JoinLines(lines);
}

QString TTableSpecificationHtml::IndexInfoTag(const TIndexList &IndexList)
{
    TGrid grid(QStringLiteral("インデックス情報"), { 30, 170, 170, 70, 470 },
        { u"インデックス名", u"カラムリスト", u"ユニーク", u"オプション" });
    for (qsizetype i = 0; i < IndexList.Count(); ++i) {
        const std::shared_ptr<TIndexInfo> index = IndexList.GetIndexInfo(i);
        // The name comes from the list of names and the rest from the information object at the
        // same position, so the two must be indexed alike.
        grid.AddRow({ EscTd(IndexList.IndexList().Strings(i)), EscTd(index->ColumnNameAndPropertyList()),
            Td(UniqueText(*index)), EscTd(index->Option()) });
    }
    return grid.Text();
}

QString TTableSpecificationHtml::ConstraintInfoTag(const TConstraintList &ConstraintList)
{
    TGrid grid(QStringLiteral("制約情報"), { 30, 170, 170, 540 }, { u"制約名", u"種類", u"制約定義" });
    for (qsizetype i = 0; i < ConstraintList.Count(); ++i) {
        const std::shared_ptr<TConstraintInfo> c = ConstraintList.GetConstraintInfo(i);
        grid.AddRow({ EscTd(c->ConstraintName), EscTd(c->ConstraintType), EscTd(c->ConstraintContents) });
    }
    return grid.Text();
}

QString TTableSpecificationHtml::FkInfoTag(const QString &sSchemaName, const QString &sTableName, const TFKList &FkList,
    const TTableSpecificationPages &Pages, bool bRelationshipMode, bool bWithSchema)
{
    return FkSection(sSchemaName, sTableName, FkList, Pages, bRelationshipMode, bWithSchema, false);
}

QString TTableSpecificationHtml::FkPkInfoTag(const QString &sSchemaName, const QString &sTableName,
    const TFKList &FkList, const TTableSpecificationPages &Pages, bool bRelationshipMode, bool bWithSchema)
{
    return FkSection(sSchemaName, sTableName, FkList, Pages, bRelationshipMode, bWithSchema, true);
}

QString TTableSpecificationHtml::TriggerInfoTag(const TTriggerList &TriggerList, const QString &sDefaultSchema)
{
    TGrid grid(QStringLiteral("トリガー情報"), { 30, 170, 170, 170, 370 },
        { u"トリガー名", u"イベント", u"タイミング", u"条件" });
    for (qsizetype i = 0; i < TriggerList.Count(); ++i) {
        const std::shared_ptr<TTriggerInfo> t = TriggerList.GetTriggerInfo(i);
        // A trigger in the table's own schema is shown by its bare name. For one in another schema
        // the entry of the trigger list at the same position is used instead.
        grid.AddRow({ EscTd(t->SchemaName == sDefaultSchema ? t->TriggerName : TriggerList.TriggerList().Strings(i)),
            EscTd(TriggerEventText(*t)), EscTd(TriggerTimingText(t->Timing)), EscTd(t->WhenExpression) });
    }
    return grid.Text();
}

QString TTableSpecificationHtml::PropertiesTag(const QStringList &ssProperties)
{
    TGrid grid(QStringLiteral("RDBMS固有の情報"), { 30, 250, 630 }, { u"プロパティ名", u"プロパティ値" });
    for (const QString &sLine : ssProperties) {
        // Each line holds a name and a value in one string, and SplitProperty takes them apart for
        // the two cells.
        const auto [sName, sValue] = SplitProperty(sLine);
        grid.AddRow({ EscTd(sName), EscTd(sValue) });
    }
    return grid.Text();
}

void TTableSpecificationHtml::OutputHtml(const QString &sFolder, const TNamedList &ssTableNames,
    TKqExConnection &Connection, const TTableSpecificationDocumentOptions &Options,
    const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel)
{
    const QString sDir = WithTrailingSlash(sFolder);
    const QString sTitle = QStringLiteral("テーブル定義書");
    // Created before the page folder is made, so an exception here leaves the disk untouched.
    TTableSpecificationReader reader(Connection, ssTableNames, Options, true);
    // Without schemas, the schema part is cut from the foreign-key names once, ahead of the run,
    // because FkSection prints FkName as it finds it. FkList may be null, in which case there is
    // nothing to shorten.
    if (TFKList *fks = reader.FkList(); fks && !Options.bWithSchema)
        for (qsizetype i = 0; i < fks->Count(); ++i) {
            const std::shared_ptr<TFKInfo> fk = fks->GetFkInfo(i);
            QString sSchema;
            QString sName;
            reader.Split(fk->FkName, sSchema, sName);
            fk->FkName = sName;
        }

    // Page names first, so that links reach pages written later. Without
    // schemas a name already taken by another table keeps its schema.
    const int nCount = int(ssTableNames.Count());
    TTableSpecificationPages pages;
    QStringList pageNames;
    QHash<QString, QString> owners; // page name -> stripped full name
    for (int i = 0; i < nCount; ++i) {
        const QString &sFull = ssTableNames.Strings(i);
        QString sSchema;
        QString sTable;
        reader.Split(sFull, sSchema, sTable);
        const QString sKey = StripNameQuotes(sFull);
        // Without schemas, "a.orders" becomes "orders.html"; a following "b.orders" finds that
        // name owned by "a.orders" and becomes "b.orders.html". The same full name listed twice is
        // no clash and keeps its page.
        QString sPage
            = ReplacePageNameChars(StripNameQuotes((Options.bWithSchema ? sFull : sTable) + QStringLiteral(".html")));
        if (owners.contains(sPage) && owners.value(sPage) != sKey)
            sPage = ReplacePageNameChars(sKey + QStringLiteral(".html"));
        owners.insert(sPage, sKey);
        pages.insert(sKey, sPage);
        // Holds the names by position, so index i means the same table here, in ssTableNames and
        // in reader.Read.
        pageNames << sPage;
    }

    QStringList index = IndexStart(sTitle, Options.sSystemName, Options.sSubSystemName);
    const QString sPageDir = sDir + QStringLiteral("tables/");
    MakeFolder(sPageDir);
    RunPerTable(nCount, OnProgress, pCancel, [&](int i) {
        const TTableSpecificationTable t = reader.Read(i);
        // The index lies one folder above the pages, hence the "tables/" prefix, which links
        // between pages don't have. The entry is appended in the order of the calls, while its
        // number comes from i.
        AddMenuEntry(index, QStringLiteral("tables/") + PageHref(pageNames[i]), i + 1,
            Options.bWithSchema ? t.sFullName : t.sTable, t.sTypeLabel, t.sLName);
        const QStringList body { TableTitleTag(Options.bWithSchema ? t.sSchema : QString(), t.sTable, t.sLName),
            TableInfoTag(Options.sSystemName, Options.sSubSystemName, Options.sAuthor, reader.Today(), t.sComment,
                QStringLiteral("RDBMS"), reader.Rdbms(), false) };
        // The table information and the sections become one string, so the list passed to SavePage
        // has a single entry.
        SavePage(sPageDir + pageNames[i], Options.sSystemName, Options.sSubSystemName,
            { JoinLines(body + BodySections(t, reader.FkList(), pages, false, Options.bWithSchema)) });
    });
    // The frame opens on the first page. The test is needed because first() must not be called on
    // an empty list.
    FinishSite(index, QStringLiteral("tables/") + (pageNames.isEmpty() ? QString() : PageHref(pageNames.first())), sDir,
        sPageDir);
}

void TTableSpecificationHtml::OutputHtml(const QString &sFolder, const QStringList &ssEntityNames,
    const TERDocument &ERDocument, const TEntitySpecificationOptions &Options,
    const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel)
{
    const QString sDir = WithTrailingSlash(sFolder);
    const QString sPageDir = sDir + QStringLiteral("entities/");
    MakeFolder(sPageDir);
    const std::vector<TEREntity *> entities = FindEntities(ERDocument, ssEntityNames);
    const QStringList comments = TERHelper::CreateTableCommentList(ERDocument);
    // A null list is how the foreign-key option reaches BodySections, which then leaves out both
    // sections. The list is built once for the run and owned here until the last page is written.
    const std::unique_ptr<TFKList> keys = Options.bOutputFk ? TERHelper::CreateFkList(ERDocument) : nullptr;
    // Taken once, so every page shows the same date even if the run passes midnight.
    const QString sToday = TodayText(Options.Now);
    // Filled completely before the run, so that an entity can link to one whose page is written
    // later. The physical name is the key, and a repeated one would replace the earlier entry.
    TTableSpecificationPages pages;
    for (const TEREntity *entity : entities)
        pages.insert(entity->PName(), ReplacePageNameChars(entity->PName() + QStringLiteral(".html")));

    QStringList index = IndexStart(QStringLiteral("エンティティ定義書"), Options.sSystemName, Options.sSubSystemName);
    // This menu entry comes ahead of the entities and already points to domain_list.html, which is
    // saved only after the run. The same option guards both places, so they must be changed
    // together.
    if (!Options.bDomainDecode)
        index << Tabs(4)
                + QStringLiteral(
                    "<a class=\"undecoration-link\" href=\"entities/domain_list.html\" target=\"main\"><div "
                    "class=\"menu-domaininfo\">")
              << Tabs(5) + QStringLiteral("<div class=\"menu-domaininfo-caption\">ドメイン一覧</div>")
              << Tabs(4) + QStringLiteral("</div></a>");
    RunPerTable(int(entities.size()), OnProgress, pCancel, [&](int i) {
        const TEREntity &entity = *entities[size_t(i)];
        const TTableSpecificationTable t = ReadEntity(entity, ERDocument, Options, comments);
        const QString sPage = pages.value(entity.PName());
        AddMenuEntry(index, QStringLiteral("entities/") + PageHref(sPage), i + 1, t.sTable, t.sTypeLabel, t.sLName);
        const QStringList body { TableTitleTag(QString(), t.sTable, t.sLName),
            TableInfoTag(Options.sSystemName, Options.sSubSystemName, Options.sAuthor, sToday, t.sComment,
                Options.sTagCaption, entity.Tag, true) };
        // Entities carry no schema in their titles and links, hence the fixed false, and the true
        // selects the relationship wording of the foreign-key sections.
        SavePage(sPageDir + sPage, Options.sSystemName, Options.sSubSystemName,
            { JoinLines(body + BodySections(t, keys.get(), pages, true, false)) });
    });
    // The first entity's page is what the frame shows, unless a domain list is written below and
    // takes its place.
    QString sFirst = entities.empty() ? QString() : PageHref(pages.value(entities.front()->PName()));
    if (!Options.bDomainDecode) {
        QStringList table { Tabs(2) + QStringLiteral("<table border=\"1\">"),
            Tabs(3) + QStringLiteral("<caption>ドメイン一覧</caption>"), Tabs(3) + QStringLiteral("<colgroup>") };
        for (int n : { 30, 170, 170, 540 })
            table << Tabs(4) + QStringLiteral("<col width=\"%1\">").arg(n);
        table << Tabs(3) + QStringLiteral("</colgroup>") << Tabs(3) + QStringLiteral("<tr>")
              << Tabs(4) + Th(QStringLiteral("No.")) << Tabs(4) + Th(QStringLiteral("ドメイン名"))
              << Tabs(4) + Th(QStringLiteral("データ型")) << Tabs(4) + Th(QStringLiteral("コメント"))
              << Tabs(3) + QStringLiteral("</tr>");
        int n = 0;
        // Numbered from 1 like a grid, but built by hand with its cells one tab deeper and a
        // border attribute on the table.
        for (const auto &domain : ERDocument.DomainList())
            table << Tabs(3) + QStringLiteral("<tr>")
                  << Tabs(4) + QStringLiteral("<td class=\"number-format\">%1</td>").arg(++n)
                  << Tabs(4) + EscTd(domain->Name) << Tabs(4) + EscTd(domain->DataType)
                  << Tabs(4) + EscTd(domain->Comment) << Tabs(3) + QStringLiteral("</tr>");
        table << Tabs(2) + QStringLiteral("</table>");
        SavePage(sPageDir + QStringLiteral("domain_list.html"), Options.sSystemName, Options.sSubSystemName, table);
        sFirst = QStringLiteral("domain_list.html");
    }
    FinishSite(index, QStringLiteral("entities/") + sFirst, sDir, sPageDir);
}

void TTableSpecificationHtml::OutputCSS(const QString &sFileName)
{
    // The sheet is shared by the index and the pages, so one call serves either folder.
    OutputCSS_v2(sFileName);
}

void TTableSpecificationHtml::OutputCSS_v2(const QString &sFileName)
{
    const QString sHeader = CssColor(0xADE787);
    const QString sWhite = CssColor(0xFFFFFF);
    const QString sBadge = CssColor(0x0099FF);
    const QString sBadgeBorder = CssColor(0x00F5FF);
    const QString sLName = CssColor(BlendColor(0x6BA135, clBlack, 10));
    // The common part of the two menu boxes. With the 10px margin and 5px padding on each side,
    // the 300px box takes 320px plus its borders and fits the 350px menu column with room for a
    // scroll bar.
    const QString sMenuBox[] = { QStringLiteral("border: thin solid #aaaaaa;"),
        QStringLiteral("background-color: #eeeeee;"), QStringLiteral("margin-left: 10px;"),
        QStringLiteral("margin-top: 10px;"), QStringLiteral("padding-left: 5px;"),
        QStringLiteral("padding-right: 5px;"), QStringLiteral("width: 300px;") };
    // One declaration for table headings and for menu boxes under the pointer, so both have the
    // same colour.
    const QString sHover = QStringLiteral("background-color: %1;").arg(sHeader);
    QStringList l;
    AddRule(l, QStringLiteral("body {"),
        { QStringLiteral("font-family: \"游ゴシック\", \"ＭＳ Ｐゴシック\",\"sans-serif\";"),
            QStringLiteral("font-size: 9pt;"), QStringLiteral("color: #332211;") });
    AddRule(l, QStringLiteral("h1 {"),
        { QStringLiteral("font-size: 12pt;"), QStringLiteral("font-weight: bold;"),
            QStringLiteral("margin-left: 10px;") });
    // Rounded corners have no effect on a table with collapsed borders, so the borders are kept
    // separate with a spacing of 0.
    AddRule(l, QStringLiteral("table { "),
        { QStringLiteral("background-color: #fdfefc;"), QStringLiteral("border: thin solid #aaaaaa;"),
            QStringLiteral("border-spacing: 0;"), QStringLiteral("border-collapse: separate;"),
            QStringLiteral("border-radius: 5px;"), QStringLiteral("-webkit-border-radius: 5px;"),
            QStringLiteral("-moz-border-radius: 5px;") });
    AddRule(l, QStringLiteral("table caption {"),
        { QStringLiteral("font-size: 9pt;"), QStringLiteral("font-weight: bold;"),
            QStringLiteral("text-align: left;") });
    // The pages write no tbody tag, but HTML parsers put one around the rows, which is what lets
    // these selectors match.
    AddRule(l, QStringLiteral("table tbody tr th {"),
        { QStringLiteral("border: thin solid #aaaaaa;"), QStringLiteral("font-weight: bold;"), sHover,
            QStringLiteral("text-align:left;"), QStringLiteral("font-size: 9pt;"),
            QStringLiteral("word-break: break-word;"), QStringLiteral("padding: 3px;") });
    AddRule(l, QStringLiteral("table tbody tr td { "),
        { QStringLiteral("border: thin solid #aaaaaa;"), QStringLiteral("font-size: 9pt;"),
            QStringLiteral("word-break: break-word;"), QStringLiteral("padding: 3px;") });
    // Lets long source lines wrap at the column's width instead of stretching the table.
    AddRule(l, QStringLiteral("pre {"), { QStringLiteral("text-wrap: wrap;") }, true);
    // Cells draw their own borders, so a corner cell needs rounding too or it would stick out of
    // the table's rounded frame. Its radius is 4px against the table's 5px. Heading and data cells
    // are listed separately, as either may stand in a corner.
    const std::pair<const char *, const char *> corners[] = { { "tr:first-child th:first-child", "top-left" },
        { "tr:first-child th:last-child", "top-right" }, { "tr:last-child th:first-child", "bottom-left" },
        { "tr:last-child th:last-child", "bottom-right" }, { "tr:first-child td:last-child", "top-right" },
        { "tr:last-child td:first-child", "bottom-left" }, { "tr:last-child td:last-child", "bottom-right" } };
    // The first pair gives "table tbody tr:first-child th:first-child{" with
    // "border-top-left-radius:4px; ". The empty line after the group depends on the text of the
    // last selector, so a change to that pair must be made here as well.
    for (const auto &[pSelector, pCorner] : corners)
        AddRule(l, QStringLiteral("table tbody %1{").arg(QLatin1String(pSelector)),
            { QStringLiteral("border-%1-radius:4px; ").arg(QLatin1String(pCorner)) },
            QLatin1String(pSelector) == QLatin1String("tr:last-child td:last-child"));
    AddRule(l, QStringLiteral("iframe {"), { QStringLiteral("border: none solid #ffffff;") }, true);
    AddRule(l, QStringLiteral(".split {"), { QStringLiteral("position: absolute;"), QStringLiteral("height: 100%;") },
        true);
    AddRule(l, QStringLiteral(".left-box {"),
        { QStringLiteral("top: 0px;"), QStringLiteral("width: 350px;"), QStringLiteral("overflow-y: auto;"),
            QStringLiteral("background-color: #efefe8;") });
    // Starts 20px to the right of the 350px menu column, and the width subtracts the same 370px.
    // The prefixed calc comes first so that the standard one wins where a browser knows both.
    AddRule(l, QStringLiteral(".right-box {"),
        { QStringLiteral("top: 0px;"), QStringLiteral("left: 370px;"),
            QStringLiteral("width: -webkit-calc(100% - 370px);"), QStringLiteral("width: calc(100% - 370px);") },
        true);
    AddRule(l, QStringLiteral(".menu-tableinfo {"),
        { sMenuBox[0], sMenuBox[1], sMenuBox[2], sMenuBox[3], sMenuBox[4], sMenuBox[5], sMenuBox[6],
            QStringLiteral("border-radius:4px;") });
    AddRule(l, QStringLiteral(".menu-tableinfo:hover {"), { sHover });
    AddRule(l, QStringLiteral(".menu-tableinfo-no {"), { QStringLiteral("display: inline;") });
    AddRule(l, QStringLiteral(".menu-tableinfo-no:before {"), { QStringLiteral("content: \"[\";") });
    AddRule(l, QStringLiteral(".menu-tableinfo-no:after {"), { QStringLiteral("content: \"]\";") });
    AddRule(l, QStringLiteral(".menu-tableinfo-pname {"),
        { QStringLiteral("display: inline;"), QStringLiteral("overflow-wrap: break-word;") });
    AddRule(l, QStringLiteral(".menu-tableinfo-type {"),
        { QStringLiteral("display: inline;"), QStringLiteral("color: %1;").arg(sWhite),
            QStringLiteral("background-color: %1;").arg(sBadge),
            QStringLiteral("border: thin solid %1;").arg(sBadgeBorder), QStringLiteral("border-radius:3px; "),
            QStringLiteral("padding-left: 3px;"), QStringLiteral("padding-right: 3px;"),
            QStringLiteral("overflow-wrap: break-word;") });
    // Hides the badge when there is no type text; its border and padding would otherwise leave a
    // small coloured mark.
    AddRule(l, QStringLiteral(".menu-tableinfo-type:empty {"), { QStringLiteral("display: none;") });
    AddRule(l, QStringLiteral(".menu-tableinfo-lname {"),
        { QStringLiteral("text-align: right;"), QStringLiteral("color: %1;").arg(sLName),
            QStringLiteral("overflow-wrap: break-word;") });
    // A non-breaking space stands in for a missing logical name, so that the line keeps its height
    // and the menu boxes stay alike. The doubled backslash leaves one in the CSS, where it begins
    // the character escape.
    AddRule(
        l, QStringLiteral(".menu-tableinfo-lname:empty:before {"), { QStringLiteral("content: \"\\00A0\";") }, true);
    AddRule(l, QStringLiteral(".menu-domaininfo {"),
        { sMenuBox[0], sMenuBox[1], sMenuBox[2], sMenuBox[3], sMenuBox[4], sMenuBox[5], sMenuBox[6],
            QStringLiteral("height: 3em;"), QStringLiteral("border-radius:4px;") });
    AddRule(l, QStringLiteral(".menu-domaininfo:hover {"), { sHover });
    AddRule(l, QStringLiteral(".menu-domaininfo-caption {"), { QStringLiteral("none") }, true);
    AddRule(l, QStringLiteral(".undecoration-link { "),
        { QStringLiteral("text-decoration: none;"), QStringLiteral("color: #332211;") });
    AddRule(l, QStringLiteral(".undecoration-link:hover { "),
        { QStringLiteral("text-decoration: none;"), QStringLiteral("color: #332211;") }, true);
    AddRule(l, QStringLiteral(".number-format { "), { QStringLiteral("text-align: right;") }, true);
    // Together 40px of height and 10px of padding above and below make 60px, the height of the
    // stuffing rule further down; change both together, or the caption covers the first section or
    // leaves a gap.
    AddRule(l, QStringLiteral(".tableinfo-caption { "),
        { QStringLiteral("position: fixed;"), QStringLiteral("width: 100%;"), QStringLiteral("top: 0px;"),
            QStringLiteral("height: 40px;"), QStringLiteral("padding-top: 10px;"),
            QStringLiteral("padding-bottom: 10px;"), QStringLiteral("background-color: white;"),
            QStringLiteral("border-bottom: solid 1px #cccccc;") });
    AddRule(l, QStringLiteral(".tableinfo-caption th { "), { QStringLiteral("padding: 10px;") });
    AddRule(l, QStringLiteral(".tableinfo-caption td { "), { QStringLiteral("padding: 10px;") });
    AddRule(l, QStringLiteral(".tableinfo-caption-stuffing { "), { QStringLiteral("height: 60px;") });
    // Saved in UTF-8 like the pages, which matters because the font names in the body rule are not
    // ASCII.
    SaveHtml(sFileName, l);
}
