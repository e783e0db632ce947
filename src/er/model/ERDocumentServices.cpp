/*
 * Carries out the document-wide edits on a diagram: keeping boxes on their page, changing pages
 * and user domains, aligning a selection, setting foreign key flags and passing renames on.
 * Several of these walk the shared object list m_List and pick what concerns them by dynamic_cast.
 * Domains are held twice, in the owning list m_ssDomainList and in m_dicDomainDictionary, and each
 * edit has to keep both in step. ERSameText ignores case, while the dictionary's keys do not.
 */
#include "er/model/ERDocument.h"

#include "core/DelimitedText.h"
#include "core/ListErrors.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <algorithm>

namespace {

// At least 5 millimetres of the box stay inside the page's left and top
// edges, and the box starts at least 5 millimetres before its right and
// bottom edges.
void ClampToPage(TERPosition &Position, const TERPage &Page)
{
    // Coordinates are tenths of a millimetre. With Left -300 and Width 200 the right edge is at
    // -100, so Left becomes -150 and that edge lands on 50.
    if (Position.Left + Position.Width < 50)
        Position.Left = 50 - Position.Width;
    if (Position.Top + Position.Height < 50)
        Position.Top = 50 - Position.Height;
    if (Position.Left > Page.Width() - 50)
        Position.Left = static_cast<float>(Page.Width() - 50);
    if (Position.Top > Page.Height() - 50)
        Position.Top = static_cast<float>(Page.Height() - 50);
}

} // namespace

void TERDocument::CheckERObjPos()
{
    for (TERObject *Object : std::as_const(m_List)) {
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(Object)) {
            for (const TERPagePosition &entry : Multi->LPositions()) {
                if (!ERSameText(entry.sPage, m_sCurrentPage))
                    continue;
                const int nPage = m_ssPages.IndexOf(entry.sPage);
                if (nPage < 0)
                    continue;
                TERPosition &Position = *entry.Position;
                // PPosition supplies the size only when both sides are zero, whereas the page
                // objects below fill each side separately. This has to precede ClampToPage, which
                // needs the size to find the right and bottom edges.
                if (Position.Width == 0 && Position.Height == 0) {
                    Position.Width = static_cast<float>(P2L(Multi->PPosition().Width));
                    Position.Height = static_cast<float>(P2L(Multi->PPosition().Height));
                }
                ClampToPage(Position, *m_ssPages.Page(nPage));
            }
        } else if (auto *PageObject = dynamic_cast<TERPageObject *>(Object)) {
            const int nPage = m_ssPages.IndexOf(PageObject->Page());
            if (nPage < 0)
                continue;
            TERPosition &Position = PageObject->LPosition();
            if (Position.Width == 0)
                Position.Width = static_cast<float>(P2L(PageObject->PPosition().Width));
            if (Position.Height == 0)
                Position.Height = static_cast<float>(P2L(PageObject->PPosition().Height));
            ClampToPage(Position, *m_ssPages.Page(nPage));
        } else if (auto *Relation = dynamic_cast<TERRelation *>(Object)) {
            for (const TERRelationPageEntry &entry : Relation->Positions()) {
                // Bars are bounded on all pages of the relationship, not just the current one: -5
                // becomes 0 and 12000 becomes 10000.
                for (int *pBar : {&entry.Position->BarPos1, &entry.Position->BarPos2, &entry.Position->BarPos3})
                    *pBar = std::clamp(*pBar, 0, 10000);
            }
        }
    }
}

// Objects refer to their page by name, so a rename has to reach the page list, the current page
// and each object. Both names are checked first, and a failed check leaves everything unchanged.
void TERDocument::RenamePage(const QString &sOldName, const QString &sNewName)
{
    const int nPage = m_ssPages.IndexOf(sOldName);
    if (nPage < 0 || m_ssPages.IndexOf(sNewName) >= 0)
        throw EERError(QStringLiteral("no page error"));
    m_ssPages.Rename(nPage, sNewName);
    if (ERSameText(sOldName, m_sCurrentPage))
        m_sCurrentPage = sNewName;
    // Objects get the name in upper case while m_ssPages keeps the spelling given, so the two can
    // only be compared without case.
    const QString sUpper = sNewName.toUpper();
    for (TERObject *Object : std::as_const(m_List)) {
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(Object))
            Multi->RenamePositionPage(sOldName, sUpper);
        else if (auto *PageObject = dynamic_cast<TERPageObject *>(Object)) {
            if (ERSameText(PageObject->Page(), sOldName))
                PageObject->SetPage(sUpper);
        } else if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            Relation->RenamePositionPage(sOldName, sUpper);
    }
}

