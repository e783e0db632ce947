/*
 * Turns selected diagram objects into lines of text, and turns such lines back into objects of a
 * document. A copy goes through CopyLines and JoinLines; a paste goes through SplitLines and
 * PasteInto. The paste loads the lines into a temporary document, renames clashing entities and
 * sets the key marks there, then places the objects one by one and hands them to the target. Until
 * that load has succeeded the target is only read, which is what lets a failed load leave it as it
 * was. Entity names are compared case-folded throughout, since relationships refer to their
 * entities by name.
 */
#include "er/editor/ERClipboardText.h"

#include "core/AppMessageBox.h"
#include "core/TickCount.h"
#include "er/editor/ERDocumentFile.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "sql/SqlScanner.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <algorithm>

namespace {

const QString kHeader = QStringLiteral("# Kq:ER");
const QString kPageHeader = QStringLiteral("# CurrentPage:");
const QString kNewEntity = QStringLiteral("NEW_ENTITY");

// The temporary document gets the pages of the target, so that positions on
// any of them load.
void CopyPages(const TERDocument &From, TERDocument &To)
{
    const TERPageList &Pages = From.Pages();
    for (int i = 0; i < Pages.Count(); ++i) {
        const TERPage *Source = Pages.Page(i);
        // A page the temporary document already has under this name is reused, so its starting
        // page does not end up twice.
        const int nIdx = To.Pages().IndexOf(Pages.Name(i));
        TERPage *Page = nIdx >= 0 ? To.Pages().Page(nIdx) : To.Pages().Add(Pages.Name(i), std::make_unique<TERPage>());
        Page->ViewMode = Source->ViewMode;
        Page->SetPaperSize(Source->PaperSize());
        Page->SetColor(Source->Color());
        Page->SetEqualsLandPWidth(Source->EqualsLandPWidth());
    }
    // The page a new document starts with, unless the target has it too.
    for (int i = To.Pages().Count() - 1; i >= 0; --i)
        if (Pages.IndexOf(To.Pages().Name(i)) < 0 && To.Pages().Count() > 1)
            To.DeletePage(i);
}

// Free "NEW_ENTITY<n>" names as the target document would give them, also
// clear of every name the pasted entities bring, without searching the whole
// diagram for every name.
class TNewNames
{
public:
    // Collects two sets of case-folded names: m_Used holds those of the target alone and decides
    // whether a pasted entity clashes, while m_Reserved holds those of both documents and decides
    // whether a new name is free.
    TNewNames(const TERDocument &Doc, const TERDocument &Pasted) : m_Doc(Doc)
    {
        for (const TERDocument *pDoc : {&Doc, &Pasted})
            for (const TERObject *Object : pDoc->Objects())
                if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
                    (pDoc == &Doc ? m_Used : m_Reserved).insert(Entity->PName().toCaseFolded());
        m_Reserved.unite(m_Used);
    }
    // The target has an entity of the name.
    bool Used(const QString &sName) const { return m_Used.contains(sName.toCaseFolded()); }
    // Answers the next free name and reserves it, so repeated calls give different names. If the
    // target's search gives NEW_ENTITY4 and a pasted entity is called new_entity5, the first call
    // answers NEW_ENTITY4 and the second NEW_ENTITY6. The answer is a null string once the numbers
    // up to 1000000 are used up.
    QString Next()
    {
        // The target is searched once, on the first call; 0 means not searched yet. Later calls
        // count on from the last number given, which the loop below skips because it is reserved
        // by then.
        if (m_nNext == 0) {
            const QString sFirst = m_Doc.SearchNewEntityName(kNewEntity);
            m_nNext = sFirst.mid(kNewEntity.size()).toInt();
        }
        while (m_nNext <= 1000000 && m_Reserved.contains((kNewEntity + QString::number(m_nNext)).toCaseFolded()))
            ++m_nNext;
        if (m_nNext > 1000000)
            return QString();
        const QString sName = kNewEntity + QString::number(m_nNext);
        m_Reserved.insert(sName.toCaseFolded());
        return sName;
    }

private:
    const TERDocument &m_Doc;
    QSet<QString> m_Used;
    QSet<QString> m_Reserved;
    int m_nNext = 0;
};

// Gives the pasted entities whose names the target uses free names, and
// points the pasted relationships at them.
void RenameClashes(const TERDocument &Doc, TERDocument &Pasted)
{
    TNewNames Names(Doc, Pasted);
    QHash<QString, QString> Renamed;
    for (int i = Pasted.Count() - 1; i >= 0; --i) {
        auto *Entity = dynamic_cast<TEREntity *>(Pasted.GetObj(i));
        if (!Entity || !Names.Used(Entity->PName()))
            continue;
        const QString sNew = Names.Next();
        // The key is the old name, so it has to be stored before SetPName replaces it.
        Renamed.insert(Entity->PName().toCaseFolded(), sNew);
        // Out of its document, the rename leaves the relationships to the
        // one pass below instead of a search of them all per entity.
        Entity->SetDocument(nullptr);
        Entity->SetPName(sNew);
        Entity->SetDocument(&Pasted);
    }
    if (Renamed.isEmpty())
        return;
    for (TERObject *Object : Pasted.Objects())
        if (auto *Relation = dynamic_cast<TERRelation *>(Object)) {
            // Both ends are looked up on their own, so a relationship that joins a renamed entity
            // to itself gets the new name twice, and an end whose entity kept its name stays as it
            // is.
            if (const auto It = Renamed.constFind(Relation->EntityPName1().toCaseFolded()); It != Renamed.cend())
                Relation->SetEntityPName1(*It);
            if (const auto It = Renamed.constFind(Relation->EntityPName2().toCaseFolded()); It != Renamed.cend())
                Relation->SetEntityPName2(*It);
        }
}

// Replaces all positions of the object by a single one on sPage. The place comes from the page the
// text was copied from, else from the object's first position, else from 0, 0.
void PlaceMultiPage(TERMultiPageObject &Object, const QString &sSourcePage, const QString &sPage, int nBias,
    const TERPage &Limit)
{
    const TERPosition *Source = Object.GetPosition(sSourcePage);
    if (!Source && !Object.LPositions().empty())
        Source = Object.LPositions().front().Position.get();
    const int nLeft = Source ? ERRound(Source->Left) : 0;
    const int nTop = Source ? ERRound(Source->Top) : 0;
    const bool bUseSize = Source && Source->UseSize;
    const float nWidth = Source ? Source->Width : 0;
    const float nHeight = Source ? Source->Height : 0;
    // The cap applies after the offset: on a page 1000 wide, a left of 850 with a bias of 100
    // gives min(950, 900), so 900.
    const int x = std::min(nLeft + nBias, Limit.Width() - 100);
    const int y = std::min(nTop + nBias, Limit.Height() - 100);
    // Source points into the list emptied here, which is why its values were copied into locals
    // first. Reading Source after this loop would use a freed position.
    while (!Object.LPositions().empty())
        Object.DeletePosition(Object.LPositions().front().sPage);
    if (bUseSize)
        Object.SetPosition(sPage, x, y, nWidth, nHeight);
    else
        Object.SetPosition(sPage, x, y);
}

// Leaves the relationship with one position on sPage, or with none if it had no route on the
// source page.
void PlaceRelation(TERRelation &Relation, const QString &sSourcePage, const QString &sPage)
{
    // Holds a copy, because the loop below deletes the position that Source points to.
    std::optional<TERRelationPosition> Route;
    if (const TERRelationPosition *Source = Relation.GetPosition(sSourcePage))
        Route = *Source;
    while (!Relation.Positions().empty())
        Relation.DeletePosition(Relation.Positions().front().sPage);
    // The vertices stay where they were: only boxes take the offset.
    if (Route)
        Relation.SetPosition(sPage, Route->LineMode, Route->BarPos1, Route->BarPos2, Route->BarPos3, Route->TermPos1,
            Route->TermPos2, Route->ConnectPositionsStr());
}

} // namespace

