/*
 * Turns the form fields of a set of apps into an ER diagram. Build first maps app ids to entity
 * names, then adds an entity per app and lets AddFieldsToEntity fill it; that method calls itself
 * for subtables, which become entities of their own. Reference tables, lookups and subtables add
 * relationships, which name their ends by physical name, so an app can refer to one that comes
 * later in the list. Layout, the optional estimate of relationships and the foreign key flags
 * follow once the apps are in the document.
 */
#include "er/generate/KintoneReverse.h"

#include "er/generate/ERReverse.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <QStringList>

#include <memory>

namespace {

const QString kRecordNumber = QStringLiteral("RECORD_NUMBER");

// For members an answer may lack: a missing one gives empty text, where KintoneRequired would
// raise and end the run.
QString TextAt(const TKintoneJson &Object, const QString &sPath)
{
    const TKintoneJson *pValue = Object.FindPath(sPath);
    return pValue ? pValue->Text() : QString();
}

QString Quoted(const QString &sText)
{
    return QLatin1Char('\'') + sText + QLatin1Char('\'');
}

// "index: label" of each option in the order of the answer.
QString OptionsComment(const TKintoneJson &Field)
{
    // Options stay in the order of the answer, not sorted by index: "1: No, 0: Yes" is possible.
    QStringList ssOptions;
    for (const auto &[sKey, Option] : KintoneRequired(Field, QStringLiteral("options")).Members())
        ssOptions << KintoneRequired(Option, QStringLiteral("index")).Text() + QStringLiteral(": ")
                + KintoneRequired(Option, QStringLiteral("label")).Text();
    return ssOptions.join(QStringLiteral(", "));
}

// End 1 is the parent and end 2 the child. The child end is the same for all relationships; only
// the parent end varies with the caller. The document takes ownership at the end, so everything is
// set before that.
void AddRelation(TERDocument &Document, const QString &sParent, const QString &sParentColumns, const QString &sChild,
    const QString &sChildColumns, TERRelationType ParentEnd, const QString &sCaption, TColor Color)
{
    auto Relation = std::make_unique<TERRelation>(&Document);
    Relation->SetEntityPName1(sParent);
    Relation->Attributes1 = sParentColumns;
    Relation->SetEntityPName2(sChild);
    Relation->Attributes2 = sChildColumns;
    Relation->RelationType1 = ParentEnd;
    Relation->RelationType2 = rtZeroUpper;
    Relation->RelationCaption = sCaption;
    Relation->LineColor = Color;
    Document.AddObj(std::move(Relation));
}

} // namespace

// Strings are quoted and array items joined: ["a", "b"] gives 'a', 'b', and an item with code "u1"
// and type "USER" gives u1: USER. Numbers and booleans stay as written; null gives empty text.
QString TKintoneReverse::DefaultValueText(const TKintoneJson &Value)
{
    if (Value.IsString())
        return Quoted(Value.Text());
    if (!Value.IsArray())
        return Value.Text();
    QStringList ssItems;
    for (const TKintoneJson &Item : Value.Items()) {
        if (Item.IsString())
            ssItems << Quoted(Item.Text());
        else if (Item.IsObject())
            ssItems << TextAt(Item, QStringLiteral("code")) + QStringLiteral(": ")
                    + TextAt(Item, QStringLiteral("type"));
        else
            ssItems << Item.Text();
    }
    return ssItems.join(QStringLiteral(", "));
}