void TERDocument::DeletePage(int nIdx)
{
    CheckListIndex(nIdx, m_ssPages.Count());
    if (m_ssPages.Count() == 1)
        throw EListError(QStringLiteral("The last page cannot be deleted"));
    // Compared before Delete, after which nIdx no longer means this page. Name(0) is read
    // afterwards, so deleting the first of pages A and B makes B current.
    const bool bCurrent = ERSameText(m_ssPages.Name(nIdx), m_sCurrentPage);
    m_ssPages.Delete(nIdx);
    if (bCurrent)
        SetCurrentPage(m_ssPages.Name(0));
}

int TERDocument::IndexOfDomain(const QString &sName) const
{
    // The first match in list order wins. A dictionary lookup would miss "price" when the domain
    // is called "PRICE".
    for (size_t i = 0; i < m_ssDomainList.size(); ++i) {
        if (ERSameText(m_ssDomainList[i]->Name, sName))
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

QString DuplicateNameText()
{
    return QStringLiteral("名前が重複しています。");
}

} // namespace

TERDomain *TERDocument::NewDomain(const QString &sName, const QString &sDataType)
{
    if (IndexOfDomain(sName) >= 0)
        throw EERError(DuplicateNameText());
    auto Domain = std::make_unique<TERDomain>();
    Domain->Name = sName;
    Domain->DataType = sDataType;
    return AddDomain(std::move(Domain));
}

void TERDocument::RenameDomain(int nIdx, const QString &sName)
{
    CheckListIndex(nIdx, static_cast<int>(m_ssDomainList.size()));
    const int nOther = IndexOfDomain(sName);
    // A hit on nIdx itself is accepted, so a rename may change just the case of the name.
    if (nOther >= 0 && nOther != nIdx)
        throw EERError(DuplicateNameText());
    TERDomain *Domain = m_ssDomainList[nIdx].get();
    // The old key must go while Domain->Name still holds it; otherwise the old entry would stay
    // behind.
    m_dicDomainDictionary.remove(Domain->Name);
    Domain->Name = sName;
    m_dicDomainDictionary.insert(sName, Domain);
}

void TERDocument::MoveDomain(int nFrom, int nTo)
{
    const int nCount = static_cast<int>(m_ssDomainList.size());
    CheckListIndex(nFrom, nCount);
    CheckListIndex(nTo, nCount);
    // nTo counts in the list without the moved domain: moving 0 to 2 in A, B, C gives B, C, A. The
    // dictionary stays valid because the TERDomain keeps its address.
    std::unique_ptr<TERDomain> Domain = std::move(m_ssDomainList[nFrom]);
    m_ssDomainList.erase(m_ssDomainList.begin() + nFrom);
    m_ssDomainList.insert(m_ssDomainList.begin() + nTo, std::move(Domain));
}

void TERDocument::DeleteDomain(int nIdx)
{
    CheckListIndex(nIdx, static_cast<int>(m_ssDomainList.size()));
    // Has to precede the erase, which frees the domain that holds the key.
    m_dicDomainDictionary.remove(m_ssDomainList[nIdx]->Name);
    m_ssDomainList.erase(m_ssDomainList.begin() + nIdx);
}

// The first selected object with a box is the reference. Its Left is copied to the others when
// bVartical is true, otherwise its Top; sizes are ignored, and without a box nothing happens.
void TERDocument::AlignSelectedObjects(bool bVartical)
{
    // The stored box of a selected page object, or of a multi-page object on
    // the current page.
    const auto storedBox = [this](TERObject *Object) -> TERPosition * {
        if (auto *PageObject = dynamic_cast<TERPageObject *>(Object))
            return &PageObject->LPosition();
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(Object))
            return Multi->GetPosition(m_sCurrentPage);
        return nullptr;
    };
    const TERPosition *Reference = nullptr;
    for (TERObject *Object : std::as_const(m_SelectedERObjList)) {
        if ((Reference = storedBox(Object)))
            break;
    }
    if (!Reference)
        return;
    const float nValue = bVartical ? Reference->Left : Reference->Top;
    for (TERObject *Object : std::as_const(m_SelectedERObjList)) {
        if (TERPosition *Box = storedBox(Object))
            (bVartical ? Box->Left : Box->Top) = nValue;
    }
}

