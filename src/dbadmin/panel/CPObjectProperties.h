#pragma once

#include <QString>
#include <QStringList>

class TDataSet;

// One database object of a storage page's tree: its kind ("TABLESPACE",
// "DATAFILE", "CONTROLFILE", "LOGGROUP", "LOGFILE", "SPFILE",
// "ARCHIVE_LOG"), its name, the note drawn behind its node, and the
// "label=value" lines its property grid shows.
class TCPObjectProperties
{
public:
    TCPObjectProperties(const QString &sObjectType, const QString &sName)
        : ObjectType(sObjectType)
        , Name(sName)
    {
    }

    // The lines of the data set's current row: each field's display label,
    // "=" and its value as text, in field order.
    void SetPropertiesFromDataSetFields(const TDataSet &DataSet);
    // The value of the first line with that label; empty when none.
    QString Property(const QString &sLabel) const;

    QString ObjectType;
    QString Name;
    QString Comment;
    QStringList Properties;
};
