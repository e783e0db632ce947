// The diagram window's document as text for callers outside the editor
// (the scripting host and the MCP service), and its DDL shortcut.
#include "core/Logger.h"
#include "core/Patch.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/ERSourceText.h"
#include "er/editor/frmER.h"
#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "settings/MultiSqlSeparator.h"
#include "shell/frmSqlEx.h"

#include <QScopeGuard>
#include <QToolButton>

#include <exception>
#include <memory>
#include <vector>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// The objects of the diagram shown, held out of its document while another
// text loads: put back as they were should the load fail, freed otherwise.
// Holding them takes no time, where a saved copy to reload would take a
// save of the whole diagram on every replacement.
class TKeptObjects
{
public:
    explicit TKeptObjects(TERDocument &Document) : m_Document(Document)
    {
        const TERObjectList Objects = Document.CreateObjectList();
        m_Objects.reserve(Objects.size());
        Document.ClearNotFreeObj();
        for (TERObject *Object : Objects) {
            if (Object)
                m_Objects.emplace_back(Object);
        }
    }
    TKeptObjects(const TKeptObjects &) = delete;
    TKeptObjects &operator=(const TKeptObjects &) = delete;
    ~TKeptObjects()
    {
        // An entity freed inside a document takes the relationships of its
        // name with it: those would now be the new text's.
        for (const std::unique_ptr<TERObject> &Object : m_Objects)
            Object->SetDocument(nullptr);
    }

    // Back into the document in their order, with their stacking numbers.
    void Restore()
    {
        for (std::unique_ptr<TERObject> &Object : m_Objects) {
            const qint32 nZOrder = Object->ZOrder;
            m_Document.AddObj(std::move(Object))->ZOrder = nZOrder;
        }
        m_Objects.clear();
        m_Document.UpdateMinMaxZOrder();
    }

private:
    TERDocument &m_Document;
    std::vector<std::unique_ptr<TERObject>> m_Objects;
};

} // namespace

QString TfrmER::GetSourceText()
{
    return UndoDocumentText().join(kLineBreak);
}

QString TfrmER::GetPatchedSourceText(const QString &sPatch)
{
    return ApplyUnifiedDiffStrict(UndoDocumentText(), SplitTextLines(sPatch)).join(kLineBreak);
}

void TfrmER::SetSourceText(const QString &sText, const QString &sUndoCaption)
{
    const QStringList ssText = SplitTextLines(sText);
    // Checked before anything is cleared: the reader would give a text
    // without pages the page "Main" and keep the pages loaded before.
    if (!ERSourceText::DefinesPages(ssText))
        throw EERError(ERSourceText::NoPageMessage());
    // A failed load is undone with the document's own section, saved here
    // (a few lines), and the objects held aside.
    QStringList ssManager;
    m_Document->OutputHeader(ssManager);
    m_Document->Save(ssManager, smComplate);
    const QString sPage = m_Document->CurrentPage();
    const bool bModified = m_Document->Modified;
    // A half-made relationship or selection box refers to the objects
    // about to go.
    btModeNormal->click();
    m_nSelectedIdx = -1;
    std::exception_ptr Error;
    {
        // The reload, the tabs and the page each ask for a Fit and a Draw;
        // one of each follows at the end instead.
        ++m_nDrawHeld;
        const auto Release = qScopeGuard([this] { --m_nDrawHeld; });
        TKeptObjects Kept(*m_Document);
        try {
            ReloadUndoText(ssText);
            UpdateTabInterface();
        } catch (...) {
            Error = std::current_exception();
            try {
                ReloadUndoText(ssManager);
            } catch (const std::exception &e) {
                // The kept section is this program's own save form; should
                // it still fail, the first error is the one the caller needs.
                GlobalLogger().Write(
                    QStringLiteral("The diagram could not be reloaded: ") + QString::fromUtf8(e.what()));
            }
            Kept.Restore();
            UpdateTabInterface();
        }
        if (m_Document->Pages().IndexOf(sPage) >= 0)
            SetCurrentPage(sPage);
    }
    if (Error) {
        m_Document->Modified = bModified;
    } else {
        m_Document->Modified = true;
        m_ERUndoManager->RegistUndo(sUndoCaption, true);
    }
    CaptionSetting();
    Fit();
    Draw(false, true);
    if (Error)
        std::rethrow_exception(Error);
}

QString TfrmER::CreateDDL(TERDocument &Document, TERUndoManager *ERUndoManager, bool bShowDialog, bool bSqlEditor)
{
    if (bShowDialog) {
        IMainWindowService::TRegistUndo RegistUndo;
        if (ERUndoManager)
            RegistUndo = [ERUndoManager](const QString &sCaption, bool bModified) {
                ERUndoManager->RegistUndo(sCaption, bModified);
            };
        return ShellServices().MainWindow().ShowCreateDDLDialog(Document, RegistUndo, bSqlEditor);
    }
    TERCreateDDL Generator;
    Generator.Document = &Document;
    Generator.DDL_SelectedOnly = false;
    Generator.MySQLDecimal = true;
    const QString sDDL = Generator.CreateDDL();
    if (!bSqlEditor)
        return sDDL;
    auto *pMain = dynamic_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
    TfrmSqlQuery *pEditor = pMain ? qobject_cast<TfrmSqlQuery *>(pMain->NewSqlEditor()) : nullptr;
    if (!pEditor) {
        GlobalLogger().Write(QStringLiteral("No SQL editor for the DDL script; the script is only returned"));
        return sDDL;
    }
    pEditor->SetSql(sDDL);
    pEditor->SetRunOption(roAll);
    pEditor->SetSqlSeparator(MultiSqlSeparatorOf(Document.SqlSeparator()));
    return sDDL;
}
