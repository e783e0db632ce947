#pragma once

#include "script/ui/KqForm.h"

class TfrmScriptEditor;

namespace KqScript {

// The script object of a script editor window (script class
// "KqScriptEditor"): the window members every form has, undo and redo, and
// `source`, a working copy of the script's lines. Changes made inside the
// copy reach the editor when the object is released (at the end of the run
// at the latest), without marking the script modified; assigning `source`
// replaces the lines at once and marks it modified. Main thread; a closed
// window gives the stale-object error.
class TKqScriptEditor : public TKqForm
{
public:
    explicit TKqScriptEditor(TfrmScriptEditor &frmForm);
    ~TKqScriptEditor() override;

    QString getType() const override { return QStringLiteral("KqScriptEditor"); }

private:
    TfrmScriptEditor &Editor() const;

    // The copy handed out by `source`, none before the first read.
    TJObjectPtr m_WorkSource;
};

} // namespace KqScript
