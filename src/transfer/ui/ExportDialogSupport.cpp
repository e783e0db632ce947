/*
 * Builds and updates the small colour square that marks a dialog's connection, and holds the
 * replaceable function that asks for an output folder. A dialog creates the square once, hidden,
 * and calls ShowConnectionColor once its connection is known.
 */
#include "transfer/ui/ExportDialogSupport.h"

#include "core/Colors.h"
#include "db/connection/KqExConnection.h"
#include "ui/components/GDIPlusHelper.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>

QFrame *CreateColorPatch(QWidget *pParent)
{
    auto *pPatch = new QFrame(pParent);
    pPatch->setObjectName(QStringLiteral("shapeDBColor"));
    pPatch->setFixedSize(14, 14);
    pPatch->setFrameShape(QFrame::Box);
    // The palette's Window colour set by ShowConnectionColor is what fills the square, so the
    // background has to be painted.
    pPatch->setAutoFillBackground(true);
    pPatch->hide();
    return pPatch;
}

void ShowConnectionColor(QFrame &Patch, const TKqExConnection *pConnection)
{
    // No connection counts as no colour; the patch is then hidden and keeps its old palette.
    const qint32 color = pConnection ? pConnection->Color() : clNone;
    Patch.setVisible(color != clNone);
    if (color == clNone)
        return;
    QPalette palette = Patch.palette();
    palette.setColor(QPalette::Window, ColorToQColor(color));
    Patch.setPalette(palette);
}

TExportFolderChooser &ExportFolderChooser()
{
    static TExportFolderChooser chooser = [](QWidget *pParent, const QString &sFolder) {
        const QString sStart = QDir(sFolder).exists() ? sFolder : QString();
        return QFileDialog::getExistingDirectory(pParent, QString(), sStart);
    };
    return chooser;
}
