#pragma once

#include <QString>

class TCodeAssistEditor;

// Replaces the editor's selection as one undo step; the result can be
// selected again.
void ReplaceEditorSelection(TCodeAssistEditor &Editor, const QString &sText, bool bSelectResult);
// The line break the editor writes.
QString EditorEol(const TCodeAssistEditor &Editor);
