#pragma once

#include "er/model/ERTypes.h"

#include <QList>
#include <QString>

#include <memory>

// A column of an entity (or a common column of the document).
class TERAttribute
{
public:
    TERAttribute() = default;
    // A copy of another attribute's stored values; UpdateBeforePName and
    // IsFkFlag keep their defaults.
    explicit TERAttribute(const TERAttribute &ERAttribute);
    TERAttribute &operator=(const TERAttribute &) = delete;

    // Copies the stored values except Enable into another attribute.
    void CopyTo(TERAttribute &ERAttribute) const;

    QString PName;
    QString LName;
    // As written; "*name" is a user domain, "@NAME(args)" a built-in one.
    QString DataType;
    bool NotNull = false;
    // -1: not in the primary key; else the position in it from 0.
    int KeyIdx = -1;
    QString DefaultValue;
    QString Comment;
    // -1 the default text colour, -2 hidden, else the text colour.
    TColor Color = -1;
    QString Option;
    bool Enable = true;
    QString UpdateBeforePName;
    // Computed by the document's foreign-key marks; never stored.
    bool IsFkFlag = false;
    TERLiveness Liveness;
};

// An ordered list of attributes. An owning list frees its attributes; the
// derived lists of an entity only refer to attributes owned elsewhere.
class TERAttributeList
{
public:
    explicit TERAttributeList(bool bOwnsObjects = false)
        : m_bOwnsObjects(bOwnsObjects)
    {
    }
    ~TERAttributeList();
    TERAttributeList(const TERAttributeList &) = delete;
    TERAttributeList &operator=(const TERAttributeList &) = delete;

    int Count() const { return static_cast<int>(m_List.size()); }
    // Raises EListError out of range.
    TERAttribute *GetAttribute(int nIdx) const;
    // A reference; an owning list takes the attribute over.
    int AddAttribute(TERAttribute *Attribute);
    int AddAttribute(std::unique_ptr<TERAttribute> Attribute);
    void InsertAttribute(int nIdx, std::unique_ptr<TERAttribute> Attribute);
    // Takes the entry out at nFrom and puts it at nTo of the list without it.
    void Move(int nFrom, int nTo);
    // Removes the entry and, in an owning list, frees it.
    void Delete(int nIdx);
    void Clear();
    // The first attribute of that PName (case-blind).
    TERAttribute *FindAttribute(const QString &sAttributePName) const;
    int FindAttributeIdx(const QString &sAttributePName) const;
    // The PNames joined by ",".
    QString CommaPNames() const;

    QList<TERAttribute *>::const_iterator begin() const { return m_List.cbegin(); }
    QList<TERAttribute *>::const_iterator end() const { return m_List.cend(); }

private:
    bool m_bOwnsObjects;
    QList<TERAttribute *> m_List;
};

// An index of an entity. Type: 0 index, 1 unique index, 2 unique constraint.
// Attributes: comma list of column names, an entry may end in " DESC".
struct TERIndex
{
    QString Name;
    int Type = 0;
    QString Attributes;
    QString Option;
    TERLiveness Liveness;
};
