/*
 * Joins the import and export work on a worker thread to the dialogs on the main thread.
 * DialogWorkWait keeps the caller waiting until the worker reports its end, and
 * QueuedStatusProgress carries status text the other way. The replaceable file chooser and the
 * owner for shared dialogs are here as well.
 */
#include "transfer/ui/ImportWait.h"

#include "core/ShellServices.h"
#include "shell/LocalWait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <QFileDialog>
#include <QFileInfo>

#include <atomic>
#include <memory>

TKqWorkWait DialogWorkWait()
{
    return [](const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel) {
        // A new flag for each wait. It is atomic because the worker's thread may set it, and
        // shared so that it lives as long as either side still holds it.
        auto bDone = std::make_shared<std::atomic<bool>>(false);
        Arm([bDone] { bDone->store(true); });
        bool bCancelled = false;
        // Esc cancels once; the wait goes on until the worker has ended.
        while (LocalWait([bDone] { return bDone->load(); }) == lwrCancelled) {
            if (!bCancelled)
                Cancel();
            bCancelled = true;
        }
    };
}

TImportFileChooser &ImportFileChooser()
{
    static TImportFileChooser chooser
        = [](QWidget *pParent, const QString &sTitle, const QString &sFolder, const QString &sProposed) {
              QFileDialog dialog(pParent, sTitle, sFolder);
              dialog.setOption(QFileDialog::DontUseNativeDialog);
              dialog.setFileMode(QFileDialog::ExistingFile);
              // Completes a name typed without a suffix: orders becomes orders.csv.
              dialog.setDefaultSuffix(QStringLiteral("csv"));
              dialog.setNameFilters({ QStringLiteral("CSV/TSVファイル (*.CSV *.TSV *.csv *.tsv)"),
                  QStringLiteral("CSVファイル (*.CSV *.csv)"), QStringLiteral("TSVファイル (*.TSV *.tsv)"),
                  QStringLiteral("すべてのファイル (*)") });
              // Only the name part is selected, so a path inside sProposed does not lead the
              // dialog away from sFolder.
              if (!sProposed.isEmpty())
                  dialog.selectFile(QFileInfo(sProposed).fileName());
              if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                  return QString();
              return dialog.selectedFiles().first();
          };
    return chooser;
}

TCsvImportProgress QueuedStatusProgress(QLabel *pStatus, const TCsvImportBase &Importer)
{
    QPointer<QLabel> status = pStatus;
    // A plain pointer: the importer must exist for as long as this callback can be called.
    const TCsvImportBase *pImporter = &Importer;
    return [status, pImporter](int, double) {
        // The text is read on the calling thread and copied into the queued call, which then does
        // not touch the importer.
        const QString sText = pImporter->StatusText();
        QMetaObject::invokeMethod(
            qApp,
            [status, sText] {
                // The dialog may have closed before the queued call runs; the status bar is still
                // updated then.
                if (status)
                    status->setText(sText);
                ShellServices().MainWindow().SetStatusBarText(0, sText);
            },
            Qt::QueuedConnection);
    };
}

QWidget *SharedFormOwner()
{
    return ShellServices().MainWindow().MainWindow();
}
