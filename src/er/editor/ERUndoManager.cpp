#include "er/editor/ERUndoManager.h"

void TERUndoManager::RegistUndo(const QString &sCaption, bool bModified)
{
    m_ssUndoData.resize(m_nIdx);
    auto Data = std::make_unique<TERUndoData>();
    Data->sCaption = sCaption;
    Data->bModified = bModified;
    Data->sData = m_frmER.UndoDocumentText().join(QLatin1Char('\n'));
    Data->nScale = m_frmER.GetScale();
    Data->xyData = QPoint(m_frmER.GetScrollPosH(), m_frmER.GetScrollPosV());
    Data->Page = m_frmER.GetCurrentPage();
    m_ssUndoData.push_back(std::move(Data));
    ++m_nIdx;
}

void TERUndoManager::Undo()
{
    if (!CanUndo())
        return;
    --m_nIdx;
    Restore(*m_ssUndoData.at(m_nIdx - 1));
}

void TERUndoManager::Redo()
{
    if (!CanRedo())
        return;
    Restore(*m_ssUndoData.at(m_nIdx));
    ++m_nIdx;
}

QString TERUndoManager::UndoCaption() const
{
    return CanUndo() ? m_ssUndoData.at(m_nIdx - 1)->sCaption : QString();
}

QString TERUndoManager::RedoCaption() const
{
    return CanRedo() ? m_ssUndoData.at(m_nIdx)->sCaption : QString();
}

void TERUndoManager::Clear()
{
    m_ssUndoData.clear();
    m_nIdx = 0;
}

void TERUndoManager::Restore(const TERUndoData &Data)
{
    m_frmER.ReloadUndoText(Data.sData.split(QLatin1Char('\n')));
    m_frmER.SetScale(Data.nScale);
    m_frmER.SetScrollPosH(Data.xyData.x());
    m_frmER.SetScrollPosV(Data.xyData.y());
    m_frmER.UpdateTabInterface();
    m_frmER.SetCurrentPage(Data.Page);
    m_frmER.SetUndoModified(Data.bModified);
}
