/*
 * Stores and finds texts by name; Get and Put share Key, so spellings agree while IgnoreCase stays
 * unchanged.
 */
#include "db/connection/CommentDictionary.h"

#include "db/connection/NamedList.h"

QString TCommentDictionary::Key(const QString &sKey) const
{
    return m_bIgnoreCase ? NormalizeObjectNameKey(sKey) : sKey;
}

QString TCommentDictionary::Get(const QString &sKey) const
{
    return m_Items.value(Key(sKey));
}

void TCommentDictionary::Put(const QString &sKey, const QString &sValue)
{
    m_Items.insert(Key(sKey), sValue);
}
