#pragma once

#include <QString>

class TERDocument;

namespace KqScript {

// What the ER editor window does for the document objects of scripts: its
// class-level operations and its page tabs. The window that shows a document
// hands it to the document object it makes; a document without a window has
// none and works on the model alone. Main thread.
class IKqERWindow
{
public:
    virtual ~IKqERWindow() = default;

    // Opens a document file into Document with the window's file handling
    // (lock, format warning, first page current, status bar); no recent-files
    // entry. Raises what the open raises.
    virtual void OpenDocument(const QString &sFileName, TERDocument &Document) = 0;
    // Saves Document as the file through the window's save.
    virtual void SaveDocument(const QString &sFileName, TERDocument &Document) = 0;
    // The DDL of Document: with bShowDialog through the modal DDL dialog on
    // the document and its selection, else of every object; with
    // bOpenInSqlEditor also in a new SQL editor window. The window's undo
    // manager takes part.
    virtual QString CreateDDL(TERDocument &Document, bool bShowDialog, bool bOpenInSqlEditor) = 0;
    // Refills the page tabs from the document's pages, keeping the selected one.
    virtual void RebuildTabInterface() = 0;
};

} // namespace KqScript
