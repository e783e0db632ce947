#pragma once

#include "ai/AiLogicalName.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class TERDocument;
class TEREntity;

// Asking the AI for logical names of the entities and attributes of an ER
// document, headless: the request texts, the prompt made from the entities,
// reading the answer and writing the names into the document.

// The request for entities in sLanguage.
QString AiERLogicalNameRequestText(const QString &sLanguage);

// The entities of the document the dialog offers, in document order: no
// views and no subtypes.
QList<TEREntity *> AiERLogicalNameEntities(const TERDocument &Document);

// The system prompt: the entities as CREATE TABLE statements in a code
// block, data types decoded for the document's product, logical names that
// differ from the physical ones as comments. A domain that cannot be
// resolved raises the decoder's error.
QString BuildAiERLogicalNameSystemText(const TERDocument &Document, const QList<TEREntity *> &Entities);

// How the parser finds the document's entities by physical name.
class IERAiLogicalNameLookup
{
public:
    virtual ~IERAiLogicalNameLookup() = default;
    // The first entity (views and subtypes included) of that physical name,
    // ignoring case; none when there is none.
    virtual const TEREntity *SearchEntity(const QString &sPName) const = 0;
};

class TERDocumentLogicalNameLookup : public IERAiLogicalNameLookup
{
public:
    explicit TERDocumentLogicalNameLookup(const TERDocument &Document)
        : m_Document(Document)
    {
    }
    const TEREntity *SearchEntity(const QString &sPName) const override;

private:
    const TERDocument &m_Document;
};

struct TERAiEntityNameRow
{
    QString sEntity;
    QString sLogicalName;
    bool operator==(const TERAiEntityNameRow &) const = default;
};

struct TERAiAttributeNameRow
{
    QString sEntity;
    QString sAttribute;
    QString sLogicalName;
    bool operator==(const TERAiAttributeNameRow &) const = default;
};

struct TERAiLogicalNameProposals
{
    std::vector<TERAiEntityNameRow> Entities;
    std::vector<TERAiAttributeNameRow> Attributes;
};

// Reads the answer: rows of two cells name entities, rows of three name
// attributes (a blank entity cell repeats the previous row's). Rows are
// taken as the answer spells them, found or not. Without bOverride an
// entity or attribute keeps a logical name that is not empty and differs
// from its physical name.
TERAiLogicalNameProposals ParseAiERLogicalNameAnswer(
    const QString &sAnswer, bool bOverride, const IERAiLogicalNameLookup &Lookup);

// Writes the names into the document. A row whose entity (or attribute) is
// not found asks OnEntityError / OnAttributeError (row index) whether to go
// on; false ends the apply, names written so far stay. Answers whether
// every row was handled.
using TERAiApplyErrorEvent = std::function<bool(qsizetype nRow)>;
bool ApplyAiERLogicalNames(TERDocument &Document, const TERAiLogicalNameProposals &Proposals,
    const TERAiApplyErrorEvent &OnEntityError, const TERAiApplyErrorEvent &OnAttributeError);