namespace ERClipboardText {

QStringList CopyLines(const TERDocument &Doc)
{
    QStringList ssLines = {kHeader, kPageHeader + Doc.CurrentPage()};
    const QList<TERObject *> &Selected = Doc.SelectedObjects();
    // PasteInto selects its objects from back to front, so copying them again right after a paste
    // writes the front-most first.
    for (auto It = Selected.crbegin(); It != Selected.crend(); ++It)
        (*It)->Save(ssLines, smSimplicity);
    return ssLines;
}

QString JoinLines(const QStringList &ssLines)
{
    QString sText;
    for (const QString &sLine : ssLines)
        sText += sLine + QStringLiteral("\r\n");
    return sText;
}

// Accepts CR LF, lone CR and lone LF as line ends. An empty text gives an empty list.
QStringList SplitLines(const QString &sText)
{
    QString s = sText;
    // The pairs go first; replacing lone CRs before them would turn each CR LF into two breaks and
    // add empty lines.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList ssLines = s.split(QLatin1Char('\n'));
    // Drops the empty piece after the final line end, so the text from JoinLines gives back its
    // lines. Just one is dropped: "a", CR LF, CR LF still gives "a" and an empty line.
    if (!ssLines.isEmpty() && ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

bool IsPastable(const QString &sText)
{
    const QStringList ssLines = SplitLines(sText);
    if (ssLines.isEmpty())
        return false;
    // The whole line has to match, so a header followed by a blank is refused. The table below
    // must be spelled in capitals.
    const QString sFirst = AsciiUpperCase(ssLines.first());
    for (const char *pHead : {"# KQ:ER", "[ENTITY]", "[RELATION]", "[COMMENT]"})
        if (sFirst == QLatin1String(pHead))
            return true;
    return false;
}

QString SourcePage(const QStringList &ssLines)
{
    const QString sHead = AsciiUpperCase(kPageHeader);
    // The prefix matches in any ASCII case, but the name after it is taken exactly as written,
    // blanks included.
    for (const QString &sLine : ssLines)
        if (AsciiUpperCase(sLine.left(sHead.size())) == sHead)
            return sLine.mid(sHead.size());
    return QString();
}

QList<TERObject *> PasteInto(TERDocument &Doc, const QStringList &ssLines, int nBias, bool bIsWine)
{
    // Objects not moved yet are freed with it, also after a failure.
    TERDocument Temp;
    Temp.SetIsWine(bIsWine);
    CopyPages(Doc, Temp);
    const QString sSourcePage = SourcePage(ssLines);
    if (!ssLines.isEmpty()) {
        // The warning only informs: loading goes on after the message is closed.
        const QString sWarning = TERDocumentFile::FormatWarning(TERDocumentFile::FormatNumber(ssLines.first()), QString());
        if (!sWarning.isEmpty())
            AppMessageBox(sWarning, MB_OK | MB_ICONWARNING);
    }
    // Has to come before the first change to Doc below, since it may raise.
    Temp.OpenDocument(ssLines, QString());

    Doc.SelectedObjects().clear();
    const QString sPage = Doc.CurrentPage();
    const TERPage *Limit = Doc.GetCurrentPageInfo();
    if (!Limit)
        return {};
    // Renamed first, so that the key marks follow the relationships among
    // the pasted objects while the temporary document still holds them.
    RenameClashes(Doc, Temp);
    Temp.SetupFkFlag();

    QList<TERObject *> Pasted;
    // Taking objects from the end keeps the lower indexes valid while DelObj removes them, and
    // inserting at 0 restores their order: A, B, C arrive as C, then B C, then A B C.
    for (int i = Temp.Count() - 1; i >= 0; --i) {
        TERObject *Object = Temp.GetObj(i);
        if (!Object)
            continue;
        if (auto *MultiPage = dynamic_cast<TERMultiPageObject *>(Object))
            PlaceMultiPage(*MultiPage, sSourcePage, sPage, nBias, *Limit);
        else if (auto *PageObject = dynamic_cast<TERPageObject *>(Object)) {
            TERPosition &Box = PageObject->LPosition();
            PageObject->SetPage(sPage);
            Box.Left = std::min(ERRound(Box.Left) + nBias, Limit->Width() - 100);
            Box.Top = std::min(ERRound(Box.Top) + nBias, Limit->Height() - 100);
        } else if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            PlaceRelation(*Relation, sSourcePage, sPage);
        Object->LoadOrder = GetTickCount();
        // Ownership passes from Temp to Doc here. Object stays valid for the lines below, as the
        // object itself is not copied.
        Doc.InsertObj(0, Temp.DelObj(i));
        Doc.SelectedObjects().append(Object);
        // Prepending gives the front-most object first, while the selection above is filled in the
        // opposite order.
        Pasted.prepend(Object);
    }
    return Pasted;
}

} // namespace ERClipboardText
