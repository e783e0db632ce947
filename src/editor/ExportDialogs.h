#pragma once

#include "ui/components/FileDialog.h"

#include <QString>

class QObject;
class TDBFriendOfExcel;
class TKqOption;

// What the result-set exports of the editor windows share: the save
// dialog of a fixed-encoding format and the options' workbook settings.

// A save dialog of the kind, named and titled, that asks before
// overwriting, owned by pOwner.
template<class TDialog>
TDialog *NewSaveDialog(
    QObject *pOwner, const char *pName, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt)
{
    auto *pDialog = new TDialog(pOwner);
    pDialog->setObjectName(QLatin1String(pName));
    pDialog->Title = sTitle;
    pDialog->Filter = sFilter;
    pDialog->DefaultExt = sDefaultExt;
    pDialog->Options |= ofOverwritePrompt;
    return pDialog;
}

// A save dialog without an encoding list that asks before overwriting,
// owned by pOwner.
TSaveTextFileDialog *NewExportSaveDialog(
    QObject *pOwner, const char *pName, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt);

// The options' auto-fit and cell frames, date, time and font, NULL output,
// column titles and width, header and NULL colours on a workbook writer.
void ApplyExcelOptions(TDBFriendOfExcel &Excel, const TKqOption &Option);