void TERDocument::ClearFkFlag()
{
    for (TERObject *Object : std::as_const(m_List)) {
        if (auto *Entity = dynamic_cast<TEREntity *>(Object))
            Entity->ClearFkFlag();
    }
}

void TERDocument::SetupFkFlag()
{
    // Marking only sets flags, so without this clear the columns of a removed relationship would
    // stay flagged.
    ClearFkFlag();
    // The first entity of each name, as the relationships' lookups find it.
    QHash<QString, TEREntity *> entities;
    // Walking backwards lets each insert replace one from further down the list, so the entity
    // with the lowest index remains for a name.
    for (int i = Count() - 1; i >= 0; --i) {
        if (auto *Entity = dynamic_cast<TEREntity *>(m_List.at(i)))
            entities.insert(Entity->PName().toCaseFolded(), Entity);
    }
    const auto mark = [](TEREntity *Entity, const QString &sAttributes) {
        for (const QString &sName : ReadDelimitedText(sAttributes, QLatin1Char(','), false))
            Entity->NotifyFkFlag(sName);
    };
    for (TERObject *Object : std::as_const(m_List)) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (!Relation)
            continue;
        const TERRelationType Parent = Relation->RelationType1;
        TEREntity *Entity1 = entities.value(Relation->EntityPName1().toCaseFolded());
        // End 2 is marked whenever its entity is found, end 1 only for these three types. A name
        // without an entity yields null and that end is skipped.
        if (Entity1 && (Parent == rtZeroUpper || Parent == rtOneUpper || Parent == rtFixedN))
            mark(Entity1, Relation->Attributes1);
        if (TEREntity *Entity2 = entities.value(Relation->EntityPName2().toCaseFolded()))
            mark(Entity2, Relation->Attributes2);
    }
}

void TERDocument::NotifyRenameEntity(TEREntity *EREntity, const QString &sOldEntityPName, const QString &sNewEntityPName)
{
    for (TERObject *Object : std::as_const(m_List)) {
        if (Object)
            Object->NotifyRenameEntity(EREntity, sOldEntityPName, sNewEntityPName);
    }
}

// Tells every object, whichever entity is meant; the receiver filters, as TEREntity does by
// comparing EREntity with itself.
void TERDocument::NotifyRenameAttributes(TEREntity *EREntity, const QString &sEntityPName,
    const QString &sOldAttributePName, const QString &sNewAttributePName)
{
    for (TERObject *Object : std::as_const(m_List)) {
        if (Object)
            Object->NotifyRenameAttributes(EREntity, sEntityPName, sOldAttributePName, sNewAttributePName);
    }
}

QString TERDocument::QuoteCsvField(const QString &sText)
{
    QString sResult = sText;
    sResult.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // Judged on the original text, and any quote in it forces the enclosing pair: a"b becomes
    // "a""b", while plain or empty text comes back unchanged.
    const bool bQuote = std::any_of(sText.begin(), sText.end(),
        [](QChar c) { return c == u'"' || c == u'\r' || c == u'\n' || c == u','; });
    return bQuote ? QLatin1Char('"') + sResult + QLatin1Char('"') : sResult;
}

// Splits at the first dot: "dbo.T.X" gives "dbo" and "T.X". sSchema is written before sText is
// read again, so the two must not be the same string.
void TERDocument::SplitSchemaAndName(const QString &sText, QString &sSchema, QString &sName)
{
    const qsizetype nDot = sText.indexOf(QLatin1Char('.'));
    sSchema = nDot < 0 ? QString() : sText.left(nDot);
    sName = nDot < 0 ? sText : sText.mid(nDot + 1);
}

TEREntity *TERDocument::SearchSelectedEntity(const QString &sPName) const
{
    for (TERObject *Object : m_SelectedERObjList) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        if (Entity && ERSameText(Entity->PName(), sPName))
            return Entity;
    }
    return nullptr;
}