// Makes one attribute per field in the order of the answer, and derives indexes, relationships and
// subtable entities on the way. The key fallback and the lookup comments wait until the loop is
// done, as they need the full attribute list. Key choice and pending comments are local, so each
// subtable gets its own through the recursion.
void TKintoneReverse::AddFieldsToEntity(
    TERDocument &Document, const TKintoneJson &Fields, TEREntity &Entity, const QHash<QString, QString> &AppMap) const
{
    bool bKeyChosen = false;
    // Field code -> comment, given once all fields of this object exist.
    std::vector<std::pair<QString, QString>> PendingComments;

    for (const auto &[sKey, Field] : Fields.Members()) {
        auto Attribute = std::make_unique<TERAttribute>();
        // The code inside the field is preferred, with the member's key as substitute; the logical
        // name falls back to the physical one in turn, so a field without a label still shows a
        // name.
        Attribute->PName = TextAt(Field, QStringLiteral("code"));
        if (Attribute->PName.isEmpty())
            Attribute->PName = sKey;
        Attribute->LName = TextAt(Field, QStringLiteral("label"));
        if (Attribute->LName.isEmpty())
            Attribute->LName = Attribute->PName;
        const QString sType = TextAt(Field, QStringLiteral("type"));
        Attribute->DataType = sType;
        const TKintoneJson *pRequired = Field.Find(QStringLiteral("required"));
        Attribute->NotNull = pRequired && pRequired->IsTrue();
        if (const TKintoneJson *pDefault = Field.Find(QStringLiteral("defaultValue")))
            Attribute->DefaultValue = DefaultValueText(*pDefault);
        if (sType == QLatin1String("CHECK_BOX") || sType == QLatin1String("RADIO_BUTTON"))
            Attribute->Comment = OptionsComment(Field);
        const TKintoneJson *pUnique = Field.Find(QStringLiteral("unique"));
        const bool bUnique = pUnique && pUnique->IsTrue();
        // The first field that is both required and unique becomes the key, if the option is on.
        // Later ones only get their index, so this path never makes a key of two columns.
        if (!bKeyChosen && Options.bNotNullAndUniqueFieldToKey && Attribute->NotNull && bUnique) {
            Attribute->KeyIdx = 0;
            bKeyChosen = true;
        }
        // Taken before ownership passes to the entity; the pointer itself is not to be used after
        // the move, and the colours and names below go through this reference.
        TERAttribute &Added = *Attribute;
        Entity.Attributes().AddAttribute(std::move(Attribute));
        if (bUnique)
            Entity.AddIndex(QString(), 2, sKey, QString());

        if (sType == QLatin1String("REFERENCE_TABLE")) {
            const QString sApp = TextAt(Field, QStringLiteral("referenceTable.relatedApp.app"));
            // A relationship is drawn only when the related app is part of this run, as there
            // would be no entity at its parent end otherwise. The attribute is coloured in either
            // case.
            if (AppMap.contains(sApp))
                AddRelation(Document, AppMap.value(sApp),
                    TextAt(Field, QStringLiteral("referenceTable.condition.relatedField")), Entity.PName(),
                    TextAt(Field, QStringLiteral("referenceTable.condition.field")), rtOne,
                    KintoneRequired(Field, QStringLiteral("referenceTable.filterCond")).Text(),
                    Options.ReferenceTableRelationColor);
            Added.Color = Options.ReferenceTableRelationColor;
        } else if (sType == QLatin1String("SUBTABLE")) {
            // Field "Items" of entity "ORD" with logical name "Orders" becomes the entity
            // "ORD_Items", "Orders(Items)". It joins the document before its fields are read, so
            // it is there when they add relationships of their own.
            const TKintoneJson &SubFields = KintoneRequired(Field, QStringLiteral("fields"));
            auto Owned = std::make_unique<TEREntity>(&Document, Entity.PName() + QLatin1Char('_') + sKey,
                Entity.LName() + QLatin1Char('(') + sKey + QLatin1Char(')'));
            TEREntity &Subtable = *Owned;
            Subtable.Color = Options.SubtableColor;
            Document.AddObj(std::move(Owned));
            AddFieldsToEntity(Document, SubFields, Subtable, AppMap);
            // Both column lists are empty, since a subtable is tied to its record by no field of
            // the form.
            AddRelation(Document, Entity.PName(), QString(), Subtable.PName(), QString(), rtOne, QString(),
                Options.SubtableColor);
            Added.Color = Options.SubtableColor;
        }

        // Tested apart from the type, since a lookup is a property of an ordinary field. Its
        // parent end is rtZeroOne, where a reference table has rtOne.
        const TKintoneJson *pLookup = Field.Find(QStringLiteral("lookup"));
        if (pLookup && pLookup->IsObject()) {
            const QString sApp = KintoneRequired(*pLookup, QStringLiteral("relatedApp.app")).Text();
            if (AppMap.contains(sApp)) {
                const QString sParent = AppMap.value(sApp);
                AddRelation(Document, sParent, KintoneRequired(*pLookup, QStringLiteral("relatedKeyField")).Text(),
                    Entity.PName(), Added.PName, rtZeroOne,
                    KintoneRequired(*pLookup, QStringLiteral("filterCond")).Text(), Options.LookupRelationColor);
                // The fields a lookup fills may come later in the answer, so their comments are
                // put aside until all attributes exist. A mapping from "Phone" of app "CUST" reads
                // "CUST . Phone (Lookup)".
                for (const TKintoneJson &Mapping : KintoneRequired(*pLookup, QStringLiteral("fieldMappings")).Items())
                    PendingComments.emplace_back(KintoneRequired(Mapping, QStringLiteral("field")).Text(),
                        sParent + QStringLiteral(" . ")
                            + KintoneRequired(Mapping, QStringLiteral("relatedField")).Text()
                            + QStringLiteral(" (Lookup)"));
            }
            Added.Color = Options.LookupRelationColor;
        }
    }

    // Reached when the option is off or no field qualified. The first record number field becomes
    // the key; an entity without one is left with no key.
    if (!bKeyChosen) {
        for (int i = 0; i < Entity.AttributeCount(); ++i) {
            if (Entity.GetAttribute(i)->DataType == kRecordNumber) {
                Entity.GetAttribute(i)->KeyIdx = 0;
                break;
            }
        }
    }
    // Replaces an options comment given in the loop, and with two mappings to one field the later
    // wins. Codes with no attribute in this entity are passed over.
    for (const auto &[sCode, sComment] : PendingComments) {
        if (TERAttribute *pAttribute = Entity.GetAttributeByName(sCode)) {
            pAttribute->Comment = sComment;
            pAttribute->Color = Options.LookupRelationColor;
        }
    }
}

