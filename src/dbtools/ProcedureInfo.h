#pragma once

#include <QList>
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
    // The unit's lines as last saved from or read into the editor, and their
    // marks (bits of TSourceLineMark; a line past the list's end has none).
    QStringList Sources;
    QList<int> Marks;
};
