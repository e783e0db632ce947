#pragma once

#include "script/KqERListBase.h"
#include "script/KqERSupport.h"

class TERAttribute;
class TERAttributeList;
class TERDocument;
class TEREntity;
struct TERIndex;

namespace KqScript {

// The attributes of one entity ("KqERAttributeList") or the document's
// common attributes ("KqERCommonAttribute", no entity): index access, add,
// delete and move by index or physical name. An entity's list also answers
// `search` (physical name, any case) with the attribute or null.
class TKqERAttributeList : public TKqERListBase
{
public:
    explicit TKqERAttributeList(TEREntity *Entity);

    int GetCount() override;

protected:
    explicit TKqERAttributeList(TERDocument *Document);
    TJValue Item(int nIndex) override;

private:
    void RegistMethods();
    TERAttributeList &Attributes() const;

    TERWeak<TEREntity> m_EREntity;
    TERWeak<TERDocument> m_Document;
};

class TKqERCommonAttributeList : public TKqERAttributeList
{
public:
    explicit TKqERCommonAttributeList(TERDocument *Document);
};

// One attribute ("KqERAttribute"): its fields, read and written in the
// model; a renamed entity attribute renames it in the relationships.
class TKqERAttribute : public TJObject
{
public:
    // Entity is none for a common attribute.
    TKqERAttribute(TEREntity *Entity, TERAttribute *Attribute);
    bool MainThread() const override { return true; }

private:
    TERWeak<TEREntity> m_EREntity;
    TERWeak<TERAttribute> m_ERAttribute;
};

// The indexes of one entity ("KqERIndexList"): index access, add, delete
// and move by position or index name (any case).
class TKqERIndexList : public TKqERListBase
{
public:
    explicit TKqERIndexList(TEREntity *Entity);

    int GetCount() override;

protected:
    TJValue Item(int nIndex) override;

private:
    TERWeak<TEREntity> m_EREntity;
};

// One index ("KqERIndex"): its fields, read and written in the model.
class TKqERIndex : public TJObject
{
public:
    TKqERIndex(TEREntity *Entity, TERIndex *Index);
    bool MainThread() const override { return true; }

private:
    TERWeak<TEREntity> m_EREntity;
    TERWeak<TERIndex> m_ERIndex;
};

} // namespace KqScript
