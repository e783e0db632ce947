#pragma once

#include "script/KqERSupport.h"

class TEREntity;
class TERObject;
class TERRelation;

namespace KqScript {

// The script objects of the diagram objects of an ER document: thin views
// that read and write the model object at the moment of each call. Nothing
// is cached, drawn or recorded for undo. The model object is held weakly:
// once the document frees it, every access fails with the invalid-access
// text. Main thread.
class TKqERObject : public TJObject
{
public:
    explicit TKqERObject(TERObject *ERObject);

    bool MainThread() const override { return true; }
    // The objectType text: "(Unknown)", "Entity", "View", ...
    virtual QString GetType() const { return QStringLiteral("(Unknown)"); }
    // The model object; raises the invalid-access error when it is gone.
    TERObject &Object() const { return m_ERObject.Get(); }

protected:
    template<class T> T &ObjectAs() const { return static_cast<T &>(Object()); }

private:
    TERWeak<TERObject> m_ERObject;
};

// Entities; views inherit all of it.
class TKqEREntity : public TKqERObject
{
public:
    explicit TKqEREntity(TEREntity *Entity);
    QString GetType() const override { return QStringLiteral("Entity"); }

private:
    TJObjectPtr m_ERAttributeList;
    TJObjectPtr m_ERIndexList;
};

class TKqERView : public TKqEREntity
{
public:
    explicit TKqERView(TEREntity *View);
    QString GetType() const override { return QStringLiteral("View"); }
};

class TKqERSubtype : public TKqERObject
{
public:
    explicit TKqERSubtype(TEREntity *Subtype);
    QString GetType() const override { return QStringLiteral("Subtype"); }
};

class TKqERRelation : public TKqERObject
{
public:
    explicit TKqERRelation(TERRelation *Relation);
    QString GetType() const override { return QStringLiteral("Relation"); }
};

class TKqERComment : public TKqERObject
{
public:
    explicit TKqERComment(TERObject *Comment);
    QString GetType() const override { return QStringLiteral("Comment"); }
};

class TKqERShape : public TKqERObject
{
public:
    explicit TKqERShape(TERObject *Shape);
    QString GetType() const override { return QStringLiteral("Shape"); }
};

class TKqERLine : public TKqERObject
{
public:
    explicit TKqERLine(TERObject *Line);
    QString GetType() const override { return QStringLiteral("Line"); }
};

// The box of an entity, view or subtype on one page, or the one box of a
// comment, shape or line; resolved again at every access. A box that is not
// there reads 0 and ignores writes.
class TKqERObjectPosition : public TJObject
{
public:
    TKqERObjectPosition(TERObject *Object, const QString &sPage);
    bool MainThread() const override { return true; }

private:
    TERWeak<TERObject> m_ERObject;
    QString m_sPage;
};

// The route of a relationship on one page, looked up at every access; every
// access fails with the invalid-access text while there is none.
class TKqERRelationPosition : public TJObject
{
public:
    TKqERRelationPosition(TERRelation *Relation, const QString &sPage);
    bool MainThread() const override { return true; }

private:
    TERWeak<TERRelation> m_ERRelation;
    QString m_sPage;
};

} // namespace KqScript
