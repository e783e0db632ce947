/*
 * Passes the file, DDL and tab requests of script documents on to the ER editor.
 * ERWindowOperations keeps one adapter per window, stored as the window's child and found again by
 * its object name, and one static adapter for documents without a window.
 */
#include "script/ui/KqERWindowOperations.h"

#include "er/editor/frmER.h"

#include <QObject>
#include <QPointer>

namespace KqScript {

namespace {

class TKqERWindowOperations : public QObject, public IKqERWindow
{
public:
    // With a window as parent, Qt deletes the adapter along with it; the static adapter has no
    // parent.
    explicit TKqERWindowOperations(TfrmER *pWindow) : QObject(pWindow), m_frmER(pWindow) { }

    void OpenDocument(const QString &sFileName, TERDocument &Document) override
    {
        TfrmER::OpenDocument(sFileName, Document, nullptr, false);
    }
    void SaveDocument(const QString &sFileName, TERDocument &Document) override
    {
        TfrmER::SaveDocument(sFileName, Document, nullptr);
    }
    QString CreateDDL(TERDocument &Document, bool bShowDialog, bool bOpenInSqlEditor) override
    {
        // Without a window there is no undo manager, so null is passed.
        return TfrmER::CreateDDL(Document, m_frmER ? &m_frmER->UndoManager() : nullptr, bShowDialog, bOpenInSqlEditor);
    }
    void RebuildTabInterface() override
    {
        // Does nothing when there is no window.
        if (m_frmER)
            m_frmER->RebuildTabInterface();
    }

private:
    QPointer<TfrmER> m_frmER;
};

const char kObjectName[] = "KqERWindowOperations";

} // namespace

IKqERWindow &ERWindowOperations(TfrmER *pWindow)
{
    if (!pWindow) {
        static TKqERWindowOperations ClassOperations(nullptr);
        return ClassOperations;
    }
    // The class has no Q_OBJECT macro, so the child is looked up as a plain QObject by name and
    // then cast with dynamic_cast.
    auto *pOperations = dynamic_cast<TKqERWindowOperations *>(
        pWindow->findChild<QObject *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly));
    if (!pOperations) {
        pOperations = new TKqERWindowOperations(pWindow);
        pOperations->setObjectName(QLatin1String(kObjectName));
    }
    return *pOperations;
}

} // namespace KqScript