void TKintoneReverse::Build(
    const QString &sSubDomain, const std::vector<TKintoneAppFields> &Apps, TERDocument &Document) const
{
    // Built from the records, not cut from list texts: a name may hold "/".
    QHash<QString, QString> AppMap;
    // Must be complete before the first entity is filled: an app missing here would lose the
    // relationships that point to it.
    for (const TKintoneAppFields &Item : Apps)
        AppMap.insert(Item.App.sAppId, Item.App.EntityPName());

    Document.SetProjectName(QStringLiteral("kintone: ") + sSubDomain);
    Document.SetComment(QStringLiteral("このER図は kintone のアプリをリバース生成したものです。\r"
                                       "このER図から kintone アプリを作成したり修正することはできません。"));
    for (const TKintoneAppFields &Item : Apps) {
        auto Owned = std::make_unique<TEREntity>(&Document, Item.App.EntityPName(), Item.App.sName);
        TEREntity &Entity = *Owned;
        Entity.Tag = Item.App.sSpaceName;
        Document.AddObj(std::move(Owned));
        AddFieldsToEntity(Document, Item.Properties, Entity, AppMap);
    }

    // Placed only now, so that the subtable entities made during the recursion get a position too;
    // the cast skips the relationships.
    TERBoxGrid Grid(Document);
    for (TERObject *Object : Document.CreateObjectList()) {
        if (auto *Entity = dynamic_cast<TEREntity *>(Object))
            Grid.Place(*Entity);
    }
    // The estimate needs all entities in place, and the foreign key flags come last so that
    // estimated relationships count as well.
    if (Options.bEstimateRelation)
        TEREstimateRelation::EstimateRelation(Document, clBlack, m_Random);
    Document.SetupFkFlag();
}
