/*
 * Decodes the button kind and the default button from packed flags; the default is a position in
 * the button list, so the order of that list matters.
 */
#include "core/MessageBoxFlags.h"

std::vector<int> MessageBoxButtons(int nFlags)
{
    switch (nFlags & MB_TYPEMASK) {
    case MB_OK:
        return { IDOK };
    case MB_OKCANCEL:
        return { IDOK, IDCANCEL };
    case MB_ABORTRETRYIGNORE:
        return { IDABORT, IDRETRY, IDIGNORE };
    case MB_YESNOCANCEL:
        return { IDYES, IDNO, IDCANCEL };
    case MB_YESNO:
        return { IDYES, IDNO };
    case MB_RETRYCANCEL:
        return { IDRETRY, IDCANCEL };
    case MB_CANCELTRYCONTINUE:
        return { IDCANCEL, IDTRYAGAIN, IDCONTINUE };
    default:
        return {};
    }
}

int MessageBoxDefaultResult(int nFlags)
{
    const std::vector<int> buttons = MessageBoxButtons(nFlags);
    if (buttons.empty())
        return 0;
    // MB_DEFBUTTON2 (0x100) gives index 1, which is IDNO for MB_YESNO; MB_DEFBUTTON3 gives 2, past
    // its two buttons, so IDYES is returned.
    const std::size_t n = std::size_t((nFlags & MB_DEFMASK) >> 8);
    return n < buttons.size() ? buttons[n] : buttons.front();
}
