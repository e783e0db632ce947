/*
 * Appends guessed relationships to a document. EstimateRelation tries each plain entity that has a
 * primary key as a parent, and EstimateChildRelations looks for its children among the document's
 * plain entities, the parent included. AttributeMatches judges a pair of attributes by name and
 * type, and HasSameRelation keeps an existing relationship from being added again.
 * PlaceNewRelation draws the bends from the random source the caller passes, so a fixed source
 * gives a repeatable layout.
 */
#include "er/generate/EREstimateRelation.h"

#include "core/SecureRandom.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <typeinfo>

namespace {

// Views and subtypes take no part in the guess.
TEREntity *PlainEntity(TERObject *Object)
{
    // typeid asks for the exact class, where dynamic_cast would also accept derived ones such as
    // TERView. The null test has to come first, because typeid throws on a dereferenced null
    // pointer.
    return Object && typeid(*Object) == typeid(TEREntity) ? static_cast<TEREntity *>(Object) : nullptr;
}

// Reduces an auto-numbering type to the one a column pointing at it would have, so that the two
// compare equal: "BIGSERIAL" becomes "bigint", and "int auto_increment" becomes "int".
QString NormalizeDataType(QString sType)
{
    static const std::pair<const char *, const char *> Serials[] = {
        {"serial", "integer"}, {"bigserial", "bigint"}, {"smallserial", "smallint"}};
    for (const auto &[pszFrom, pszTo] : Serials) {
        if (sType.compare(QLatin1String(pszFrom), Qt::CaseInsensitive) == 0)
            sType = QLatin1String(pszTo);
    }
    const qsizetype nAt = sType.indexOf(QLatin1String("auto_increment"));
    if (nAt >= 0)
        sType.truncate(nAt);
    return sType.trimmed();
}

// Makes blanks and letter case irrelevant: "Numeric(10, 2)" and "numeric(10,2)" both give
// "numeric(10,2)".
QString TypeKey(const QString &sType)
{
    QString s = NormalizeDataType(sType);
    s.remove(QLatin1Char(' '));
    return s.toLower();
}

// The candidate's name must contain the key's name, letter case included. A key name of six or
// more characters with an underscore is telling enough alone: user_id matches owner_user_id. Any
// other key name, such as id, also needs parts of the parent's table name, passed in Tokens, in
// the candidate.
bool AttributeMatches(const TERAttribute &Key, const TERAttribute &Candidate, const QStringList &Tokens)
{
    if (!Candidate.PName.contains(Key.PName))
        return false;
    bool bNameRule = Key.PName.size() >= 6 && Key.PName.contains(QLatin1Char('_'));
    if (!bNameRule) {
        // An empty token (from "__" or an "_" at either end) is in the
        // total but matches nothing: every text "contains" it.
        int nFound = 0;
        for (const QString &sToken : Tokens) {
            if (!sToken.isEmpty() && Candidate.PName.contains(sToken))
                ++nFound;
        }
        // One part of the table name may be missing: for m_user_group two of the three must be
        // found, and user_group_id has them. A name of a single part must be found itself.
        bNameRule = nFound >= 1 && nFound >= Tokens.size() - 1;
    }
    return bNameRule && TypeKey(Key.DataType) == TypeKey(Candidate.DataType);
}

// Names and column lists are compared as exact texts, so another letter case, another column order
// or swapped ends count as a different relationship.
bool HasSameRelation(const TERDocument &Document, const QString &sParent, const QString &sParentColumns, const QString &sChild, const QString &sChildColumns)
{
    for (TERObject *Object : Document.Objects()) {
        const auto *r = dynamic_cast<const TERRelation *>(Object);
        if (r && r->EntityPName1() == sParent && r->Attributes1 == sParentColumns && r->EntityPName2() == sChild
            && r->Attributes2 == sChildColumns)
            return true;
    }
    return false;
}

// Parent must have at least one key attribute; with none, the size test below would accept every
// table. A child gets at most one relationship per call.
int EstimateChildRelations(
    TERDocument &Document, TEREntity &Parent, const QStringList &Tokens, TColor Color, const TERRandomSource &Random)
{
    const TERAttributeList &Keys = Parent.KeyAttributeList();
    std::vector<std::unique_ptr<TERRelation>> Made;
    for (TERObject *Object : Document.Objects()) {
        TEREntity *Child = PlainEntity(Object);
        if (!Child)
            continue;
        QList<const TERAttribute *> Matched;
        int nNext = 0;
        for (int k = 0; k < Keys.Count(); ++k) {
            const TERAttribute *Key = Keys.GetAttribute(k);
            auto fits = [&](int i) {
                const TERAttribute *Candidate = Child->GetAttribute(i);
                // When a table is compared with itself, a key attribute must not count as its own
                // copy; another attribute, such as parent_user_id for user_id, may.
                return !(Child == &Parent && Candidate == Key) && AttributeMatches(*Key, *Candidate, Tokens);
            };
            int nFound = -1;
            // The first key attribute may fit anywhere, and its first fit is taken. Each later one
            // must fit the attribute straight after the previous match: after a fit at index 3,
            // the second is tried at 4 alone.
            if (k == 0) {
                for (int i = 0; i < Child->AttributeCount() && nFound < 0; ++i) {
                    if (fits(i))
                        nFound = i;
                }
            } else if (nNext < Child->AttributeCount() && fits(nNext)) {
                nFound = nNext;
            }
            if (nFound < 0)
                break;
            Matched.append(Child->GetAttribute(nFound));
            nNext = nFound + 1;
        }
        if (Matched.size() < Keys.Count())
            continue;
        QStringList ChildNames;
        bool bDependence = false;
        for (const TERAttribute *Attribute : Matched) {
            ChildNames.append(Attribute->PName);
            // One matched attribute inside the child's own key is enough to make the relationship
            // dependent.
            bDependence = bDependence || Attribute->KeyIdx >= 0;
        }
        const QString sParentColumns = Keys.CommaPNames();
        const QString sChildColumns = ChildNames.join(QLatin1Char(','));
        if (HasSameRelation(Document, Parent.PName(), sParentColumns, Child->PName(), sChildColumns))
            continue;
        auto Relation = std::make_unique<TERRelation>(&Document);
        Relation->SetEntityPName1(Parent.PName());
        Relation->Attributes1 = sParentColumns;
        Relation->SetEntityPName2(Child->PName());
        Relation->Attributes2 = sChildColumns;
        Relation->Dependence = bDependence;
        // Both entity names must be set by now, since their comparison decides between the fixed
        // and the random bends.
        PlaceNewRelation(Document, *Relation, Random);
        Relation->LineColor = Color;
        Relation->CheckRelationType();
        Made.push_back(std::move(Relation));
    }
    // Adding waits until the walk is over, because AddObj changes the list that the loop above
    // runs through. Moving the pointers out does not change the size of Made, so it still gives
    // the count.
    for (auto &Relation : Made)
        Document.AddObj(std::move(Relation));
    return static_cast<int>(Made.size());
}

} // namespace

