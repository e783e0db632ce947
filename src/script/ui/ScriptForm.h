#pragma once

#include "script/JObject.h"

#include <QPointer>
#include <QWidget>

namespace KqScript {

// The script class "Form": a plain window a script makes inside the main
// window's MDI area, with its caption and size, shown and closed by the
// script. The window stays when the script lets go of the object; the user
// or the script closes it. Main thread.
class TJForm : public TJObject
{
public:
    // Arguments: caption, width, height (each optional).
    explicit TJForm(const TJValueList &Args);

    bool MainThread() const override { return true; }
    QWidget *Window() const { return m_Form; }

private:
    QWidget &Form() const;

    QPointer<QWidget> m_Form;
};

} // namespace KqScript
