#pragma once

#include <QString>

#include <functional>

class TCodeAssistEditor;

// What the vi emulation asks of the window that owns the editor, with a text
// where the action has one.
enum TVimCallbackAction
{
    vcaFindDialog,
    vcaFindNext,
    vcaSave,
    vcaClose,
    vcaStatusText,
};

// The modes of the vi emulation; vmCommand is not implemented and falls back
// to vmNormal as soon as an owner has been told.
enum TVimMode
{
    vmNormal,
    vmInput,
    vmVisual,
    vmVisualLine,
    vmCommand,
};

// AText: the owner's status-line text with vcaStatusText (empty clears it),
// empty with the other actions.
using TVimCallbackEvent = std::function<void(TCodeAssistEditor *Sender, TVimCallbackAction VimAction, const QString &AText)>;
