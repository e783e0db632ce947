/*
 * Settles which columns serve as keys when result sets are compared, and keeps the state of the
 * comparison between editor windows. CompareKeyLoop passes each stored key line through
 * KeyNormalization and, where a choice is needed, hands it to a callback with a caption from
 * CompareKeyCaption. TCrossCompare holds plain pointers to the first side without owning it, so
 * ReleaseWindow and ReleaseDataSet must be called when either goes away. Its changes are announced
 * through Changed.
 */
#include "table/CompareKeys.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "core/VelqError.h"

#include <QStringList>

QString KeyNormalization(const QString &sKeys, const TDataSet &DataSet)
{
    const QStringList ssKeys = ReadDelimitedText(sKeys, u',', false);
    QStringList ssResult;
    // The outer loop runs over the columns, which gives the result their order; the break keeps a
    // repeated key from being added twice. Keys "b, A,b" on columns A, B, C leave A and B.
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const QString &sName = DataSet.Fields(i)->FieldName();
        for (const QString &sKey : ssKeys)
            if (sKey.trimmed().compare(sName, Qt::CaseInsensitive) == 0) {
                ssResult << sName;
                break;
            }
    }
    return WriteDelimitedText(ssResult, u',', false);
}

QString CompareKeyCaption(int nIndex, const QString &sTitle)
{
    if (sTitle.isEmpty())
        return QStringLiteral("%1番目").arg(nIndex + 1);
    // A title of 31 characters becomes 27 plus the dots, 30 in all. It is inserted by the last arg
    // call, so a "%1" inside it is not replaced.
    const QString sShown = sTitle.size() > 30 ? sTitle.left(27) + QLatin1String("...") : sTitle;
    return QStringLiteral("No.%1 (%2)").arg(nIndex + 1).arg(sShown);
}

void CompareKeyLoop(const QList<TCompareEntry> &lstFirst, const QList<TCompareEntry> &lstSecond, QStringList &ssKeys,
    bool bOmitKeySelect, const std::function<void()> &fnAdvice,
    const std::function<QString(TDataSet &, const QString &, const QString &, const QString &)> &fnSelect)
{
    if (lstSecond.size() < lstFirst.size())
        throw EVelqError(QStringLiteral("比較する結果セットの数が一致しません。1回目: %1 件, 2回目: %2 件")
                             .arg(lstFirst.size())
                             .arg(lstSecond.size()));
    // Missing lines are padded so that ssKeys[i] exists for each result set of the first side;
    // surplus lines are left alone.
    while (ssKeys.size() < lstFirst.size())
        ssKeys << QString();
    bool bAdvised = false;
    for (qsizetype i = 0; i < lstFirst.size(); ++i) {
        const TCompareEntry &entry = lstFirst[i];
        QString sKeys = KeyNormalization(ssKeys[i], *entry.pDataSet);
        if (sKeys.isEmpty() && !bAdvised) {
            bAdvised = true;
            fnAdvice();
        }
        // The caption takes its title from the second side, while the data set and the SQL come
        // from the first. The answer is stored as returned, without another normalisation.
        if (!bOmitKeySelect || sKeys.isEmpty())
            sKeys = fnSelect(*entry.pDataSet, sKeys, CompareKeyCaption(int(i), lstSecond[i].sTitle), entry.sSql);
        ssKeys[i] = sKeys;
    }
}

bool SameFieldLayout(const TDataSet &DataSet1, const TDataSet &DataSet2)
{
    // Equal counts also keep the index valid for DataSet2 in the loop below.
    if (DataSet1.FieldCount() != DataSet2.FieldCount())
        return false;
    for (int i = 0; i < DataSet1.FieldCount(); ++i)
        if (DataSet1.Fields(i)->FieldName() != DataSet2.Fields(i)->FieldName())
            return false;
    return true;
}

TCrossCompare &TCrossCompare::Instance()
{
    static TCrossCompare instance;
    return instance;
}

void TCrossCompare::Arm(const QObject *pWindow, TDataSet *pDataSet)
{
    // Armed() is derived from this pointer, so a null data set could not represent an armed state.
    if (!pDataSet)
        throw EVelqError(QStringLiteral("比較する結果セットがありません。"));
    m_pWindow = pWindow;
    m_pDataSet = pDataSet;
    // Emitted after both pointers are set, so that slots querying this object see the new state.
    emit Changed();
}

void TCrossCompare::Disarm()
{
    // Returning here keeps Changed from being emitted when nothing changes.
    if (!Armed())
        return;
    m_pWindow = nullptr;
    m_pDataSet = nullptr;
    emit Changed();
}

void TCrossCompare::ReleaseWindow(const QObject *pWindow)
{
    if (Armed() && m_pWindow == pWindow)
        Disarm();
}

void TCrossCompare::ReleaseDataSet(const TDataSet *pDataSet)
{
    if (Armed() && m_pDataSet == pDataSet)
        Disarm();
}

QString TCrossCompare::ButtonCaption(const TDataSet *pCurrent) const
{
    if (!Armed())
        return QString();
    return pCurrent == m_pDataSet ? CompareText::CancelCaption : CompareText::CompareCaption;
}
