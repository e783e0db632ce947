#pragma once

#include "db/connection/KqWorkerRun.h"
#include "transfer/CsvImporter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

// The wait of an import dialog for its row loop on a worker: the program's
// events keep flowing, so the modal dialog paints its progress and its
// Cancel button stays live (its other controls are disabled meanwhile); Esc
// asks the work to cancel as well.
TKqWorkWait DialogWorkWait();

// Chooses an existing file to import: the dialog's title, its starting
// folder and the proposed name (may be empty); the chosen file, empty when
// cancelled. Tests put their own in place.
using TImportFileChooser
    = std::function<QString(QWidget *pParent, const QString &sTitle, const QString &sFolder, const QString &sProposed)>;
TImportFileChooser &ImportFileChooser();

// The progress of an import's row loop, shown in the label and in the main
// window's status bar: queued from the worker to the main thread.
TCsvImportProgress QueuedStatusProgress(QLabel *pStatus, const TCsvImportBase &Importer);

// The main window, for the dialogs kept for the whole run.
QWidget *SharedFormOwner();

// The one instance of a dialog kept for the run: made on first use, owned
// by the main window (without one, freed when the application quits).
template<class TForm> TForm &SharedForm(QPointer<TForm> &Form)
{
    if (!Form) {
        QWidget *pOwner = SharedFormOwner();
        Form = new TForm(pOwner);
        if (!pOwner)
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, Form, &QObject::deleteLater);
    }
    return *Form;
}
