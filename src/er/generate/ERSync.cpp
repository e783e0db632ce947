/*
 * Brings an ER diagram into line with a database catalog: it reads a snapshot, then rewrites
 * entities, views, indexes and relationships in the document to match. The read finishes before
 * the document is touched, so a cancelled or failed read leaves the diagram as it was. Apply wraps
 * the rewrite so that an exception restores the text saved beforehand. The rewrite is a mark and
 * sweep over OpeTag: objects in scope are marked, those the snapshot confirms lose the mark, and
 * entities and relationships still marked at the end are deleted. Scope and table matching live in
 * helpers which DeletedEntityCount shares, so the count follows the same rules as the run.
 */
#include "er/generate/ERSync.h"

#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

// A run's mark of objects the database has not yet confirmed.
const QString kUnconfirmed = QStringLiteral("*");

// Builds foreign-key end names in the same form as TERCatalogTable::PhysicalName, so both can be
// compared with entity names.
QString PhysicalName(const QString &sSchema, const QString &sObject)
{
    return sSchema.isEmpty() ? sObject : sSchema + QLatin1Char('.') + sObject;
}

// Takes its argument by value, so the catalog text itself stays unchanged; each NUL becomes one
// space and the length is kept.
QString WithoutNul(QString s)
{
    return s.replace(QChar(0), QLatin1Char(' '));
}

// What an attribute held before its entity was refreshed.
struct TPreviousValues
{
    // These are copies, because the attributes they come from are cleared before the new ones are
    // built.
    QString LName;
    QString DataType;
    QString Comment;
    TColor Color = -1;
};

// An entity whose name carries a schema other than the one synchronised
// belongs to another part of the database, which this run did not read.
bool InOtherSchema(const TERObject *Object, const QString &sSchema)
{
    const auto *Entity = dynamic_cast<const TEREntity *>(Object);
    if (!Entity || sSchema.isEmpty())
        return false;
    // With schema "sales", "hr.emp" gives "hr" and is foreign, while "emp" has no dot and counts
    // as belonging to the synchronised schema.
    const qsizetype nDot = Entity->PName().indexOf(QLatin1Char('.'));
    return nDot >= 0 && !ERSameText(Entity->PName().left(nDot), sSchema);
}

// The first line of a comment: before its first tab, then before its first
// carriage return.
QString FirstLine(const QString &sComment)
{
    // "Name<tab>detail" gives "Name"; an empty comment gives an empty string, which the caller
    // tests for.
    return sComment.section(QLatin1Char('\t'), 0, 0).section(QLatin1Char('\r'), 0, 0);
}

// Takes the old object out and puts a new one of the other kind at its
// places on every page; nothing else carries over.
TEREntity *ReplaceKind(TERDocument &Document, TEREntity &Old, bool bView, const QString &sName)
{
    std::unique_ptr<TEREntity> New = bView ? std::make_unique<TERView>(&Document, sName, sName)
                                           : std::make_unique<TEREntity>(&Document, sName, sName);
    // Positions are copied while the old object still exists. Coordinates are rounded to whole
    // units, so 10.6 becomes 11.
    for (const TERPagePosition &Position : Old.LPositions())
        New->SetPosition(
            Position.sPage, float(std::rint(Position.Position->Left)), float(std::rint(Position.Position->Top)));
    // The selection holds plain pointers, so the old object must leave it before it is destroyed.
    // The replacement is not selected in its place.
    Document.SelectedObjects().removeAll(&Old);
    // Freed owns the old object and destroys it on return, so callers must go on with the returned
    // pointer and drop their own.
    const std::unique_ptr<TERObject> Freed = Document.DelObj(&Old);
    return static_cast<TEREntity *>(Document.AddObj(std::move(New)));
}

} // namespace

const QString TERSync::UndoCaption = QStringLiteral("同期処理(DB→ER図)");

// Builds a reader from the options and returns its snapshot, or null when cancelled. Catalog
// errors pass through to the caller.
std::optional<TERCatalogSnapshot> TERSync::Read(TKqExConnection &Connection) const
{
    TERCatalogReader Reader(Connection);
    Reader.CommentMode = Options.CommentMode;
    // Names and comments must come from the database here; with the ER document attached, the
    // diagram's own values could come back as if the catalog held them.
    Reader.bUseERFile = false;
    Reader.OnProgress = OnProgress;
    Reader.CancelFlag = CancelFlag;
    return Reader.ReadSchema(Options.sSchema, Options.bSyncView);
}

