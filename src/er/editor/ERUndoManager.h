#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TERDocument;

// What the undo manager needs of the window whose document it keeps: the
// document's text, and the view to put back with each snapshot.
class IERUndoView
{
public:
    virtual ~IERUndoView() = default;
    // The document text in its complete save form.
    virtual QStringList UndoDocumentText() = 0;
    // Replaces the document with a snapshot's text (no questions asked).
    virtual void ReloadUndoText(const QStringList &ssText) = 0;
    virtual int GetScale() const = 0;
    virtual void SetScale(int nScale) = 0;
    virtual int GetScrollPosH() const = 0;
    virtual void SetScrollPosH(int nPos) = 0;
    virtual int GetScrollPosV() const = 0;
    virtual void SetScrollPosV(int nPos) = 0;
    virtual QString GetCurrentPage() const = 0;
    virtual void UpdateTabInterface() = 0;
    virtual void SetCurrentPage(const QString &sPage) = 0;
    virtual void SetUndoModified(bool bModified) = 0;
};

// One step of the history: the whole document and the view it was shown in.
// The document is kept as compressed UTF-8: a large diagram's text is
// megabytes, and a hundred steps of it as plain text would take gigabytes.
struct TERUndoData
{
    QString sCaption;
    QByteArray baData;
    QPoint xyData;
    int nScale = 100;
    QString Page;
    bool bModified = false;
};

// Whole-document snapshot undo of one diagram window: every change records
// the complete document text, so any code that changes the document takes
// part by one call and needs no inverse operation.
class TERUndoManager
{
public:
    explicit TERUndoManager(IERUndoView &View) : m_frmER(View) { }

    // Records the state now shown as the newest step, dropping the redo steps.
    void RegistUndo(const QString &sCaption, bool bModified);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_nIdx > 1; }
    bool CanRedo() const { return m_nIdx < Count(); }
    QString UndoCaption() const;
    QString RedoCaption() const;
    void Clear();
    int Count() const { return static_cast<int>(m_ssUndoData.size()); }
    const TERUndoData &Data(int nIdx) const { return *m_ssUndoData.at(nIdx); }

private:
    void Restore(const TERUndoData &Data);

    std::vector<std::unique_ptr<TERUndoData>> m_ssUndoData;
    int m_nIdx = 0;
    IERUndoView &m_frmER;
};
