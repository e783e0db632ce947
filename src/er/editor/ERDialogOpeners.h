#pragma once

#include <functional>

class TfrmER;

// The dialogs a diagram window opens that come with other work: each opener
// answers the modal result (Cancel, 2, until its dialog is registered) and
// can be replaced, by the dialog's library or by a test.
class TERDialogOpeners
{
public:
    using TOpener = std::function<int(TfrmER &)>;
    // The document property dialog.
    static TOpener &DocumentProperty();
};
