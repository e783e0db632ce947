/*
 * Carries logical names between an ER document and an AI answer, in both directions. One half
 * builds the request and a system prompt that shows the entities as CREATE TABLE text; the other
 * parses the answer's table rows into proposals and writes these into the document. Parsing reads
 * the document through the lookup and changes nothing, so proposals can be inspected or edited
 * before they are applied. The request fixes the column layouts that the parser later tells apart
 * by their cell count.
 */
#include "ai/ERAiLogicalName.h"

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"

namespace {

// A logical name worth keeping or showing: set and not just the physical one.
bool HasOwnLogicalName(const QString &sLogical, const QString &sPhysical)
{
    // The comparison is case-sensitive, so a logical name "Users" beside the physical name "USERS"
    // counts as its own.
    return !sLogical.isEmpty() && sLogical != sPhysical;
}

} // namespace

QString AiERLogicalNameRequestText(const QString &sLanguage)
{
    // The parser depends on this wording: two columns mean a table row, three a column row, and a
    // blank table name repeats the one above. Change the layout here and in
    // ParseAiERLogicalNameAnswer together.
    return QStringLiteral(
        "Please give logical names to all tables and their columns in %1.\r\n\r\n"
        "Tables are in tabular format of \"table name\", \"logical name\",\r\n"
        "For columns, please answer in table format with \"table name\", \"column name\", \"logical name\".\r\n"
        "If there are consecutive lines with the same \"table name\", leave \"table name\" blank from the second "
        "line onwards.\r\n"
        "Table content should be written in plain text, without any bold or italic font.")
        .arg(sLanguage);
}

QList<TEREntity *> AiERLogicalNameEntities(const TERDocument &Document)
{
    QList<TEREntity *> entities;
    for (TERObject *pObject : Document.Objects()) {
        auto *pEntity = dynamic_cast<TEREntity *>(pObject);
        // Objects that are no entity give a null cast and drop out; views and subtypes are
        // excluded by their own casts.
        if (pEntity && !dynamic_cast<TERView *>(pObject) && !dynamic_cast<TERSubtype *>(pObject))
            entities << pEntity;
    }
    return entities;
}

