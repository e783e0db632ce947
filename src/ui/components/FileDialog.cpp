#include "ui/components/FileDialog.h"

#include "core/EncodingList.h"
#include "core/ShellServices.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace {

// The dialog's parent when the caller names none: the modal window in front,
// else the active window, else the main window.
QWidget *DialogParent(QWidget *pParent)
{
    if (pParent)
        return pParent;
    if (QWidget *pModal = QApplication::activeModalWidget())
        return pModal;
    if (QWidget *pActive = QApplication::activeWindow())
        return pActive;
    return ShellServices().MainWindow().MainWindow();
}

// A mask list of the filter ("*.sql;*.txt") as the dialog's blank-separated
// patterns; "*.*" means every file, as it does in the stored filters.
QString MasksOf(const QString &sMask)
{
    QStringList masks = sMask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &mask : masks) {
        mask = mask.trimmed();
        if (mask == QLatin1String("*.*"))
            mask = QStringLiteral("*");
    }
    masks.removeAll(QString());
    return masks.isEmpty() ? QStringLiteral("*") : masks.join(QLatin1Char(' '));
}

// The chosen file type: the dialog names it in full, or by its display name
// alone while it hides the masks.
int IndexOfNameFilter(const QStringList &nameFilters, const QString &sSelected)
{
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        const QString &sFilter = nameFilters.at(i);
        if (sFilter == sSelected || sFilter.left(sFilter.lastIndexOf(QStringLiteral(" ("))) == sSelected)
            return int(i);
    }
    return -1;
}

// Adds a label and a drop-down list below the dialog's file-type row.
QComboBox *AddChoice(
    QFileDialog &dialog, const QString &sName, const QString &sCaption, const QStringList &items, int nSelected)
{
    auto *pLabel = new QLabel(sCaption, &dialog);
    pLabel->setObjectName(sName + QStringLiteral("Label"));
    auto *pCombo = new QComboBox(&dialog);
    pCombo->setObjectName(sName + QStringLiteral("Combo"));
    pCombo->addItems(items);
    pCombo->setCurrentIndex(nSelected >= 0 && nSelected < items.size() ? nSelected : -1);
    pLabel->setBuddy(pCombo);
    // The widget-drawn dialog lays itself out on a grid: the file name and
    // file type rows take columns 0 and 1.
    if (auto *pGrid = qobject_cast<QGridLayout *>(dialog.layout())) {
        const int nRow = pGrid->rowCount();
        pGrid->addWidget(pLabel, nRow, 0);
        pGrid->addWidget(pCombo, nRow, 1);
    }
    return pCombo;
}

// Shows the program's file dialog for one text-file dialog component and
// copies the choice back on OK only.
class TTextFileDialogRunner
{
public:
    TTextFileDialogRunner(bool bSave, bool bAddChoices)
        : m_bSave(bSave)
        , m_bAddChoices(bAddChoices)
    {
    }

    bool Execute(TOpenTextFileDialog &source, TTextFileLineBreak *pLineBreak, QWidget *pParent, QStringList &files);

private:
    void ApplyOptions(QFileDialog &dialog, const TOpenTextFileDialog &source) const;

    bool m_bSave;
    bool m_bAddChoices;
};

void TTextFileDialogRunner::ApplyOptions(QFileDialog &dialog, const TOpenTextFileDialog &source) const
{
    const TOpenOptions options = source.Options;
    if (m_bSave)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (options & ofAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(options & ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(options & ofOverwritePrompt));
    dialog.setOption(QFileDialog::DontResolveSymlinks, options & ofNoDereferenceLinks);
    if (options & ofForceShowHidden)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (source.OptionsEx & ofExNoPlacesBar) {
        if (QWidget *pSidebar = dialog.findChild<QWidget *>(QStringLiteral("sidebar")))
            pSidebar->hide();
    }
}

bool TTextFileDialogRunner::Execute(
    TOpenTextFileDialog &source, TTextFileLineBreak *pLineBreak, QWidget *pParent, QStringList &files)
{
    QFileDialog dialog(DialogParent(pParent));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The filter names carry their masks already, as stored filters do.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(m_bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!source.Title.isEmpty())
        dialog.setWindowTitle(source.Title);
    if (!source.InitialDir.isEmpty())
        dialog.setDirectory(source.InitialDir);
    dialog.setDefaultSuffix(source.DefaultExt);
    const QStringList nameFilters = FilterToNameFilters(source.Filter);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        if (source.FilterIndex >= 1 && source.FilterIndex <= nameFilters.size())
            dialog.selectNameFilter(nameFilters.at(source.FilterIndex - 1));
    }
    if (!source.FileName.isEmpty())
        dialog.selectFile(source.FileName);
    ApplyOptions(dialog, source);

    QComboBox *pEncodings = nullptr;
    QComboBox *pLineBreaks = nullptr;
    if (m_bAddChoices) {
        pEncodings = AddChoice(dialog, QStringLiteral("Encoding"), QStringLiteral("エンコーディング:"),
            source.Encodings, source.EncodingIndex);
        pEncodings->setEnabled(source.ShowEncodingList);
        if (pLineBreak)
            pLineBreaks
                = AddChoice(dialog, QStringLiteral("LineBreak"), QStringLiteral("改行コード") + QStringLiteral(":"),
                    { QStringLiteral("LF"), QStringLiteral("CR"), QStringLiteral("CR+LF") }, int(*pLineBreak));
    }
    ShellServices().FormAppearance().ApplyForm(&dialog);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    files = dialog.selectedFiles();
    source.FileName = files.value(0);
    const int nFilter = IndexOfNameFilter(nameFilters, dialog.selectedNameFilter());
    if (nFilter >= 0)
        source.FilterIndex = nFilter + 1;
    // A choice that cannot be read leaves the value as it was.
    if (pEncodings && source.ShowEncodingList && pEncodings->currentIndex() >= 0)
        source.EncodingIndex = pEncodings->currentIndex();
    if (pLineBreaks && pLineBreaks->currentIndex() >= tflbLf && pLineBreaks->currentIndex() <= tflbCrLf)
        *pLineBreak = TTextFileLineBreak(pLineBreaks->currentIndex());
    return true;
}

} // namespace

QStringList FilterToNameFilters(const QString &sFilter)
{
    const QStringList pieces = sFilter.split(QLatin1Char('|'));
    QStringList nameFilters;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        nameFilters << QStringLiteral("%1 (%2)").arg(pieces.at(i), MasksOf(pieces.at(i + 1)));
    return nameFilters;
}

TOpenTextFileDialog::TOpenTextFileDialog(QObject *pOwner)
    : QObject(pOwner)
    , Encodings(GetEncodingDisplayNames())
{
}

bool TOpenTextFileDialog::Execute(QWidget *pParent)
{
    TTextFileDialogRunner runner(IsSaveDialog(), true);
    return runner.Execute(*this, LineBreakChoice(), pParent, m_ssFiles);
}

bool ExecuteOpenDialog(QWidget *pForm, TOpenTextFileDialog &dialog)
{
    return dialog.Execute(pForm);
}

bool ExecuteClassicSaveDialog(QWidget *pForm, TSaveTextFileDialog &dialog)
{
    // The plain save dialog: only the file name and the file type come back.
    TTextFileDialogRunner runner(true, false);
    QStringList files;
    return runner.Execute(dialog, nullptr, pForm, files);
}
