#pragma once

#include <QString>
#include <QStringList>

// Public synonyms as sorted "name=target" lines, compared without regard to
// case; a line equal to one already present is not added again.
class TPublicSynonymList
{
public:
    const QStringList &Items() const { return m_Items; }

    void AddSynonym(const QString &sName, const QString &sTargetObjectName);
    // The target of the synonym named sSynonymName (without regard to case), or
    // sSynonymName itself when there is none or its target is empty.
    QString Convert(const QString &sSynonymName) const;

private:
    QStringList m_Items;
};
