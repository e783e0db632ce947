#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

namespace {

// At least 5 millimetres of the box stay inside the page's left and top
// edges, and the box starts at least 5 millimetres before its right and
// bottom edges.
void ClampToPage(TERPosition &Position, const TERPage &Page)
{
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
        }
    }
}
