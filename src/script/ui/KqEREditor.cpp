/*
 * Maps script calls onto an ER editor window, going through Window() at each call so that a closed
 * window raises an error. The text copy behind source and the document object are made at first
 * use and kept, so repeated reads give the same object. The destructor loads the text copy back
 * into the window, which makes the release of this object a write to the document.
 */
#include "script/ui/KqEREditor.h"

#include "core/Logger.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "script/KqERDocument.h"
#include "script/ScriptErrors.h"
#include "script/ui/KqERWindowOperations.h"

namespace KqScript {

TKqEREditor::TKqEREditor(TfrmER *pForm) : TKqForm(pForm)
{
    RegistName(QStringLiteral("KqEREditor"));
    RegistMethod(QStringLiteral("registUndo"), [this](const TJValueList &Args) {
        TfrmER &window = Window();
        // The caption is optional; without an argument it is empty.
        const QString sCaption = Args.Count() > 0 ? Args.At(0).ToString() : QString();
        window.UndoManager().RegistUndo(sCaption, window.Document().Modified);
        return TJValue();
    });
    // The window's own commands: they also let go of the property window's
    // object and redraw.
    RegistMethod(QStringLiteral("undo"), [this](const TJValueList &) {
        Window().menuEditUndoClick();
        return TJValue();
    });
    RegistMethod(QStringLiteral("redo"), [this](const TJValueList &) {
        Window().menuEditRedoClick();
        return TJValue();
    });
    RegistMethod(QStringLiteral("repaint"), [this](const TJValueList &) {
        TfrmER &window = Window();
        window.SettingBitmapSize();
        window.Fit();
        window.Draw(false, true);
        return TJValue();
    });
    RegistAccessor(
        QStringLiteral("source"),
        [this] {
            TfrmER &window = Window();
            // The document is written out at the first read only. Later edits in the window don't
            // reach this copy, and the copy replaces them when it is loaded back.
            if (!m_WorkSource) {
                QStringList ssLines;
                window.Document().SaveDocument(ssLines, smComplate);
                m_WorkSource = MakeJObject<TJStringList>(ssLines);
            }
            return TJValue(m_WorkSource);
        },
        [this](const TJValue &Value) {
            TfrmER &window = Window();
            const auto *pList = dynamic_cast<const TJStringList *>(Value.HostObject());
            if (!pList)
                ThrowArgumentType(QStringLiteral("KqEREditor.source"), 1, QStringLiteral("StringList"));
            // Taken as a separate list first, because the assigned object may be the working copy
            // itself, which is rewritten below.
            const QStringList ssLines = pList->Lines();
            window.LoadSourceLines(ssLines);
            // Keeps the working copy in step with the assigned text. Otherwise the flush at
            // release would load the older text over it.
            if (m_WorkSource)
                static_cast<TJStringList &>(*m_WorkSource).SetLines(ssLines);
        });
    RegistAccessor(QStringLiteral("document"), [this] {
        TfrmER &window = Window();
        // The document is passed by plain pointer and stays with the window, unlike newERDocument,
        // where the script object takes it over.
        if (!m_Document)
            m_Document = MakeJObject<TKqERDocument>(&window.Document(), &ERWindowOperations(&window));
        return TJValue(m_Document);
    });
    RegistAccessor(
        QStringLiteral("scale"), [this] { return TJValue(std::int32_t(Window().GetScale())); },
        [this](const TJValue &Value) { Window().SetScale(Value.ToInteger()); });
    RegistAccessor(
        QStringLiteral("fileName"), [this] { return TJValue(Window().GetFileName()); },
        [this](const TJValue &Value) { Window().SetFileName(Value.ToString()); });
}

TKqEREditor::~TKqEREditor()
{
    // An exception that left a destructor would end the program, so a failed load is only logged.
    try {
        FlushWorkSource();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("KqEREditor source: ") + QString::fromUtf8(e.what()));
    }
}

TfrmER &TKqEREditor::Window() const
{
    return FormAs<TfrmER>();
}

void TKqEREditor::FlushWorkSource()
{
    // Empties the member before loading, so the copy is loaded back at most once, even if the load
    // throws.
    const TJObjectPtr workSource = std::exchange(m_WorkSource, TJObjectPtr());
    // Without a copy there is nothing to load, and once the window is closed the script's changes
    // to the copy are dropped.
    if (!workSource || !FormAlive())
        return;
    Window().LoadSourceLines(static_cast<TJStringList &>(*workSource).Lines());
}

} // namespace KqScript
