/*
 * Gives scripts a script editor window's undo, redo and source lines. Changes to the working copy
 * behind source stay in the copy until the destructor writes them back, while an assignment goes
 * straight to the editor and drops the copy.
 */
#include "script/ui/KqScriptEditor.h"

#include "script/ScriptErrors.h"
#include "script/ui/frmScriptEditor.h"

namespace KqScript {

TKqScriptEditor::TKqScriptEditor(TfrmScriptEditor &frmForm) : TKqForm(&frmForm)
{
    RegistName(QStringLiteral("KqScriptEditor"));
    RegistMethod(QStringLiteral("undo"), [this](const TJValueList &) {
        Editor().Undo();
        return TJValue();
    });
    RegistMethod(QStringLiteral("redo"), [this](const TJValueList &) {
        Editor().Redo();
        return TJValue();
    });
    RegistAccessor(
        QStringLiteral("source"),
        [this] {
            // Made at the first read and kept, so changes to the list add up in one object.
            if (!m_WorkSource)
                m_WorkSource = MakeJObject<TJStringList>(Editor().ScriptLines());
            return TJValue(m_WorkSource);
        },
        [this](const TJValue &Value) {
            auto *pList = dynamic_cast<TJStringList *>(Value.HostObject());
            if (!pList)
                throw EScriptError(ScriptText::ArgumentType(QStringLiteral("KqScriptEditor.source"), 1, QStringLiteral("StringList")));
            Editor().SetScriptLines(pList->Lines(), true);
            // Dropped so that the destructor can't write the older lines over the assigned ones.
            // The next read makes a new copy from the editor.
            m_WorkSource = TJObjectPtr();
        });
}

TKqScriptEditor::~TKqScriptEditor()
{
    // Null when source was never read or was assigned last, and then nothing is written back.
    auto *pList = dynamic_cast<TJStringList *>(m_WorkSource.get());
    if (!pList || !FormAlive())
        return;
    const QStringList ssLines = pList->Lines();
    // Unchanged lines are not written, so merely reading source leaves the editor alone.
    if (ssLines != Editor().ScriptLines())
        Editor().SetScriptLines(ssLines, false);
    pList->SetLines({});
}

TfrmScriptEditor &TKqScriptEditor::Editor() const
{
    return FormAs<TfrmScriptEditor>();
}

} // namespace KqScript
