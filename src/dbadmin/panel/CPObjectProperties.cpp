/*
 * Stores a row as "label=value" lines and looks values up again by label.
 */
#include "dbadmin/panel/CPObjectProperties.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "dbadmin/panel/ControlPanelRows.h"

void TCPObjectProperties::SetPropertiesFromDataSetFields(const TDataSet &DataSet)
{
    Properties.clear();
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField *pField = DataSet.Fields(i);
        Properties << pField->DisplayLabel() + u'=' + FieldAsUtf8Text(*pField);
    }
}

QString TCPObjectProperties::Property(const QString &sLabel) const
{
    // With "=" in the key, "Size" does not match "Size limit=5"; for "Path=a=b" the value is
    // "a=b".
    const QString sKey = sLabel + u'=';
    for (const QString &sLine : Properties)
        if (sLine.startsWith(sKey))
            return sLine.mid(sKey.size());
    return QString();
}
