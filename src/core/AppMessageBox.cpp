/*
 * Adds the raise-to-front flags only while another program has the foreground, then hands the box
 * to the installed service.
 */
#include "core/AppMessageBox.h"

#include "core/ShellServices.h"

int AppMessageBox(const QString &sText, int nFlags)
{
    IMessageBoxService &boxes = ShellServices().MessageBoxes();
    if (boxes.IsForegroundElsewhere()) {
        boxes.BringMainWindowToFront();
        nFlags |= MB_TOPMOST | MB_SETFOREGROUND;
    }
    return boxes.DarkModeMessageBox(sText, boxes.ApplicationTitle(), nFlags);
}
