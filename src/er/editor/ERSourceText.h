#pragma once

#include <QString>
#include <QStringList>

// Checks on a whole diagram text that comes from outside the editor (a
// script or an MCP client) before it replaces a window's document.
namespace ERSourceText {

// The refusal of a text that defines no page.
QString NoPageMessage();

// Whether the text defines a page: a "PageInfo" or "Page" key in its
// [Manager] section (or the [Document] section the reader takes for it),
// keys and section names compared ignoring case. The reader gives a text
// without one the page "Main" and keeps the pages of the document it loads
// into, so a text without pages would show pages it never named.
bool DefinesPages(const QStringList &ssLines);

} // namespace ERSourceText
