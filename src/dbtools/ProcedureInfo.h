#pragma once

#include <QString>
#include <QStringList>

// One source unit of the stored-procedure window: the procedure itself, or
// a package's specification or body. ObjectType is "PROCEDURE",
// "FUNCTION", "PACKAGE", "PACKAGE BODY", or empty while not yet known.
class TProcedureInfo
{
public:
    TProcedureInfo(const QString &sObjectName, const QString &sObjectType, const QString &sOverloadId,
        const QStringList *ssSources = nullptr)
        : ObjectName(sObjectName), ObjectType(sObjectType), OverloadId(sOverloadId)
    {
        if (ssSources)
            Sources = *ssSources;
    }

    QString ObjectName;
    QString ObjectType;
    QString OverloadId;
    QStringList Sources;
};
