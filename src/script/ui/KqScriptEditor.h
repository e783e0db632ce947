#pragma once

#include "script/JObject.h"

#include <QPointer>

class TfrmScriptEditor;

namespace KqScript {

// The script object of a script editor window (script class
// "KqScriptEditor"): undo and redo, and `source`, a working copy of the
// script's lines. Changes made inside the copy reach the editor when the
// object is released (at the end of the run at the latest), without marking
// the script modified; assigning `source` replaces the lines at once and
// marks it modified. Main thread; a closed window gives the stale-object
// error.
class TKqScriptEditor : public TJObject
{
public:
    explicit TKqScriptEditor(TfrmScriptEditor &frmForm);
    ~TKqScriptEditor() override;

    bool MainThread() const override { return true; }
    // The form's object type text.
    static QString FormType() { return QStringLiteral("KqScriptEditor"); }

private:
    TfrmScriptEditor &Form() const;

    QPointer<TfrmScriptEditor> m_frmForm;
    // The copy handed out by `source`, none before the first read.
    TJObjectPtr m_WorkSource;
};

} // namespace KqScript
