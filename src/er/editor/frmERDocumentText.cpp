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

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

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
    const QStringList ssKept = UndoDocumentText();
    const QString sPage = m_Document->CurrentPage();
    const bool bModified = m_Document->Modified;
    const auto keepPage = [this, &sPage] {
        if (m_Document->Pages().IndexOf(sPage) >= 0)
            SetCurrentPage(sPage);
    };
    m_nSelectedIdx = -1;
    try {
        ReloadUndoText(ssText);
        UpdateTabInterface();
    } catch (...) {
        try {
            ReloadUndoText(ssKept);
            UpdateTabInterface();
            keepPage();
        } catch (const std::exception &e) {
            // The kept text is this program's own save form; should it still
            // fail, the first error is the one the caller needs.
            GlobalLogger().Write(QStringLiteral("The diagram could not be reloaded: ") + QString::fromUtf8(e.what()));
        }
        m_Document->Modified = bModified;
        CaptionSetting();
        Fit();
        Draw(false, true);
        throw;
    }
    keepPage();
    m_Document->Modified = true;
    m_ERUndoManager->RegistUndo(sUndoCaption, true);
    CaptionSetting();
    Fit();
    Draw(false, true);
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
