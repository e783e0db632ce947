#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// Adds a menu command of a document window: the menu, the object name, the
// caption, the shortcut and what it does.
using TAddDocumentCommand
    = std::function<QAction *(QMenu *, const char *, const QString &, const QKeySequence &, std::function<void()>)>;

// The File menu of a file-based document window ("menuFile"), starting with
// the main window's new-document and open-document commands.
QMenu *NewDocumentFileMenu(QWidget *pDocument, const TAddDocumentCommand &AddCommand);
// The File menu's end that the file-based document windows share: the recent
// files (filled from the main window each time the menu opens), the file
// associations (off for a store-installed program), closing the tab and
// ending the program. Answers the file-association command.
QAction *AddDocumentFileMenuEnd(QMenu *menuFile, QWidget *pDocument, const TAddDocumentCommand &AddCommand);
