/*
 * Reads a database catalog into a snapshot and builds diagram objects from it. TERCatalogReader
 * does the queries, either for given names (Read) or for a whole schema (ReadSchema), and the
 * resulting TERCatalogSnapshot is plain data. TERReverse::Build needs no connection: it turns the
 * snapshot into entities, then relationships, and finally lets TERBoxGrid place the boxes. That
 * order matters, since relationships refer to entities by their settled names and boxes are
 * measured with their foreign-key marks. A cancelled read gives no snapshot at all.
 */
#include "er/generate/ERReverse.h"

#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/FKList.h"
#include "db/connection/FieldTypeNames.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "er/model/ERHelper.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "transfer/TableListing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A NUL character becomes a blank, so the text keeps its length. Build passes table and column
// comments through here.
QString WithoutNul(QString s)
{
    return s.replace(QChar(0), QLatin1Char(' '));
}

// Joins the parts without quoting. An empty schema gives the bare object name, with no leading
// dot.
QString PhysicalName(const QString &sSchema, const QString &sObject)
{
    return sSchema.isEmpty() ? sObject : sSchema + QLatin1Char('.') + sObject;
}

// True when each of Names occurs in Among, whatever the letter case or order; an empty Names is
// true as well. Among may hold more, so a test for equal sets needs a comparison of sizes besides,
// as Build does for the parent's key.
bool NamesIn(const QStringList &Names, const QStringList &Among)
{
    for (const QString &sName : Names) {
        if (!Among.contains(sName, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// An index's column list as the model writes it: names and expressions in
// key order with their " desc" marks. An entry that is none of the table's
// columns is an expression the catalog reconstructed; it is kept in
// parentheses, so that DDL writes it as an expression and not as a name.
QString ModelIndexColumns(const TIndexInfo &Index, const std::vector<TERCatalogColumn> &Columns)
{
    // With no columns known, nothing can be told apart, so each entry passes as a column and stays
    // without parentheses.
    const auto isColumn = [&Columns](const QString &sName) {
        return Columns.empty()
            || std::any_of(Columns.cbegin(), Columns.cend(), [&sName](const TERCatalogColumn &Column) {
                   return Column.Name == sName;
               });
    };
    QStringList entries;
    for (qsizetype i = 0; i < Index.ColumnList().Count(); ++i) {
        QString sEntry = Index.ColumnList().Strings(i);
        // With the column name known, "name" stays as it is, while "lower(name)" becomes
        // "(lower(name))". An entry that already starts with a parenthesis and is recognised as an
        // expression is not wrapped a second time.
        if (!isColumn(sEntry) && !(sEntry.startsWith(u'(') && TERCreateDDL::IsIndexExpression(sEntry, false)))
            sEntry = u'(' + sEntry + u')';
        // An entry may come without properties; it then counts as ascending. The mark goes outside
        // the parentheses, as in "(lower(name)) desc".
        const auto Properties = Index.ColumnList().ItemAs<TIndexColumnProperties>(i);
        if (Properties && Properties->IsDescending)
            sEntry += QStringLiteral(" desc");
        entries << sEntry;
    }
    return ERColumnList::Join(entries);
}

// Copies the list into plain records, so that the snapshot does not depend on the connection's
// objects. The values are given by position and must keep the field order of TERCatalogForeignKey:
// the referenced side first, then the referencing one.
std::vector<TERCatalogForeignKey> ForeignKeys(const TFKList &List)
{
    std::vector<TERCatalogForeignKey> Result;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const std::shared_ptr<TFKInfo> Fk = List.GetFkInfo(i);
        Result.push_back(
            {Fk->PkSchemaName, Fk->PkTableName, Fk->PkColumns, Fk->FkSchemaName, Fk->FkTableName, Fk->FkColumns});
    }
    return Result;
}

} // namespace

// Whole words only, so a view named like v_with keeps its head out of the
// query.
QString ERViewQuery(const QString &sSource)
{
    static const QRegularExpression Start(
        QStringLiteral("\\b(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    // The first keyword in the text decides: "create view v as with x as (select 1) select * from
    // x" is cut from "with" on. A source without either word is returned whole.
    const QRegularExpressionMatch Match = Start.match(sSource);
    return Match.hasMatch() ? sSource.mid(Match.capturedStart()) : sSource;
}

// Returns the zero-based place of a column in the key, or -1 when it is not part of it. For the
// key "ID" a column "id" gets 0 if the table has no column spelled "ID"; if it has one, "id" gets
// -1 and "ID" gets 0.
int ERKeyPosition(const QStringList &Keys, const QString &sColumn, const QStringList &Columns)
{
    const qsizetype nExact = Keys.indexOf(sColumn);
    if (nExact >= 0)
        return int(nExact);
    // Letter case decides only where a product reports a key name in
    // another case than the column; a key that names a column exactly
    // belongs to that column alone (id and "Id" are two columns).
    for (qsizetype i = 0; i < Keys.size(); ++i) {
        if (Keys.at(i).compare(sColumn, Qt::CaseInsensitive) == 0 && !Columns.contains(Keys.at(i)))
            return int(i);
    }
    return -1;
}

QString TERCatalogTable::PhysicalName() const
{
    // The leading :: is needed because inside the class the name means this member, which takes no
    // arguments.
    return ::PhysicalName(SchemaName, ObjectName);
}

QStringList TERCatalogTable::ColumnNames() const
{
    QStringList names;
    for (const TERCatalogColumn &Column : Columns)
        names << Column.Name;
    return names;
}

// Gives a type for a column whose catalog type has no usable name. nSize matters for the character
// domains alone: ftWideString with 20 gives "@VARCHAR(20)", as sSize already carries the closing
// parenthesis. Types without a case of their own fall back to FieldTypeToTypeName.
QString FieldTypeToBuiltinDomain(TFieldType FieldType, int nSize)
{
    const QString sSize = QString::number(nSize) + QLatin1Char(')');
    switch (FieldType) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideString:
    case ftWideMemo:
        return QStringLiteral("@VARCHAR(") + sSize;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return QStringLiteral("@INT");
    case ftBoolean:
        return QStringLiteral("@BOOLEAN");
    case ftFloat:
        return QStringLiteral("@DOUBLE");
    case ftCurrency:
    case ftBCD:
        return QStringLiteral("@DECIMAL");
    case ftDate:
        return QStringLiteral("@DATE");
    case ftTime:
        return QStringLiteral("@TIME");
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return QStringLiteral("@DATETIME");
    case ftFixedChar:
    case ftFixedWideChar:
    case ftFMTBcd:
        return QStringLiteral("@CHAR(") + sSize;
    case ftOraInterval:
        return QStringLiteral("INTERVAL");
    default:
        return FieldTypeToTypeName(FieldType);
    }
}

// Lists the full names that pass the chosen kinds, schema and filter. A single "/" both starts and
// ends with a slash, so the test below covers it as well as "//"; an empty filter does not start
// with one and goes on to the shared listing.
QStringList ERListupTables(const TTableList &List, const QString &sSchema, const QString &sFilter,
    const TCommentDictionary *LNames, const TERListupOptions &Options)
{
    // Here an empty pattern between slashes ("/", "//") lists nothing; the
    // shared listing would take "//" for all and "/" for plain text.
    if (sFilter.size() <= 2 && sFilter.startsWith(QLatin1Char('/')) && sFilter.endsWith(QLatin1Char('/')))
        return {};
    TTableListupKinds Kinds;
    Kinds.bTable = Options.bTable;
    Kinds.bView = Options.bView;
    Kinds.bSynonym = Options.bSynonym;
    Kinds.bPartition = Options.bPartition;
    // System tables are in the list only when the caller asked for them.
    Kinds.bSysTable = true;
    const std::unique_ptr<TTableList> Listed = TTableListing::ListupTables(List, Kinds, sSchema, sFilter, LNames);
    QStringList Result;
    for (qsizetype i = 0; i < Listed->Count(); ++i)
        Result.append(Listed->TableList().Strings(i));
    return Result;
}

// ---- Reading

TERCatalogReader::TERCatalogReader(TKqExConnection &Connection)
    : m_Connection(Connection)
{
}

// Reads the named objects and keeps the order of FullNames: entry i of the snapshot belongs to
// name i. It is the lenient way to read, as failing foreign keys, column details or indexes leave
// gaps instead of ending the read. Other failures, such as that of the primary key query, still
// reach the caller.
std::optional<TERCatalogSnapshot> TERCatalogReader::Read(const TTableList &List, const QStringList &FullNames)
{
    // The run scope needs the reservation's token, so the reservation comes first. Being locals,
    // they are released in reverse order on each way out, whether by return, cancellation or
    // exception.
    const TKqBusyReservation Reservation = m_Connection.ReserveBusy();
    const TKqRunScope Scope(m_Connection.BusyState(), Reservation.Token());
    const TKqERDocumentDetach Detach(m_Connection, !bUseERFile);

    TERCatalogSnapshot Snapshot;
    Snapshot.RDBMSType = TERHelper::TypeOfConnection(m_Connection);
    // Sized once before any reference into it is taken, because growing the vector later would
    // invalidate those references.
    Snapshot.Tables.resize(FullNames.size());
    for (qsizetype i = 0; i < FullNames.size(); ++i) {
        TERCatalogTable &Table = Snapshot.Tables[i];
        m_Connection.SepalateFullObjectName(FullNames[i], Table.SchemaName, Table.ObjectName);
        // A name that is not in the list gives no info and is treated as a plain table.
        const std::shared_ptr<TTableInfo> Info = List.GetTableInfo(FullNames[i]);
        Table.View = Info && (Info->IsView() || Info->IsMaterializedView());
        Table.MaterializedView = Info && Info->IsMaterializedView();
    }
    CacheSchemaColumns(Snapshot);

    try {
        // Asked for without a schema or table name, so the answer may name tables outside this
        // snapshot. Build leaves out a foreign key when it finds no entity for one of its ends.
        Snapshot.ForeignKeys = ForeignKeys(*m_Connection.CreateFkList(QString(), QString()));
    } catch (const std::exception &) {
        // Without foreign keys the diagram is still worth building.
        Snapshot.ForeignKeys.clear();
    }
    const std::unique_ptr<TCommentDictionary> LNames = m_Connection.CreateTableLNameList(QString(), CommentMode);
    const std::unique_ptr<TCommentDictionary> Comments = m_Connection.CreateTableCommentList(QString(), CommentMode);

    for (qsizetype i = 0; i < FullNames.size(); ++i) {
        // Cancellation is looked at between tables, so a query already running is finished first.
        // What has been read so far is dropped.
        if (CancelFlag && CancelFlag->load())
            return std::nullopt;
        TERCatalogTable &Table = Snapshot.Tables[i];
        Table.LName = LNames->Get(FullNames[i]);
        Table.Comment = Comments->Get(FullNames[i]);
        // Here a materialized view is read by its source alone, whereas ReadSchema reads its
        // columns as well.
        if (Table.View)
            ReadViewSource(Table, FullNames[i]);
        else
            ReadTable(Table, FullNames[i], false);
        // Called after the table is done and counting from 1: the third of ten reports 3 and 10.
        if (OnProgress)
            OnProgress(int(i + 1), int(FullNames.size()));
    }
    return Snapshot;
}

// Reads the tables of one schema, and its views if asked. Unlike Read it is strict: a failure of
// the foreign keys, column details or indexes ends it with the exception. RDBMSType is not filled
// in, so a Build from this snapshot leaves the document's type alone.
std::optional<TERCatalogSnapshot> TERCatalogReader::ReadSchema(const QString &sSchema, bool bViews)
{
    const TKqBusyReservation Reservation = m_Connection.ReserveBusy();
    const TKqRunScope Scope(m_Connection.BusyState(), Reservation.Token());
    const TKqERDocumentDetach Detach(m_Connection, !bUseERFile);
    // Cleared before the first query, so that the lists below are not answered from what an
    // earlier read left in the caches.
    m_Connection.ClearTableListCache();
    m_Connection.ClearTableColumnCache();

    // Names and comments are also found under the object part of their key,
    // for products whose quoted full name leaves the schema out.
    const auto WithObjectParts = [this](std::unique_ptr<TCommentDictionary> Dictionary) {
        for (const QString &sKey : Dictionary->Keys()) {
            QString sKeySchema;
            QString sObject;
            m_Connection.SepalateFullObjectName(sKey, sKeySchema, sObject);
            // A text stored under "S.T" can then be found under "T" too. A key without a schema
            // part is already in that form and needs no second entry.
            if (!sKeySchema.isEmpty())
                Dictionary->Put(sObject, Dictionary->Get(sKey));
        }
        return Dictionary;
    };
    const std::unique_ptr<TCommentDictionary> LNames
        = WithObjectParts(m_Connection.CreateTableLNameList(sSchema, CommentMode));
    const std::unique_ptr<TCommentDictionary> Comments
        = WithObjectParts(m_Connection.CreateTableCommentList(sSchema, CommentMode));
    const std::unique_ptr<TTableList> List = m_Connection.CreateTableList(sSchema, false, bViews);

    TERCatalogSnapshot Snapshot;
    Snapshot.ForeignKeys = ForeignKeys(*m_Connection.CreateFkList(QString(), QString()));
    Snapshot.Tables.resize(List->Count());
    for (qsizetype i = 0; i < List->Count(); ++i) {
        const std::shared_ptr<TTableInfo> Info = List->GetTableInfo(i);
        TERCatalogTable &Table = Snapshot.Tables[i];
        Table.SchemaName = Info->SchemaName;
        Table.ObjectName = Info->TableName;
        Table.View = Info->IsView() || Info->IsMaterializedView();
        Table.MaterializedView = Info->IsMaterializedView();
        Table.Synonym = Info->IsSynonym();
    }
    CacheSchemaColumns(Snapshot);

    for (qsizetype i = 0; i < List->Count(); ++i) {
        if (CancelFlag && CancelFlag->load())
            return std::nullopt;
        TERCatalogTable &Table = Snapshot.Tables[i];
        const QString sQuoted = m_Connection.SafedFullObjectName(Table.SchemaName, Table.ObjectName);
        // Tries the quoted full name first and then the plain physical name. An empty text counts
        // as not found, so the second key gets its chance.
        const auto Lookup = [&](const TCommentDictionary &Dictionary) {
            const QString sText = Dictionary.Get(sQuoted);
            return sText.isEmpty() ? Dictionary.Get(Table.PhysicalName()) : sText;
        };
        Table.LName = Lookup(*LNames);
        Table.Comment = Lookup(*Comments);
        // A materialized view may stand in the diagram as a view or as an
        // entity, so it is read as both.
        if (Table.View)
            ReadViewSource(Table, List->TableList().Strings(i));
        if (!Table.View || Table.MaterializedView)
            ReadTable(Table, sQuoted, true);
        if (OnProgress)
            OnProgress(int(i + 1), int(List->Count()));
    }
    return Snapshot;
}

// Has to run after the View flags are set and before the first ReadTable, or its single query
// saves nothing. Plain views are not counted, as their columns are not read. With twelve tables in
// schema A and three in B, A's columns are fetched together and B's table by table.
void TERCatalogReader::CacheSchemaColumns(const TERCatalogSnapshot &Snapshot)
{
    // Many tables of one schema: one question for all their columns.
    QHash<QString, int> SchemaCounts;
    for (const TERCatalogTable &Table : Snapshot.Tables) {
        if (!Table.View || Table.MaterializedView)
            ++SchemaCounts[Table.SchemaName];
    }
    for (auto it = SchemaCounts.cbegin(); it != SchemaCounts.cend(); ++it) {
        if (it.value() >= 10)
            m_Connection.CacheSchemaColumnList(it.key());
    }
}

// The kind asked for must agree with the object, so MaterializedView has to be set before this
// call.
void TERCatalogReader::ReadViewSource(TERCatalogTable &Table, const QString &sFullName)
{
    Table.Source = m_Connection.GetSource(sFullName,
        Table.MaterializedView ? QStringLiteral("MATERIALIZED VIEW") : QStringLiteral("VIEW"), QStringLiteral("0"));
}

// Fills in the key, columns and indexes of one table. bStrict decides about two failures: when
// false, missing column details fall back to the plainer column list and an index failure is
// swallowed; when true, both are passed on. The primary key, the comments and the fallback list
// itself lie outside the try blocks, so their failures go to the caller in both modes.
void TERCatalogReader::ReadTable(TERCatalogTable &Table, const QString &sFullName, bool bStrict)
{
    Table.PrimaryKey = m_Connection.GetTablePrimaryKey(sFullName);
    std::unique_ptr<TColumnList> Columns;
    try {
        Columns = m_Connection.CreateTableColumnDetailList(sFullName);
    } catch (const std::exception &) {
        if (bStrict)
            throw;
        Columns = m_Connection.CreateTableColumnList(sFullName);
    }
    const std::unique_ptr<TCommentDictionary> ColumnLNames
        = m_Connection.CreateTableColumnLName(sFullName, CommentMode);
    const std::unique_ptr<TCommentDictionary> ColumnComments
        = m_Connection.CreateTableColumnComment(sFullName, CommentMode, false);
    for (qsizetype i = 0; i < Columns->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> Column = Columns->GetColumnInfo(i);
        // The values are given by position in the field order of TERCatalogColumn. The columns
        // must be complete before the indexes are read, because ModelIndexColumns uses them to
        // tell a column from an expression.
        Table.Columns.push_back(
            { Column->Name(), Column->DataType(), Column->NDataType(), Column->nSize(), Column->IsNotNull(),
                Column->DefalutValue(), ColumnLNames->Get(Column->Name()), ColumnComments->Get(Column->Name()) });
    }
    try {
        const std::unique_ptr<TIndexList> Indexes = m_Connection.CreateIndexList(sFullName);
        for (qsizetype i = 0; i < Indexes->Count(); ++i) {
            const std::shared_ptr<TIndexInfo> Index = Indexes->GetIndexInfo(i);
            // The column list is kept in two forms: the bare names, which Build compares with the
            // primary key, and the form with expressions and "desc" marks, which goes into the
            // model.
            Table.Indexes.push_back({ Index->IndexName(), Index->IsPrimaryKey(), Index->IsUnique(),
                Index->IsUniqueConstraint(), Index->ColumnNameList(), ModelIndexColumns(*Index, Table.Columns),
                Index->Option() });
        }
    } catch (const std::exception &) {
        if (bStrict)
            throw;
        // The indexes read so far stand; the rest of this table's are skipped.
    }
}

// ---- Building

namespace {

// Room between boxes, and between a new row and the one above it.
constexpr int kBoxGap = 100;

// A multi-page object has a position on the current page or none, while a single-page object knows
// whether it is there. An object of neither kind counts as not on the page.
bool OnCurrentPage(const TERObject &Object)
{
    if (const auto *Boxed = dynamic_cast<const TERMultiPageObject *>(&Object))
        return Boxed->CurrentPosition() != nullptr;
    if (const auto *Single = dynamic_cast<const TERPageObject *>(&Object))
        return Single->IsOnCurrentPage();
    return false;
}

} // namespace

// A surface the document measures its text on while boxes are placed: its
// own when it has one, else an image of its own where the program has fonts.
class TERBoxGrid::TMeasure
{
public:
    // There are three outcomes. A canvas the document already has is used and left alone.
    // Otherwise a painter on a private image is lent to it, and m_bOwn notes that it must be taken
    // back. Without a QGuiApplication there is no font support to measure with, and Ready stays
    // false.
    explicit TMeasure(TERDocument &Document)
        : m_Document(Document)
    {
        if (Document.Graphics()) {
            m_bReady = true;
            return;
        }
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        // One pixel is enough, since the image is there to measure text on and not to be seen.
        m_Image = QImage(1, 1, QImage::Format_RGB32);
        m_Painter.begin(&m_Image);
        Document.SetCanvas(&m_Painter);
        m_bOwn = m_bReady = true;
    }
    ~TMeasure()
    {
        if (!m_bOwn)
            return;
        // The document must let go of the painter before it ends, or it would keep a pointer to a
        // painter that is about to be destroyed.
        m_Document.SetCanvas(nullptr);
        m_Painter.end();
    }
    // A copy would take back the canvas a second time.
    TMeasure(const TMeasure &) = delete;
    TMeasure &operator=(const TMeasure &) = delete;

    bool Ready() const { return m_bReady; }

private:
    TERDocument &m_Document;
    // Declared before the painter, so that it is destroyed after it; a painter must not outlive
    // the image it paints on.
    QImage m_Image;
    QPainter m_Painter;
    bool m_bOwn = false;
    bool m_bReady = false;
};

// Sets the area that Place fills. One start uses the current page and goes below what stands
// there; otherwise the first page gives the limits and the top stays at its initial value. If
// there is no page, the limits keep their initial values too.
TERBoxGrid::TERBoxGrid(TERDocument &Document, TStart Start)
    : m_Document(Document)
    , m_Measure(std::make_unique<TMeasure>(Document))
{
    if (Start == bsAfterLastRow && !m_Measure->Ready()) {
        m_nRight = m_nBottom = 1900;
        return;
    }
    const TERPage *Page = Start == bsAfterLastRow ? Document.GetCurrentPageInfo()
        : Document.Pages().Count() > 0                 ? Document.Pages().Page(0)
                                                       : nullptr;
    if (Page) {
        // Leaves a margin of 100 at the right and bottom: a page 2000 wide gives a limit of 1900.
        m_nRight = Page->Width() - 100;
        m_nBottom = Page->Height() - 100;
    }
    if (Start != bsAfterLastRow)
        return;
    // The rectangles read below have to be up to date, so the objects are fitted first.
    Document.Fit();
    for (const TERObject *Object : Document.Objects()) {
        // Relationships and other objects on the page count as well as boxes. With the lowest edge
        // at 830 the first new row starts at 930, and P2L brings the edge into the units that
        // Place works in.
        if (Object && OnCurrentPage(*Object))
            m_nTop = std::max(m_nTop, Document.P2L(Object->GetPRect().Bottom) + kBoxGap);
    }
    m_nY = m_nTop;
}

// Defined here, where TMeasure is complete; unique_ptr could not delete it from the header, where
// it is only declared.
TERBoxGrid::~TERBoxGrid() = default;

// Besides measuring, this moves the entity to the given place and leaves it there. Place relies on
// that and sets no position of its own after the last measurement.
QSizeF TERBoxGrid::MeasuredSize(TEREntity &Entity, int nX, int nY) const
{
    Entity.SetPosition(m_Document.CurrentPage(), float(nX), float(nY));
    Entity.Fit();
    const TERPosition &Box = Entity.PPosition();
    return QSizeF(m_Document.P2L(Box.Width), m_Document.P2L(Box.Height));
}

// Puts the entity at the next free place, filling rows from left to right, and moves on for the
// one after it. When a new row would pass the bottom limit, filling starts over at m_nTop, and
// boxes may then overlap earlier ones.
void TERBoxGrid::Place(TEREntity &Entity)
{
    if (!m_Measure->Ready()) {
        Entity.SetPosition(m_Document.CurrentPage(), float(m_nX), float(m_nY));
        // Without measurement a box is assumed to fit a cell of 300 by 400. With the right limit
        // at 1900, a row starting at 50 takes seven boxes, the last at 1850; the next step gives
        // 2150 and opens a new row.
        m_nX += 300;
        if (m_nX > m_nRight) {
            m_nX = 50;
            m_nY += 400;
            if (m_nY > m_nBottom)
                m_nY = m_nTop;
        }
        return;
    }
    QSizeF Size = MeasuredSize(Entity, m_nX, m_nY);
    // The first box of a row stays even if it is too wide, since a new row would offer it no more
    // room.
    if (m_nX > 50 && m_nX + Size.width() > m_nRight) {
        m_nX = 50;
        // Uses the height of the tallest box in the finished row, so it must come before the
        // reset: a row at 50 whose tallest box is 340 puts the next one at 490.
        m_nY += m_nRowHeight + kBoxGap;
        m_nRowHeight = 0;
        if (m_nY + Size.height() > m_nBottom)
            m_nY = m_nTop;
        // The first measurement left the entity at the end of the old row, so this call is also
        // what moves it to the new one.
        Size = MeasuredSize(Entity, m_nX, m_nY);
    }
    // Rounded up, so that a fraction does not eat into the gap: a box 210.4 wide moves the next
    // one by 311.
    m_nX += int(std::ceil(Size.width())) + kBoxGap;
    m_nRowHeight = std::max(m_nRowHeight, int(std::ceil(Size.height())));
}

// Adds the snapshot's tables and views to the document. The new objects are added to what the
// document already holds, so a foreign key may also tie a new table to one that was there before.
void TERReverse::Build(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const
{
    // The product is set first, so that the entities are made in a document that already has its
    // type.
    if (Snapshot.RDBMSType)
        Document.SetRDBMSType(*Snapshot.RDBMSType);
    // Made before any new entity is added, so that a start below the last row takes account of the
    // earlier objects alone. It lives until the end of Build, and with it the surface used for
    // measuring.
    TERBoxGrid Grid(Document);
    std::vector<TEREntity *> NewEntities;
    // The entities built here by their physical names as read, exactly: a
    // product may hold two tables whose names differ only in letter case.
    QHash<QString, TEREntity *> Built;
    std::vector<std::pair<TEREntity *, QString>> ShortNames;

    for (const TERCatalogTable &Table : Snapshot.Tables) {
        const QString sPName = Table.PhysicalName();
        const QString sLName = Table.LName.isEmpty() ? sPName : Table.LName;
        std::unique_ptr<TEREntity> Entity;
        if (Table.View) {
            auto View = std::make_unique<TERView>(&Document, sPName, sLName);
            View->Query = ERViewQuery(Table.Source);
            View->MaterializedView = Table.MaterializedView;
            Entity = std::move(View);
        } else {
            Entity = std::make_unique<TEREntity>(&Document, sPName, sLName);
            // Splitting an empty text would give a list with one empty name, so a table without a
            // key is handled apart.
            const QStringList Keys
                = Table.PrimaryKey.isEmpty() ? QStringList() : Table.PrimaryKey.split(QLatin1Char(','));
            const QStringList ColumnNames = Table.ColumnNames();
            for (const TERCatalogColumn &Column : Table.Columns) {
                auto Attribute = std::make_unique<TERAttribute>();
                Attribute->PName = Column.Name;
                Attribute->LName = Column.LName.isEmpty() ? Column.Name : Column.LName;
                // A type text that begins with a parenthesis has no type name, so a built-in
                // domain is derived from the field type and size instead.
                Attribute->DataType = Column.DataType.startsWith(QLatin1Char('('))
                    ? FieldTypeToBuiltinDomain(Column.NDataType, Column.nSize)
                    : Column.DataType;
                Attribute->NotNull = Column.NotNull;
                Attribute->KeyIdx = ERKeyPosition(Keys, Column.Name, ColumnNames);
                Attribute->DefaultValue = Column.DefaultValue;
                Attribute->Comment = WithoutNul(Column.Comment);
                Entity->Attributes().AddAttribute(std::move(Attribute));
            }
            // A table for which no columns were read stays in the diagram but out of the DDL,
            // where OutputTable would otherwise stop the whole run on it.
            Entity->NoDDL = Table.Columns.empty();
            for (const TERCatalogIndex &Index : Table.Indexes) {
                // The key is already held in KeyIdx, and OutputTable writes its constraint from
                // there. A unique index on exactly the key's columns in the same order would
                // repeat it, so it is dropped too; a plain index on them is kept.
                if (Index.PrimaryKey || (Index.Unique && Index.Columns == Table.PrimaryKey))
                    continue;
                // These are the type numbers that OutputIndexes reads. The constraint is tested
                // first, because an index behind one may be marked unique as well.
                const int nType = Index.UniqueConstraint ? 2 : Index.Unique ? 1 : 0;
                Entity->AddIndex(Index.Name, nType, Index.ColumnsWithProperties, Index.Option);
            }
        }
        Entity->Comment = WithoutNul(Table.Comment);
        // A provisional place that puts the entity on the current page; the grid gives the final
        // one at the end.
        Entity->SetPosition(Document.CurrentPage(), 50, 50);
        // The raw pointers are taken before ownership moves to the document, and stay valid
        // because moving the unique_ptr does not move the entity.
        NewEntities.push_back(Entity.get());
        Built.insert(sPName, Entity.get());
        ShortNames.emplace_back(Entity.get(), Table.ObjectName);
        Document.AddObj(std::move(Entity));
    }

    // The short names are settled before any relationship names an entity,
    // so that no relationship end can follow a rename of another table whose
    // name differs only in case.
    if (!Options.bUseSchema) {
        for (const auto &[Entity, sShort] : ShortNames) {
            const QString sOld = Entity->PName();
            // The first table to claim a short name gets it: of a.T and b.T, read in this order,
            // the first becomes T and the second stays b.T. A name already used in the document is
            // not taken over either.
            if (sShort == sOld || Document.SearchEntity(sShort))
                continue;
            // The notice goes out while the entity still has its old name. The logical name
            // follows only if it was the same as the physical one, so a name taken from the
            // catalog is kept.
            Document.NotifyRenameEntity(Entity, sOld, sShort);
            if (Entity->LName() == sOld)
                Entity->SetLName(sShort);
            Entity->SetPName(sShort);
        }
    }

    if (Options.bRelationFromFk) {
        const auto End = [&](const QString &sSchema, const QString &sTable) -> TEREntity * {
            const QString sName = PhysicalName(sSchema, sTable);
            // Built still uses the full names as read, even for entities renamed above, and so
            // matches the catalog's foreign keys exactly. The document is asked second, for tables
            // that this call did not create.
            TEREntity *Entity = Built.value(sName);
            return Entity ? Entity : Document.SearchEntity(sName);
        };
        for (const TERCatalogForeignKey &Fk : Snapshot.ForeignKeys) {
            TEREntity *Parent = End(Fk.PkSchemaName, Fk.PkTableName);
            TEREntity *Child = End(Fk.FkSchemaName, Fk.FkTableName);
            if (!Parent || !Child)
                continue;
            auto Relation = std::make_unique<TERRelation>(&Document);
            // The entity's present name is used and not the catalog's, because it may have been
            // shortened.
            Relation->SetEntityPName1(Parent->PName());
            Relation->Attributes1 = Fk.PkColumns;
            Relation->RelationType1 = rtZeroOne;
            Relation->SetEntityPName2(Child->PName());
            Relation->Attributes2 = Fk.FkColumns;
            Relation->RelationType2 = rtZeroUpper;
            // Skipping empty parts makes a parent without a key give an empty list, which then
            // differs in size from the foreign key's columns.
            const QStringList ParentKeys = Parent->GetPk().split(QLatin1Char(','), Qt::SkipEmptyParts);
            const QStringList ParentColumns = Fk.PkColumns.split(QLatin1Char(','));
            // Dependent means that the foreign key refers to the parent's whole primary key and
            // lies wholly within the child's. order_items with the key order_id,line_no depends on
            // orders with the key order_id; invoices with order_id outside its key does not.
            Relation->Dependence = ParentColumns.size() == ParentKeys.size() && NamesIn(ParentColumns, ParentKeys)
                && NamesIn(Fk.FkColumns.split(QLatin1Char(',')), Child->GetPk().split(QLatin1Char(',')));
            PlaceNewRelation(Document, *Relation, m_Random);
            Relation->LineColor = Options.RelationFromFkColor;
            Relation->CheckRelationType();
            Document.AddObj(std::move(Relation));
        }
    }
    // Runs after the foreign keys, so that a relationship already made from one is found by the
    // estimate and not added again.
    if (Options.bEstimateRelation)
        TEREstimateRelation::EstimateRelation(Document, Options.EstimateRelationColor, m_Random);
    // Needs the finished set of relationships, so it comes after both ways of making them.
    Document.SetupFkFlag();
    // Placed last, so that each box is measured with its foreign-key marks.
    for (TEREntity *Entity : NewEntities)
        Grid.Place(*Entity);
}
