#pragma once

#include "support/ERRecordingGraphics.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <QStringList>

#include <initializer_list>

// Diagrams for the relationship drawing and hit tests, written as document
// text. Pages "Main" and "Sheet2" show entity boxes only (no title above
// the box). At 96 DPI and 100 % 254 logical units are 96 pixels: PARENT is
// (192, 192)-(384, 288), RIGHT (576, 192)-(768, 288), BELOW (384, 576)-(576,
// 672), SELF (960, 576)-(1152, 672); OTHER is on "Sheet2".
namespace ERRelationDocs {

inline QStringList Manager()
{
    return {QStringLiteral("[Manager]"), QStringLiteral("PageInfo=\"Main\",0,\"A3Landscape\",$FFFFFF"),
        QStringLiteral("PageInfo=\"Sheet2\",0,\"A3Landscape\",$FFFFFF")};
}

inline QStringList Box(const char *pszSection, const char *pszName, const char *pszPage, int x, int y)
{
    return {QLatin1Char('[') + QLatin1String(pszSection) + QLatin1Char(']'), QStringLiteral("PName=") + QLatin1String(pszName),
        QStringLiteral("LName=L_") + QLatin1String(pszName),
        QStringLiteral("Position=\"%1\",%2,%3,508,254").arg(QLatin1String(pszPage)).arg(x).arg(y)};
}

inline QStringList Entities()
{
    return Box("Entity", "PARENT", "Main", 508, 508) + Box("Entity", "RIGHT", "Main", 1524, 508)
        + Box("Entity", "BELOW", "Main", 1016, 1524) + Box("Entity", "SELF", "Main", 2540, 1524)
        + Box("Entity", "OTHER", "Sheet2", 508, 508) + Box("Subtype", "SUB", "Main", 1016, 2540);
}

// A relationship section: the route on "Main" and the key columns.
inline QStringList RelationText(const char *pszParent, const char *pszChild, TERRelLineMode Mode, int b1, int b2, int b3,
    const char *pszTerm1 = "R", const char *pszTerm2 = "R", const char *pszConnect = "")
{
    return {QStringLiteral("[Relation]"), QStringLiteral("Entity1=") + QLatin1String(pszParent),
        QStringLiteral("Entity2=") + QLatin1String(pszChild), QStringLiteral("Fields1=ID"),
        QStringLiteral("Fields2=PARENT_ID"),
        QStringLiteral("Position=\"Main\",%1,%2,%3,%4,\"%5\",\"%6\",\"%7\"")
            .arg(Mode)
            .arg(b1)
            .arg(b2)
            .arg(b3)
            .arg(QLatin1String(pszTerm1), QLatin1String(pszTerm2), QLatin1String(pszConnect))};
}

// Opens the text on the recording graphics and fits the boxes, then the
// relationships on them.
inline void Open(TERDocument &Doc, TERRecordingGraphics &G, const QStringList &lines)
{
    Doc.SetGraphics(&G);
    Doc.OpenDocument(lines, QString());
    for (TERObject *Object : Doc.Objects()) {
        if (dynamic_cast<TEREntity *>(Object))
            Object->Fit();
    }
    for (TERObject *Object : Doc.Objects()) {
        if (dynamic_cast<TERRelation *>(Object))
            Object->Fit();
    }
}

// The only relationship of a document.
inline TERRelation *TheRelation(const TERDocument &Doc)
{
    for (TERObject *Object : Doc.Objects()) {
        if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            return Relation;
    }
    return nullptr;
}

} // namespace ERRelationDocs
