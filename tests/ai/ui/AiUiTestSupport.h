#pragma once

#include "ui/components/ModalResult.h"

#include <QDialog>
#include <QTimer>

#include <functional>

namespace velqtest {

// Shows a modal dialog through Show (which answers its modal result); Act
// runs inside the modal loop, and the loop is ended when Act left it
// running, so a failed expectation never hangs the test.
template <typename TShow>
int RunModal(QDialog &Form, const std::function<void()> &Act, TShow Show)
{
    QTimer::singleShot(0, &Form, [&Form, Act] {
        Act();
        if (Form.isVisible())
            Form.done(mrAbort);
    });
    return Show();
}

} // namespace velqtest
