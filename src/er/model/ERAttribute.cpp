/*
 * Copies column attributes field by field and keeps them in an ordered list of raw pointers, which
 * are freed only when the list was constructed as owning. Lookups by position or name hand out the
 * stored pointer itself, so in an owning list it dies with Delete or Clear. Index arguments are
 * checked before the list is touched.
 */
#include "er/model/ERAttribute.h"

#include "core/ListErrors.h"

#include <QStringList>

TERAttribute::TERAttribute(const TERAttribute &ERAttribute)
{
    ERAttribute.CopyTo(*this);
    // CopyTo leaves Enable out, so a full copy has to carry it over here.
    Enable = ERAttribute.Enable;
}

void TERAttribute::CopyTo(TERAttribute &ERAttribute) const
{
    ERAttribute.PName = PName;
    ERAttribute.LName = LName;
    ERAttribute.DataType = DataType;
    ERAttribute.NotNull = NotNull;
    ERAttribute.KeyIdx = KeyIdx;
    ERAttribute.DefaultValue = DefaultValue;
    ERAttribute.Comment = Comment;
    ERAttribute.Color = Color;
    ERAttribute.Option = Option;
}

TERAttributeList::~TERAttributeList()
{
    Clear();
}

TERAttribute *TERAttributeList::GetAttribute(int nIdx) const
{
    CheckListIndex(nIdx, Count());
    return m_List.at(nIdx);
}

int TERAttributeList::AddAttribute(TERAttribute *Attribute)
{
    m_List.append(Attribute);
    return Count() - 1;
}

int TERAttributeList::AddAttribute(std::unique_ptr<TERAttribute> Attribute)
{
    return AddAttribute(Attribute.release());
}

void TERAttributeList::InsertAttribute(int nIdx, std::unique_ptr<TERAttribute> Attribute)
{
    // Count() + 1 also admits the place just past the end: with 3 entries, 3 appends and 4 raises.
    // The check precedes release(), so a raise leaves the attribute with its unique_ptr.
    CheckListIndex(nIdx, Count() + 1);
    m_List.insert(nIdx, Attribute.release());
}

void TERAttributeList::Move(int nFrom, int nTo)
{
    CheckListIndex(nFrom, Count());
    CheckListIndex(nTo, Count());
    m_List.move(nFrom, nTo);
}

void TERAttributeList::Delete(int nIdx)
{
    CheckListIndex(nIdx, Count());
    TERAttribute *Attribute = m_List.takeAt(nIdx);
    if (m_bOwnsObjects)
        delete Attribute;
}

void TERAttributeList::Clear()
{
    // The pointers are needed for the deletion, so the list is emptied afterwards.
    if (m_bOwnsObjects)
        qDeleteAll(m_List);
    m_List.clear();
}

TERAttribute *TERAttributeList::FindAttribute(const QString &sAttributePName) const
{
    const int nIdx = FindAttributeIdx(sAttributePName);
    return nIdx < 0 ? nullptr : m_List.at(nIdx);
}

int TERAttributeList::FindAttributeIdx(const QString &sAttributePName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (ERSameText(m_List.at(i)->PName, sAttributePName))
            return i;
    }
    return -1;
}

QString TERAttributeList::CommaPNames() const
{
    QStringList names;
    for (const TERAttribute *Attribute : m_List)
        names.append(Attribute->PName);
    return names.join(QLatin1Char(','));
}
