#pragma once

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