TERRandomSource DefaultERRandomSource()
{
    return [](int n) { return SecureRandom(std::int32_t(n)); };
}

void PlaceNewRelation(TERDocument &Document, TERRelation &Relation, const TERRandomSource &Random)
{
    int nBar1 = 7500;
    int nBar2 = 2500;
    int nBar3 = 9500;
    // A draw from 0 to 99 gives a bend from 0 to 9900, so 37 becomes 3700. A table joined to
    // itself draws nothing and does not advance the source.
    if (Relation.EntityPName1() != Relation.EntityPName2()) {
        nBar1 = Random(100) * 100;
        nBar2 = Random(100) * 100;
        nBar3 = Random(100) * 100;
    }
    Relation.SetPosition(Document.CurrentPage(), lmAuto, nBar1, nBar2, nBar3, QStringLiteral("R"),
        QStringLiteral("R"), QString());
}

int TEREstimateRelation::EstimateRelation(TERDocument &ERDocument, TColor Color)
{
    return EstimateRelation(ERDocument, Color, DefaultERRandomSource());
}

int TEREstimateRelation::EstimateRelation(TERDocument &ERDocument, TColor Color, const TERRandomSource &Random)
{
    int nCount = 0;
    // Relationships appended for one parent are seen by the later ones; the
    // list grows while walking, so walk a copy of the parents.
    const TERObjectList Parents = ERDocument.CreateObjectList();
    for (TERObject *Object : Parents) {
        TEREntity *Parent = PlainEntity(Object);
        if (!Parent || Parent->KeyAttributeList().Count() == 0)
            continue;
        const QStringList Tokens = Parent->PName().split(QLatin1Char('_'));
        nCount += EstimateChildRelations(ERDocument, *Parent, Tokens, Color, Random);
    }
    return nCount;
}
