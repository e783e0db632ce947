/*
 * Keeps the replaceable opener in a function-local static, returned by reference so that it can be
 * assigned.
 */
#include "er/editor/ERDialogOpeners.h"

#include "core/AppMessageBox.h"

TERDialogOpeners::TOpener &TERDialogOpeners::DocumentProperty()
{
    static TOpener Opener = [](TfrmER &) { return IDCANCEL; };
    return Opener;
}
