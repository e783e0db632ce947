#include "table/CompareKeys.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"

#include <QStringList>

QString KeyNormalization(const QString &sKeys, const TDataSet &DataSet)
{
    const QStringList ssKeys = ReadDelimitedText(sKeys, u',', false);
    QStringList ssResult;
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
    const QString sShown = sTitle.size() > 30 ? sTitle.left(27) + QLatin1String("...") : sTitle;
    return QStringLiteral("No.%1 (%2)").arg(nIndex + 1).arg(sShown);
}
