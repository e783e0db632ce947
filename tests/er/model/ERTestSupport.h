/*
 * Builds entities and relationships straight in a TERDocument, without going through diagram text,
 * and provides an object that records how the document draws it. The builders hand each object to
 * the document, which owns it, and return a plain pointer for further changes.
 */
#pragma once

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <initializer_list>

// Small diagrams for the ER model tests.
namespace ERTest {

// An object that notes the drawing state each time the document draws it:
// "page view scale dpi colour".
class TDrawProbe : public TERObject
{
public:
    using TERObject::TERObject;

    // Adds one entry per call and draws nothing, so the length of Sheets is the number of times
    // the object was drawn.
    void Draw(bool, bool bColor, bool) override
    {
        Sheets << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(m_Document->CurrentPage())
                      .arg(m_Document->LogicalView() ? QStringLiteral("logical") : QStringLiteral("physical"))
                      .arg(m_Document->Scale())
                      .arg(m_Document->DPI())
                      .arg(bColor ? QStringLiteral("colour") : QStringLiteral("mono"));
    }

    QStringList Sheets;
};

struct TColumn
{
    const char *pszName;
    // -1 leaves the column out of the key; 0 makes it the first key column.
    int nKeyIdx = -1;
    bool bNotNull = false;
};

inline TEREntity *AddEntity(TERDocument &Doc, const char *pszName, std::initializer_list<TColumn> columns = {})
{
    auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QString::fromUtf8(pszName), QString()));
    for (const TColumn &c : columns) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QString::fromUtf8(c.pszName);
        Attribute->KeyIdx = c.nKeyIdx;
        Attribute->NotNull = c.bNotNull;
        Entity->Attributes().AddAttribute(std::move(Attribute));
    }
    return Entity;
}

// The entity names are stored without looking them up, so a test can name an end that does not
// exist. The attribute lists are passed on as plain text.
inline TERRelation *AddRelation(TERDocument &Doc, const char *pszParent, const char *pszChild,
    const char *pszAttributes1 = "", const char *pszAttributes2 = "")
{
    auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
    Relation->SetEntityPName1(QString::fromUtf8(pszParent));
    Relation->SetEntityPName2(QString::fromUtf8(pszChild));
    Relation->Attributes1 = QString::fromUtf8(pszAttributes1);
    Relation->Attributes2 = QString::fromUtf8(pszAttributes2);
    return Relation;
}

} // namespace ERTest