// Returns false only when the read was cancelled, in which case the document is untouched. Errors
// are thrown, not reported through the result.
bool TERSync::Run(TKqExConnection &Connection, TERDocument &Document) const
{
    const std::optional<TERCatalogSnapshot> Snapshot = Read(Connection);
    if (!Snapshot)
        return false;
    Apply(*Snapshot, Document);
    return true;
}

void TERSync::Apply(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const
{
    // The whole document is saved as text before the first change, since the catch block rebuilds
    // from it. The modified flag and current page are kept separately and put back by hand after
    // the reload.
    QStringList ssBefore;
    Document.SaveDocument(ssBefore, smComplate);
    const bool bModified = Document.Modified;
    const QString sCurrentPage = Document.CurrentPage();
    try {
        ApplyChanges(Snapshot, Document);
        // This call is inside the try block, so a failure to register the undo step also rolls the
        // diagram back.
        if (OnRegistUndo)
            OnRegistUndo(UndoCaption, Document.Modified);
    } catch (...) {
        // A half-rewritten diagram without an undo step would lose the user's
        // work: the text from before the run comes back.
        Document.Clear();
        Document.OpenDocument(ssBefore, Document.FileName());
        // The page is selected again only if the reloaded document has it.
        if (Document.GetPageInfo(sCurrentPage))
            Document.SetCurrentPage(sCurrentPage);
        Document.Modified = bModified;
        throw;
    }
}

// Gives the objects a run may confirm or delete: the selection or the whole document, without
// empty slots and without entities of another schema. Objects that are not entities, relationships
// among them, pass the schema test whatever they connect.
QList<TERObject *> TERSync::ObjectsInScope(TERDocument &Document) const
{
    QList<TERObject *> Scope;
    for (TERObject *Object :
        Options.bSelectedEntityOnly ? Document.SelectedObjects() : QList<TERObject *>(Document.Objects())) {
        if (Object && !InOtherSchema(Object, Options.sSchema))
            Scope << Object;
    }
    return Scope;
}

// Tries "schema.table" first and the bare table name second, so a diagram drawn without schemas
// still matches. With bSelectedEntityOnly only the selection is searched, and null then means the
// table is left out of the run.
TEREntity *TERSync::MatchedEntity(TERDocument &Document, const TERCatalogTable &Table) const
{
    const QString sFullName = Table.PhysicalName();
    if (Options.bSelectedEntityOnly) {
        TEREntity *Entity = Document.SearchSelectedEntity(sFullName);
        return Entity ? Entity : Document.SearchSelectedEntity(Table.ObjectName);
    }
    TEREntity *Entity = Document.SearchEntity(sFullName);
    return Entity ? Entity : Document.SearchEntity(Table.ObjectName);
}

// Counts entities in scope that no snapshot table matches, without changing the document.
// Unmatched tables put a null into the set, which does no harm because ObjectsInScope never
// returns null.
int TERSync::DeletedEntityCount(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const
{
    QSet<const TERObject *> Matched;
    for (const TERCatalogTable &Table : Snapshot.Tables)
        Matched.insert(MatchedEntity(Document, Table));
    int nCount = 0;
    for (const TERObject *Object : ObjectsInScope(Document)) {
        if (dynamic_cast<const TEREntity *>(Object) && !Matched.contains(Object))
            ++nCount;
    }
    return nCount;
}

// Picks the schema whose tables best cover the diagram. If "users" is in sales and hr, and
// "orders" in sales only, a diagram holding both names scores sales 2 and hr 1, so sales wins.
// With no match at all the current schema is returned.
QString TERSync::DiagramSchema(
    const TERDocument &Document, const TTableList &AllSchemas, const QString &sCurrentSchema)
{
    QHash<QString, QStringList> SchemasOfTable;
    // Kept beside the hash because QHash has no dependable order, and ties are settled by list
    // order.
    QStringList Schemas;
    for (qsizetype i = 0; i < AllSchemas.Count(); ++i) {
        const std::shared_ptr<TTableInfo> Info = AllSchemas.GetTableInfo(i);
        SchemasOfTable[Info->TableName.toCaseFolded()] << Info->SchemaName;
        if (!Schemas.contains(Info->SchemaName))
            Schemas << Info->SchemaName;
    }
    QHash<QString, int> Counts;
    for (const TERObject *Object : Document.Objects()) {
        const auto *Entity = dynamic_cast<const TEREntity *>(Object);
        if (!Entity)
            continue;
        QString sSchema;
        QString sTable;
        TERDocument::SplitSchemaAndName(Entity->PName(), sSchema, sTable);
        for (const QString &sHolder : SchemasOfTable.value(sTable.toCaseFolded())) {
            // An entity without a schema counts for every schema that holds its table; one with a
            // schema counts for that schema alone.
            if (sSchema.isEmpty() || ERSameText(sSchema, sHolder))
                ++Counts[sHolder];
        }
    }
    QString sBest = sCurrentSchema;
    int nBest = 0;
    for (const QString &sSchema : std::as_const(Schemas)) {
        const int nCount = Counts.value(sSchema);
        // On a tie the current schema wins if it is among the leaders, otherwise the first in list
        // order. The nCount > 0 test keeps schemas without a match from being chosen.
        if (nCount > nBest || (nCount == nBest && nCount > 0 && ERSameText(sSchema, sCurrentSchema))) {
            sBest = sSchema;
            nBest = nCount;
        }
    }
    return sBest;
}

// The order of steps matters: mark, update tables, match relationships, delete, then place new
// boxes. Deleting sooner would remove objects not yet confirmed.
void TERSync::ApplyChanges(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const
{
    const QString &sSchema = Options.sSchema;
    const TDBCommentMode Mode = Options.CommentMode;

    // Tags are cleared on the whole document, not just the scope, so that a mark left by an
    // earlier run cannot cause a deletion in this one.
    for (TERObject *Object : Document.Objects()) {
        if (Object)
            Object->OpeTag.clear();
    }
    // Collected before any relationship is added, so foreign keys are compared only with those the
    // diagram already had.
    std::vector<TERRelation *> ScopeRelations;
    for (TERObject *Object : ObjectsInScope(Document)) {
        Object->OpeTag = kUnconfirmed;
        if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            ScopeRelations.push_back(Relation);
    }

    // New tables go below what the page holds now, once their columns are in.
    TERBoxGrid Grid(Document, TERBoxGrid::bsAfterLastRow);
    std::vector<TEREntity *> NewEntities;
    for (const TERCatalogTable &Table : Snapshot.Tables) {
        const QString sFullName = Table.PhysicalName();
        const QString &sShortName = Table.ObjectName;
        TEREntity *Entity = MatchedEntity(Document, Table);
        // A run limited to the selection updates what is selected and adds no tables.
        if (!Entity && Options.bSelectedEntityOnly)
            continue;

        const bool bPlainView = Table.View && !Table.MaterializedView;
        if (Entity) {
            const bool bIsView = dynamic_cast<TERView *>(Entity) != nullptr;
            // A materialized view may be drawn as either kind, so it never forces a replacement.
            // Only a view standing for a table, or a table entity standing for a plain view, is
            // swapped.
            if ((bIsView && !Table.View) || (!bIsView && bPlainView)) {
                // Keeps the diagram's style of name: qualified if the entity was qualified, bare
                // otherwise.
                const QString sName = ERSameText(Entity->PName(), sFullName) ? sFullName : sShortName;
                Entity = ReplaceKind(Document, *Entity, bPlainView, sName);
            }
        } else {
            std::unique_ptr<TEREntity> New;
            if (Table.View) {
                auto View = std::make_unique<TERView>(&Document, sShortName, sShortName);
                View->MaterializedView = Table.MaterializedView;
                New = std::move(View);
            } else {
                New = std::make_unique<TEREntity>(&Document, sShortName, sShortName);
            }
            New->NoDDL = Table.Synonym;
            // A provisional position; Grid.Place sets the final one at the end, when the columns
            // that decide the box size are known.
            New->SetPosition(Document.CurrentPage(), 50, 50);
            Entity = static_cast<TEREntity *>(Document.InsertObj(0, std::move(New)));
            NewEntities.push_back(Entity);
        }
        // Confirms the entity, whether matched, replaced or new, so the final sweep spares it.
        Entity->OpeTag.clear();

        // An empty logical name from the catalog keeps the diagram's, but an empty comment
        // overwrites the entity's. Column comments differ: there an empty one keeps the old text.
        if (sSchema.isEmpty() || ERSameText(Table.SchemaName, sSchema)) {
            if ((Mode == cmLName || Mode == cmLNameAndComment) && !Table.LName.isEmpty())
                Entity->SetLName(Table.LName);
            if (Mode == cmComment || Mode == cmLNameAndComment)
                Entity->Comment = WithoutNul(Table.Comment);
        }
        if (Entity->LName().isEmpty())
            Entity->SetLName(Entity->PName());

        // A view's attributes are derived from its query, so the query must be set before
        // UpdateAttribute, and the column and index steps below are skipped.
        if (auto *View = dynamic_cast<TERView *>(Entity)) {
            View->Query = ERViewQuery(Table.Source);
            View->MaterializedView = Table.MaterializedView;
            View->UpdateAttribute();
            continue;
        }

        // Of two attributes with one physical name, the first one's values
        // are carried over. A name found in no letter case as written is
        // found ignoring case, as servers that fold unquoted names report
        // the diagram's columns in their own case.
        QHash<QString, TPreviousValues> Previous;
        QHash<QString, TPreviousValues> PreviousFolded;
        for (const TERAttribute *Attribute : Entity->Attributes()) {
            const TPreviousValues Values { Attribute->LName, Attribute->DataType, Attribute->Comment,
                Attribute->Color };
            if (!Previous.contains(Attribute->PName))
                Previous.insert(Attribute->PName, Values);
            if (!PreviousFolded.contains(Attribute->PName.toCaseFolded()))
                PreviousFolded.insert(Attribute->PName.toCaseFolded(), Values);
        }
        // Must follow the copying above, as names, colours and domains could not be carried over
        // afterwards.
        Entity->Attributes().Clear();
        const QStringList Keys = ERColumnList::Split(Table.PrimaryKey);
        const QStringList ColumnNames = Table.ColumnNames();
        for (const TERCatalogColumn &Column : Table.Columns) {
            // A column already among the document's common attributes is not repeated in the
            // entity.
            if (Options.bNoCommonAttributes && Document.CommonAttributes().FindAttribute(Column.Name))
                continue;
            const TPreviousValues *Old = nullptr;
            if (const auto It = Previous.constFind(Column.Name); It != Previous.constEnd())
                Old = &*It;
            else if (const auto Folded = PreviousFolded.constFind(Column.Name.toCaseFolded());
                     Folded != PreviousFolded.constEnd())
                Old = &*Folded;
            const bool bOld = Old != nullptr;
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = Column.Name;
            // The catalog's name wins, then the old attribute's, then the column name. An old
            // attribute with an empty name leaves this empty, and the fallback further down fills
            // it.
            Attribute->LName = !Column.LName.isEmpty() ? Column.LName : bOld ? Old->LName : Column.Name;
            // An old type beginning with "@" or "*" is treated as a domain; with bNoUpdateDomain
            // it stays in place of the catalog's type.
            const bool bDomain
                = bOld && (Old->DataType.startsWith(QLatin1Char('@')) || Old->DataType.startsWith(QLatin1Char('*')));
            Attribute->DataType = Options.bNoUpdateDomain && bDomain ? Old->DataType : Column.DataType;
            Attribute->NotNull = Column.NotNull;
            Attribute->KeyIdx = ERKeyPosition(Keys, Column.Name, ColumnNames);
            Attribute->DefaultValue = Column.DefaultValue;
            Attribute->Comment = !Column.Comment.isEmpty() ? WithoutNul(Column.Comment)
                : bOld                                     ? Old->Comment
                                                           : QString();
            if (bOld)
                Attribute->Color = Old->Color;
            if (Attribute->LName.isEmpty()) {
                Attribute->LName = FirstLine(Attribute->Comment);
                if (Attribute->LName.isEmpty())
                    Attribute->LName = Column.Name;
            }
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
        // Indexes are rebuilt from the catalog, so those drawn by hand on a table are not kept.
        // The primary key is skipped because KeyIdx already carries it.
        Entity->ClearIndex();
        for (const TERCatalogIndex &Index : Table.Indexes) {
            if (Index.PrimaryKey)
                continue;
            // The constraint is tested first, so an index flagged both as unique and as a unique
            // constraint gets 2, not 1.
            const int nType = Index.UniqueConstraint ? 2 : Index.Unique ? 1 : 0;
            Entity->AddIndex(
                Options.bIndexExcludeName ? QString() : Index.Name, nType, Index.ColumnsWithProperties, QString());
        }
    }

    // With schema "sales", "orders" becomes "sales.orders" while "hr.emp" stays, so names drawn
    // with or without a schema compare equal to the catalog's.
    const auto InSchema = [&sSchema](const QString &sName) {
        return sSchema.isEmpty() || sName.contains(QLatin1Char('.')) ? sName : sSchema + QLatin1Char('.') + sName;
    };
    // The entity a foreign-key end names: by the table alone within the
    // schema, else by schema and table.
    const auto EndEntity = [&](const QString &sEndSchema, const QString &sTable) -> TEREntity * {
        if (sEndSchema == sSchema) {
            if (TEREntity *Entity = Document.SearchEntity(sTable))
                return Entity;
        }
        return Document.SearchEntity(PhysicalName(sEndSchema, sTable));
    };
    for (const TERCatalogForeignKey &Fk : Snapshot.ForeignKeys) {
        const QString sParent = PhysicalName(Fk.PkSchemaName, Fk.PkTableName);
        const QString sChild = PhysicalName(Fk.FkSchemaName, Fk.FkTableName);
        bool bMatched = false;
        // Column lists are compared as whole texts, so "a,b" does not match "b,a". Stopping at the
        // first match means that of two identical relationships only the first is confirmed.
        for (TERRelation *Relation : ScopeRelations) {
            if (ERSameText(InSchema(Relation->EntityPName1()), sParent)
                && ERSameText(InSchema(Relation->EntityPName2()), sChild)
                && ERSameText(Relation->Attributes1, Fk.PkColumns) && ERSameText(Relation->Attributes2, Fk.FkColumns)) {
                Relation->OpeTag.clear();
                bMatched = true;
                break;
            }
        }
        if (bMatched || Options.bSelectedEntityOnly)
            continue;
        TEREntity *Parent = EndEntity(Fk.PkSchemaName, Fk.PkTableName);
        TEREntity *Child = EndEntity(Fk.FkSchemaName, Fk.FkTableName);
        // A foreign key is drawn only if both of its tables are in the diagram.
        if (!Parent || !Child)
            continue;
        auto Relation = std::make_unique<TERRelation>(&Document);
        Relation->SetEntityPName1(Parent->PName());
        Relation->SetEntityPName2(Child->PName());
        Relation->Attributes1 = Fk.PkColumns;
        Relation->Attributes2 = Fk.FkColumns;
        // A relationship from an entity to itself is given an explicit position on the current
        // page.
        if (Relation->IsSelfRelation())
            Relation->SetPosition(
                Document.CurrentPage(), lmAuto, 7500, 2500, 9500, QStringLiteral("R"), QStringLiteral("R"), QString());
        Document.InsertObj(0, std::move(Relation));
    }

    // Entities first take their relationships with them; the walk from the
    // end sees each remaining object once, as deleting only empties slots.
    for (int i = Document.Count() - 1; i >= 0; --i) {
        TERObject *Object = Document.GetObj(i);
        if (!Object || Object->OpeTag != kUnconfirmed)
            continue;
        // Marked objects of other kinds are left in the diagram, as are unconfirmed relationships
        // when bUndefinedRelationNotDelete is set.
        if (dynamic_cast<TEREntity *>(Object)
            || (dynamic_cast<TERRelation *>(Object) && !Options.bUndefinedRelationNotDelete))
            Document.DelAndFreeObj(i);
    }
    // Packing waits until the walk is over, because closing the gaps would shift the indexes it
    // uses.
    Document.PackNullObjects();
    Document.SetupFkFlag();
    for (TEREntity *Entity : NewEntities)
        Grid.Place(*Entity);
    Document.Modified = true;
}
