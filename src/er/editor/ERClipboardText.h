#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TERDocument;
class TERObject;

// Diagram objects as clipboard text: two header lines, then the selected
// objects' sections in the short save form.
namespace ERClipboardText {

// "# Kq:ER", "# CurrentPage:" and the page shown, then the selected
// objects from the last selected to the first.
QStringList CopyLines(const TERDocument &Doc);
// The lines as clipboard text, each ended by CR LF.
QString JoinLines(const QStringList &ssLines);
QStringList SplitLines(const QString &sText);
// Whether the text's first line is a header the paste reads: "# Kq:ER",
// "[ENTITY]", "[RELATION]" or "[COMMENT]" in any ASCII case.
bool IsPastable(const QString &sText);
// The page named by the first "# CurrentPage:" line; empty without one.
QString SourcePage(const QStringList &ssLines);

// Reads the lines into a document of their own with the pages of Doc, then
// moves their objects onto Doc's current page, shifted by nBias logical
// units and kept 100 units inside the page, front-most and in the order
// they had; entities whose names Doc uses are renamed "NEW_ENTITY" and a
// free number. Answers the pasted objects, front-most first. A text that
// does not load raises with Doc unchanged.
QList<TERObject *> PasteInto(TERDocument &Doc, const QStringList &ssLines, int nBias, bool bIsWine);

} // namespace ERClipboardText
