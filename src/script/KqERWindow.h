#pragma once

#include <QString>

class TERDocument;

namespace KqScript {

// What the ER editor does for the document objects of scripts: its
// class-level operations, which work on any document, and the page tabs of
// the window that shows one. A window hands itself to the document object of
// its document; the application may hand the class-level operations to a
// document it makes. A document object without either works on the model
// alone. Main thread.
class IKqERWindow
{
public:
    virtual ~IKqERWindow() = default;

    // Opens a document file into Document through the editor's class-level
    // open with no window (lock, format warning, first page current, status
    // bar); no recent-files entry. Raises what the open raises.
    virtual void OpenDocument(const QString &sFileName, TERDocument &Document) = 0;
    // Saves Document as the file through the editor's class-level save with
    // no window.
    virtual void SaveDocument(const QString &sFileName, TERDocument &Document) = 0;
    // The DDL of Document: with bShowDialog through the modal DDL dialog on
    // the document and its selection, else of every object; with
    // bOpenInSqlEditor also in a new SQL editor window. A window's undo
    // manager takes part.
    virtual QString CreateDDL(TERDocument &Document, bool bShowDialog, bool bOpenInSqlEditor) = 0;
    // Refills the window's page tabs from the document's pages, keeping the
    // selected one (nothing for the class-level operations alone).
    virtual void RebuildTabInterface() = 0;
};

} // namespace KqScript
