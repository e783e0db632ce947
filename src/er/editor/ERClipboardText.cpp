#include "er/editor/ERClipboardText.h"

#include "core/AppMessageBox.h"
#include "core/TickCount.h"
#include "er/editor/ERDocumentFile.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "sql/SqlScanner.h"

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

// Free "NEW_ENTITY<n>" names in the target as the document would give them,
// without searching the whole diagram for every name.
class TNewNames
{
public:
    explicit TNewNames(const TERDocument &Doc) : m_Doc(Doc)
    {
        for (const TERObject *Object : Doc.Objects())
            if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
                m_Names.insert(Entity->PName().toCaseFolded());
    }
    bool Taken(const QString &sName) const { return m_Names.contains(sName.toCaseFolded()); }
    void Take(const QString &sName) { m_Names.insert(sName.toCaseFolded()); }
    QString Next()
    {
        if (m_nNext == 0) {
            const QString sFirst = m_Doc.SearchNewEntityName(kNewEntity);
            m_nNext = sFirst.mid(kNewEntity.size()).toInt();
        }
        while (m_nNext <= 1000000 && Taken(kNewEntity + QString::number(m_nNext)))
            ++m_nNext;
        return m_nNext <= 1000000 ? kNewEntity + QString::number(m_nNext) : QString();
    }

private:
    const TERDocument &m_Doc;
    QSet<QString> m_Names;
    int m_nNext = 0;
};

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
    const int x = std::min(nLeft + nBias, Limit.Width() - 100);
    const int y = std::min(nTop + nBias, Limit.Height() - 100);
    while (!Object.LPositions().empty())
        Object.DeletePosition(Object.LPositions().front().sPage);
    if (bUseSize)
        Object.SetPosition(sPage, x, y, nWidth, nHeight);
    else
        Object.SetPosition(sPage, x, y);
}

void PlaceRelation(TERRelation &Relation, const QString &sSourcePage, const QString &sPage)
{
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

QStringList SplitLines(const QString &sText)
{
    QString s = sText;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList ssLines = s.split(QLatin1Char('\n'));
    if (!ssLines.isEmpty() && ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

bool IsPastable(const QString &sText)
{
    const QStringList ssLines = SplitLines(sText);
    if (ssLines.isEmpty())
        return false;
    const QString sFirst = AsciiUpperCase(ssLines.first());
    for (const char *pHead : {"# KQ:ER", "[ENTITY]", "[RELATION]", "[COMMENT]"})
        if (sFirst == QLatin1String(pHead))
            return true;
    return false;
}

QString SourcePage(const QStringList &ssLines)
{
    const QString sHead = AsciiUpperCase(kPageHeader);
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
        const QString sWarning = TERDocumentFile::FormatWarning(TERDocumentFile::FormatNumber(ssLines.first()), QString());
        if (!sWarning.isEmpty())
            AppMessageBox(sWarning, MB_OK | MB_ICONWARNING);
    }
    Temp.OpenDocument(ssLines, QString());

    Doc.SelectedObjects().clear();
    const QString sPage = Doc.CurrentPage();
    const TERPage *Limit = Doc.GetCurrentPageInfo();
    if (!Limit)
        return {};
    // Renamed first, so that the key marks follow the relationships among
    // the pasted objects while the temporary document still holds them.
    TNewNames Names(Doc);
    for (int i = Temp.Count() - 1; i >= 0; --i) {
        auto *Entity = dynamic_cast<TEREntity *>(Temp.GetObj(i));
        if (!Entity)
            continue;
        if (Names.Taken(Entity->PName()))
            Entity->SetPName(Names.Next());
        Names.Take(Entity->PName());
    }
    Temp.SetupFkFlag();

    QList<TERObject *> Pasted;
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
        Doc.InsertObj(0, Temp.DelObj(i));
        Doc.SelectedObjects().append(Object);
        Pasted.prepend(Object);
    }
    return Pasted;
}

} // namespace ERClipboardText
