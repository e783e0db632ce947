#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Object name -> comment or logical name. With IgnoreCase, keys are
// normalised (ASCII letters upper-cased, quote characters dropped) before they
// are stored or looked up, for names typed by hand in an ER document.
class TCommentDictionary
{
public:
    bool IgnoreCase() const { return m_bIgnoreCase; }
    void SetIgnoreCase(bool b) { m_bIgnoreCase = b; }

    // The text stored under the key, or "" when there is none.
    QString Get(const QString &sKey) const;
    // Stores the text under the key, replacing an earlier one.
    void Put(const QString &sKey, const QString &sValue);

    // These work on the keys as stored (normalised when IgnoreCase was set).
    bool ContainsKey(const QString &sStoredKey) const { return m_Items.contains(sStoredKey); }
    void Remove(const QString &sStoredKey) { m_Items.remove(sStoredKey); }
    QStringList Keys() const { return m_Items.keys(); }
    qsizetype Count() const { return m_Items.size(); }
    void Clear() { m_Items.clear(); }

private:
    QString Key(const QString &sKey) const;

    QHash<QString, QString> m_Items;
    bool m_bIgnoreCase = false;
};
