/*
 * Names new views and subtype symbols, and carries key attributes from a super-type through a
 * subtype symbol to its category entities. UpdateAttributes refills the symbol between BeginUpdate
 * and EndUpdate, and EndUpdate passes the result on through UpdateChildAttributes. Relationships
 * are found by scanning the document's objects and comparing entity names. Attributes1 and
 * Attributes2 of a relationship pair parent and child column names by position.
 */
#include "er/model/ERView.h"

#include "core/DelimitedText.h"
#include "er/model/ERDocument.h"
#include "er/model/ERRelation.h"

namespace {

// The physical name a derived kind starts with: a new numbered name for an
// empty one, none for "*".
QString KindName(TERDocument *Document, const QString &sEntityPName, const char *pszIdentifier)
{
    // Without a document there is nothing to search for a free number, so an empty name stays
    // empty.
    if (sEntityPName == QLatin1String("*") || !sEntityPName.isEmpty() || !Document)
        return sEntityPName;
    return Document->SearchNewEntityName(QString::fromLatin1(pszIdentifier));
}

} // namespace

TERView::TERView(TERDocument *Document, const QString &sEntityPName, const QString &sEntityLName)
    : TEREntity(Document, KindName(Document, sEntityPName, "NEW_VIEW"), sEntityLName)
{
    UsingCommonAttributes = false;
}

TERSubtype::TERSubtype(TERDocument *Document, const QString &sEntityPName, const QString &sEntityLName)
    : TEREntity(Document, KindName(Document, sEntityPName, "NEW_SUBTYPE"), sEntityLName)
{
    NoDDL = true;
}

void TERSubtype::EndUpdate()
{
    UpdateChildAttributes();
}

TEREntity *TERSubtype::GetSuperType() const
{
    if (!m_Document)
        return nullptr;
    for (TERObject *Object : m_Document->Objects()) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (Relation && Relation->EntityPName2() == PName())
            return Relation->Entity1();
    }
    return nullptr;
}

void TERSubtype::UpdateAttributes()
{
    BeginUpdate();
    try {
        // Without a super-type the symbol stays empty, and EndUpdate then removes the categories'
        // key attributes too.
        Attributes().Clear();
        if (const TEREntity *SuperType = GetSuperType()) {
            for (const TERAttribute *Attribute : SuperType->Attributes()) {
                // A KeyIdx of -1 marks an attribute outside the key.
                if (Attribute->KeyIdx != -1)
                    Attributes().AddAttribute(std::make_unique<TERAttribute>(*Attribute));
            }
        }
    } catch (...) {
        // Closes the update on failure as well, so BeginUpdate is always matched.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TERSubtype::UpdateChildAttributes()
{
    if (!m_Document)
        return;
    for (TERObject *Object : m_Document->Objects()) {
        auto *Relation = dynamic_cast<TERRelation *>(Object);
        if (!Relation || !ERSameText(Relation->EntityPName1(), PName()))
            continue;
        TEREntity *Category = Relation->Entity2();
        if (!Category)
            continue;
        const QStringList parents = ReadDelimitedText(Relation->Attributes1, QLatin1Char(','), false);
        QStringList children = ReadDelimitedText(Relation->Attributes2, QLatin1Char(','), false);
        // Padding makes each index found in parents valid in children and logicalNames.
        while (children.size() < parents.size())
            children.append(QString());
        QStringList logicalNames;
        // The logical names must be read before the loop below deletes the attributes that hold
        // them.
        for (const QString &sChild : std::as_const(children)) {
            const TERAttribute *Attribute = Category->GetAttributeByName(sChild);
            logicalNames.append(Attribute ? Attribute->LName : QString());
        }
        // Counting down keeps the remaining indexes valid after a deletion.
        for (int i = Category->AttributeCount() - 1; i >= 0; --i) {
            if (Category->GetAttribute(i)->KeyIdx != -1)
                Category->Attributes().Delete(i);
        }
        QStringList newParents;
        QStringList newChildren;
        // Going backwards and inserting at 0 keeps the symbol's order and puts the key ahead of
        // the category's other attributes.
        for (int i = AttributeCount() - 1; i >= 0; --i) {
            const TERAttribute *Attribute = GetAttribute(i);
            const QString &n = Attribute->PName;
            const int k = IndexOfText(parents, n, false);
            QString c = k >= 0 ? children.at(k) : QString();
            const QString l = k >= 0 ? logicalNames.at(k) : QString();
            // With parents "ID,NO" and children "PID,", ID arrives as PID and NO keeps its own
            // name.
            if (c.isEmpty())
                c = n;
            newParents.prepend(n);
            newChildren.prepend(c);
            auto Copy = std::make_unique<TERAttribute>(*Attribute);
            Copy->PName = c;
            // A renamed child column keeps its earlier logical name; the others take the symbol's.
            if (c != n && !l.isEmpty())
                Copy->LName = l;
            Category->Attributes().InsertAttribute(0, std::move(Copy));
        }
        // Both lists are rewritten together so that positions still match; the next run reads the
        // renames from them.
        Relation->Attributes1 = WriteDelimitedText(newParents, QLatin1Char(','), false);
        Relation->Attributes2 = WriteDelimitedText(newChildren, QLatin1Char(','), false);
    }
}
