#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// HTML escaping and the HTML clipboard used by every "copy as HTML" command.

// "<", ">" and "&" become entities, LF becomes "<br>", CR is dropped and a
// blank becomes "&#32;" (so runs of blanks survive a paste); a text holding
// none of these is returned as it is.
QString HtmlEscape(const QString &sText);
// The same, but LF becomes a break that a spreadsheet keeps inside the cell.
QString HtmlEscapeForExcel(const QString &sText);

// The clipboard's HTML format of the other desktop platform: a header of byte
// offsets, then the fragment between start and end comments, all in UTF-8.
// Kept for peers that read that layout; our own clipboard carries the plain
// fragment as text/html.
QByteArray HtmlClipboardFormat(const QString &sHtmlFragment);

// The library has no clipboard of its own: the user-interface layer installs
// the writer at start-up (text/html plus text/plain). Without one, copying
// does nothing, as when the clipboard cannot be opened.
using THtmlClipboardWriter = std::function<void(const QString &sHtmlFragment, const QString &sPlainText)>;
void SetHtmlClipboardWriter(THtmlClipboardWriter writer);

void CopyHtmlToClipboard(const QString &sHtmlFragment, const QString &sPlainText);
