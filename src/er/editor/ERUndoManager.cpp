/*
 * Keeps a linear history of compressed document snapshots and puts them back into the window.
 * m_nIdx counts the steps up to and including the one shown, so the shown state sits at m_nIdx - 1
 * and redo steps start at m_nIdx. The first snapshot is the base state and cannot be undone.
 */
#include "er/editor/ERUndoManager.h"

#include <QStringEncoder>

namespace {

// The lowest level: a snapshot is taken on every edit, and the text packs
// well even so.
constexpr int kCompressionLevel = 1;

QByteArray Pack(const QStringList &ssText)
{
    qsizetype nChars = 0;
    for (const QString &sLine : ssText)
        nChars += sLine.size() + 1;
    // Encoded straight into one buffer, with no joined copy of the text.
    QByteArray Utf8(nChars * 3, Qt::Uninitialized);
    QStringEncoder Encoder(QStringEncoder::Utf8);
    char *pEnd = Utf8.data();
    for (qsizetype i = 0; i < ssText.size(); ++i) {
        if (i > 0)
            *pEnd++ = '\n';
        pEnd = Encoder.appendToBuffer(pEnd, ssText.at(i));
    }
    Utf8.truncate(pEnd - Utf8.data());
    return qCompress(Utf8, kCompressionLevel);
}

// Lines are told apart by the newline alone, so a line must not contain one.
QStringList Unpack(const QByteArray &baData)
{
    return QString::fromUtf8(qUncompress(baData)).split(QLatin1Char('\n'));
}

} // namespace

void TERUndoManager::RegistUndo(const QString &sCaption, bool bModified)
{
    m_ssUndoData.resize(m_nIdx);
    auto Data = std::make_unique<TERUndoData>();
    Data->sCaption = sCaption;
    Data->bModified = bModified;
    Data->baData = Pack(m_frmER.UndoDocumentText());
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
    // With three steps and m_nIdx 3, this restores index 1 and leaves m_nIdx at 2; Redo then
    // restores index 2.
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
    // The caption names the change that led to the shown state, not the state Undo returns to.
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
    m_frmER.ReloadUndoText(Unpack(Data.baData));
    m_frmER.SetScale(Data.nScale);
    m_frmER.SetScrollPosH(Data.xyData.x());
    m_frmER.SetScrollPosV(Data.xyData.y());
    m_frmER.UpdateTabInterface();
    m_frmER.SetCurrentPage(Data.Page);
    // Set last, so the snapshot's flag stands whatever the calls above did to it.
    m_frmER.SetUndoModified(Data.bModified);
}