QString BuildAiERLogicalNameSystemText(const TERDocument &Document, const QList<TEREntity *> &Entities)
{
    // One decoder serves all entities, since the product type belongs to the document.
    const TERDomainDecoder decoder(Document.RDBMSType(), true, true);
    QStringList lines { QStringLiteral("You are a SQL specialist."),
        QStringLiteral("Please reply answer markdown format."), QStringLiteral("Please reply answer only."), QString(),
        QStringLiteral("Below are the table definitions."), QString(), QStringLiteral("```") };
    for (const TEREntity *pEntity : Entities) {
        if (HasOwnLogicalName(pEntity->LName(), pEntity->PName()))
            lines << QStringLiteral("-- ") + pEntity->LName();
        lines << QStringLiteral("CREATE TABLE ") + pEntity->PName() + QLatin1Char('(');
        for (int i = 0; i < pEntity->AttributeCount(); ++i) {
            const TERAttribute &attribute = *pEntity->GetAttribute(i);
            // The comma leads the line because a logical name may follow as a "--" comment; a
            // comma placed after that would be commented out. The columns id and name give "  id
            // ..." and then "  , name ...".
            QString sLine = (i == 0 ? QStringLiteral("  ") : QStringLiteral("  , ")) + attribute.PName
                + QLatin1Char(' ')
                + decoder.DecodeType(&Document.DomainDictionary(), attribute.DataType,
                    pEntity->LName() + QLatin1Char('.') + attribute.LName);
            if (attribute.NotNull)
                sLine += QStringLiteral(" NOT NULL");
            if (HasOwnLogicalName(attribute.LName, attribute.PName))
                sLine += QStringLiteral(" -- ") + attribute.LName;
            lines << sLine;
        }
        // The key line also starts with a comma, as it follows the attribute lines. An entity
        // without a primary key gets no such line.
        if (const QString sPk = pEntity->GetPk(); !sPk.isEmpty())
            lines << QStringLiteral("  , primary key (") + sPk + QLatin1Char(')');
        lines << QStringLiteral(");") << QString();
    }
    lines << QStringLiteral("```");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

const TEREntity *TERDocumentLogicalNameLookup::SearchEntity(const QString &sPName) const
{
    return m_Document.SearchEntity(sPName);
}

TERAiLogicalNameProposals ParseAiERLogicalNameAnswer(
    const QString &sAnswer, bool bOverride, const IERAiLogicalNameLookup &Lookup)
{
    TERAiLogicalNameProposals proposals;
    // Survives from row to row, so that a column row with a blank table cell can take the last
    // table name seen.
    QString sEntity;
    ForEachAiTableRow(sAnswer, [&](const QStringList &Cells) {
        if (Cells.size() == 2) {
            // A two-cell row sets the current entity even when its cell is blank, unlike the
            // three-cell rows below.
            sEntity = TrimAiCell(Cells.at(0));
            QString sLogical = TrimAiCell(Cells.at(1));
            if (!bOverride) {
                const TEREntity *pEntity = Lookup.SearchEntity(sEntity);
                // The row is still proposed, but with the existing name, so applying it leaves
                // that name as it was. An entity that is not found keeps the AI's name in the
                // proposal.
                if (pEntity && HasOwnLogicalName(pEntity->LName(), pEntity->PName()))
                    sLogical = pEntity->LName();
            }
            proposals.Entities.push_back({ sEntity, sLogical });
        } else if (Cells.size() == 3) {
            // The rows (users, id, No) and (blank, name, Full name) both become attributes of
            // users. Rows with another number of cells are ignored and leave the current entity
            // alone.
            if (const QString s = TrimAiCell(Cells.at(0)); !s.isEmpty())
                sEntity = s;
            const QString sAttribute = TrimAiCell(Cells.at(1));
            QString sLogical = TrimAiCell(Cells.at(2));
            if (!bOverride) {
                const TEREntity *pEntity = Lookup.SearchEntity(sEntity);
                const TERAttribute *pAttribute = pEntity ? pEntity->GetAttributeByName(sAttribute) : nullptr;
                if (pAttribute && HasOwnLogicalName(pAttribute->LName, pAttribute->PName))
                    sLogical = pAttribute->LName;
            }
            proposals.Attributes.push_back({ sEntity, sAttribute, sLogical });
        }
    });
    return proposals;
}

bool ApplyAiERLogicalNames(TERDocument &Document, const TERAiLogicalNameProposals &Proposals,
    const TERAiApplyErrorEvent &OnEntityError, const TERAiApplyErrorEvent &OnAttributeError)
{
    // Entities are handled before attributes, so a stop in this loop leaves the attributes
    // untouched. The index passed to the callback counts within its own list, starting at 0 in
    // both loops.
    for (qsizetype i = 0; i < qsizetype(Proposals.Entities.size()); ++i) {
        const TERAiEntityNameRow &row = Proposals.Entities.at(size_t(i));
        if (TEREntity *pEntity = Document.SearchEntity(row.sEntity)) {
            pEntity->SetLName(row.sLogicalName);
            Document.Modified = true;
        } else if (!OnEntityError(i)) {
            return false;
        }
    }
    for (qsizetype i = 0; i < qsizetype(Proposals.Attributes.size()); ++i) {
        const TERAiAttributeNameRow &row = Proposals.Attributes.at(size_t(i));
        TEREntity *pEntity = Document.SearchEntity(row.sEntity);
        // An unknown entity and an unknown attribute both end as a null pointer here and share one
        // callback.
        TERAttribute *pAttribute = pEntity ? pEntity->GetAttributeByName(row.sAttribute) : nullptr;
        if (pAttribute) {
            pAttribute->LName = row.sLogicalName;
            Document.Modified = true;
        } else if (!OnAttributeError(i)) {
            return false;
        }
    }
    return true;
}
