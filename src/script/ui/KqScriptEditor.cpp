#include "script/ui/KqScriptEditor.h"

#include "script/ScriptErrors.h"
#include "script/ui/frmScriptEditor.h"

namespace KqScript {

TKqScriptEditor::TKqScriptEditor(TfrmScriptEditor &frmForm) : m_frmForm(&frmForm)
{
    RegistName(FormType());
    RegistMethod(QStringLiteral("undo"), [this](const TJValueList &) {
        Form().Undo();
        return TJValue();
    });
    RegistMethod(QStringLiteral("redo"), [this](const TJValueList &) {
        Form().Redo();
        return TJValue();
    });
    RegistAccessor(
        QStringLiteral("source"),
        [this] {
            if (!m_WorkSource)
                m_WorkSource = MakeJObject<TJStringList>(Form().ScriptLines());
            return TJValue(m_WorkSource);
        },
        [this](const TJValue &Value) {
            auto *pList = dynamic_cast<TJStringList *>(Value.HostObject());
            if (!pList)
                throw EScriptError(ScriptText::ArgumentType(QStringLiteral("KqScriptEditor.source"), 1, QStringLiteral("StringList")));
            Form().SetScriptLines(pList->Lines(), true);
            m_WorkSource = TJObjectPtr();
        });
}

TKqScriptEditor::~TKqScriptEditor()
{
    auto *pList = dynamic_cast<TJStringList *>(m_WorkSource.get());
    if (!pList || !m_frmForm)
        return;
    const QStringList ssLines = pList->Lines();
    if (ssLines != m_frmForm->ScriptLines())
        m_frmForm->SetScriptLines(ssLines, false);
    pList->SetLines({});
}

TfrmScriptEditor &TKqScriptEditor::Form() const
{
    if (!m_frmForm)
        throw EScriptError(ScriptText::InvalidAccess());
    return *m_frmForm;
}

} // namespace KqScript
