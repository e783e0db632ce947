/*
 * Builds the controls that the definition dialogs have in common and moves the user's choices
 * between those controls and the settings. The output kind makes a round trip: NewOutputKindBox
 * creates the radio buttons, ReadOutputKind ticks one from the stored text and WriteOutputKind
 * stores the ticked one again. The CSV folder is read when AddCsvFolderRows builds its edit and
 * written by StoreCsvFolder, both under one settings key. Nothing is remembered between calls; the
 * widgets belong to the Qt parents passed in, and callers get plain pointers to them.
 */
#include "tablespec/ui/DefinitionDialogParts.h"

#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/ImageControls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

namespace {

// ReadOutputKind and WriteOutputKind must use the same value name, or a stored kind would not be
// found again.
const QString kTypeValue = QStringLiteral("TableSpecification_Type");
const QString kCsvKey = QStringLiteral("TableSpecificationCSV");
const QString kFolder = QStringLiteral("Folder");

// Opens the key anew on each call and hands ownership to the caller. The callers here use the
// result as a temporary, so the settings object is gone at the end of that statement.
std::unique_ptr<TSettings> CsvSettings()
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + kCsvKey, true);
}

} // namespace

QString BrowseForFolder(QWidget *pParent, const QString &sStart)
{
    // A start folder that no longer exists is replaced by an empty string, which leaves the
    // starting place to Qt instead of passing on a dead path.
    return QFileDialog::getExistingDirectory(
        pParent, QString(), QDir(sStart).exists() ? sStart : QString(), QFileDialog::ShowDirsOnly);
}

bool OpenWithDesktop(const QUrl &Url)
{
    return QDesktopServices::openUrl(Url);
}

QString ChooseWorkbookFile(QWidget *pParent, const QString &sTitle, const QString &sProposed)
{
    QFileDialog dialog(pParent, sTitle);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Excelファイル (*.xlsx)"));
    // A name typed without a suffix gets this one: "orders" comes back as "orders.xlsx".
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(sProposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Only creates and labels the buttons. The caller still has to put them into a layout and connect
// their clicks, using the pointers returned through the references.
void CreateWriteButtons(QWidget *pParent, const QString &sCreateCaption, TBitBtn *&btCreate, TBitBtn *&btClose)
{
    btCreate = new TBitBtn(pParent);
    btCreate->setObjectName(QStringLiteral("btCreateTableSpecification"));
    btCreate->setText(sCreateCaption);
    btClose = new TBitBtn(pParent);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる(&C)"));
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btCreate, btClose);
}

QGroupBox *NewOutputKindBox(QWidget *pParent, QRadioButton *&rbExcel, QRadioButton *&rbHtml, QRadioButton *&rbMarkdown,
    const std::function<void()> &OnChange)
{
    auto *pKind = new QGroupBox(QStringLiteral("出力方式"), pParent);
    auto *pKindRow = new QHBoxLayout(pKind);
    rbExcel = new QRadioButton(QStringLiteral("Excel"), pKind);
    rbExcel->setObjectName(QStringLiteral("rbOutputExcel"));
    rbHtml = new QRadioButton(QStringLiteral("HTML"), pKind);
    rbHtml->setObjectName(QStringLiteral("rbOutputHtml"));
    rbMarkdown = new QRadioButton(QStringLiteral("Markdown"), pKind);
    rbMarkdown->setObjectName(QStringLiteral("rbOutputMarkdown"));
    // A group, so that a stored type of none of the three ticks none.
    auto *pGroup = new QButtonGroup(pKind);
    for (QRadioButton *pRadio : { rbExcel, rbHtml, rbMarkdown }) {
        pGroup->addButton(pRadio);
        pKindRow->addWidget(pRadio);
        // Switching from Excel to HTML emits toggled twice, once for the button that loses its
        // tick and once for the one that gains it; the test on bChecked lets only the second
        // through. OnChange is captured by value because the connection outlives this call. It
        // also runs when ReadOutputKind ticks a button, so whatever it touches must exist by then.
        QObject::connect(pRadio, &QRadioButton::toggled, pKind, [OnChange](bool bChecked) {
            if (bChecked)
                OnChange();
        });
    }
    pKindRow->addStretch();
    return pKind;
}

QComboBox *NewCellFitBox(QWidget *pParent, QLabel *&lbCellFit)
{
    lbCellFit = new QLabel(QStringLiteral("枠に収まらないセル"), pParent);
    lbCellFit->setObjectName(QStringLiteral("lbCellFit"));
    auto *pBox = new QComboBox(pParent);
    pBox->setObjectName(QStringLiteral("cbCellFit"));
    pBox->addItems({ QStringLiteral("何もしない"), QStringLiteral("折り返して全体を表示する"),
        QStringLiteral("縮小して全体を表示する") });
    pBox->setCurrentIndex(0);
    return pBox;
}

void EnableOutputKindOptions(const QRadioButton &rbExcel, const QRadioButton &rbMarkdown, QWidget &ckSheetLogicalName,
    QWidget &lbCellFit, QWidget &cbCellFit, QWidget &ckColumnArrange)
{
    // With HTML ticked, or with no button ticked, all four options end up disabled. They are only
    // greyed out; their ticks and choices stay as they were.
    const bool bExcel = rbExcel.isChecked();
    ckSheetLogicalName.setEnabled(bExcel);
    lbCellFit.setEnabled(bExcel);
    cbCellFit.setEnabled(bExcel);
    ckColumnArrange.setEnabled(rbMarkdown.isChecked());
}

void ReadOutputKind(TSettings &Settings, QRadioButton *pExcel, QRadioButton *pHtml, QRadioButton *pMarkdown)
{
    // Excel is the default handed to the settings for a value that has not been stored yet.
    const QString sType = Settings.ReadString(kTypeValue, QStringLiteral("Excel"));
    const std::pair<const char *, QRadioButton *> kinds[]
        = { { "Excel", pExcel }, { "Html", pHtml }, { "Markdown", pMarkdown } };
    // The three names differ even without regard to case, so at most one button matches and the
    // loop needs no break. A stored "HTML" ticks the same button as "Html".
    for (const auto &[pName, pRadio] : kinds)
        if (sType.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0)
            pRadio->setChecked(true);
}

void WriteOutputKind(
    TSettings &Settings, const QRadioButton *pExcel, const QRadioButton *pHtml, const QRadioButton *pMarkdown)
{
    // With none ticked no branch runs, so an unknown stored type that ReadOutputKind could not
    // match is still there after the dialog has saved.
    if (pExcel->isChecked())
        Settings.WriteString(kTypeValue, QStringLiteral("Excel"));
    else if (pHtml->isChecked())
        Settings.WriteString(kTypeValue, QStringLiteral("Html"));
    else if (pMarkdown->isChecked())
        Settings.WriteString(kTypeValue, QStringLiteral("Markdown"));
}

// Takes two grid rows. With nRow 2 and nSpan 3, the folder label is at row 2, column 0, its edit
// and button cover columns 1 to 3, and the encoding list sits at row 3, column 1. pChoose is kept
// as a pointer and followed only on a click, so a function assigned later is the one that runs;
// the pointed-to object must live as long as pParent can receive clicks.
TCsvFolderRows AddCsvFolderRows(QWidget *pParent, QGridLayout &Grid, int nRow, int nSpan,
    const std::function<QString(QWidget *, const QString &)> *pChoose)
{
    TCsvFolderRows rows {};
    rows.txFolder = new QLineEdit(pParent);
    rows.txFolder->setObjectName(QStringLiteral("txFolder"));
    rows.SpeedButton1 = new QToolButton(pParent);
    rows.SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    rows.SpeedButton1->setText(QStringLiteral("..."));
    rows.SpeedButton1->setToolTip(QStringLiteral("フォルダを選択"));
    ShellServices().MainWindow().LoadPicture(rows.SpeedButton1, QStringLiteral("Common"), QStringLiteral("folder"));
    auto *pFolder = new QHBoxLayout;
    pFolder->addWidget(rows.txFolder, 1);
    pFolder->addWidget(rows.SpeedButton1);
    Grid.addWidget(new QLabel(QStringLiteral("フォルダ"), pParent), nRow, 0);
    Grid.addLayout(pFolder, nRow, 1, 1, nSpan);
    rows.cmbEncoding = new QComboBox(pParent);
    rows.cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    rows.cmbEncoding->addItems(GetEncodingDisplayNames());
    rows.cmbEncoding->setCurrentIndex(0);
    Grid.addWidget(new QLabel(QStringLiteral("エンコーディング"), pParent), nRow + 1, 0);
    Grid.addWidget(rows.cmbEncoding, nRow + 1, 1);
    // The lambdas below take the widget's own pointer, since rows is a local that is gone once
    // this function has returned.
    QLineEdit *pEdit = rows.txFolder;
    GuardHandler([pEdit] { pEdit->setText(CsvSettings()->ReadString(kFolder, QString())); });
    QObject::connect(rows.SpeedButton1, &QToolButton::clicked, pParent, [pParent, pEdit, pChoose] {
        GuardHandler([pParent, pEdit, pChoose] {
            const QString sFolder = (*pChoose)(pParent->window(), pEdit->text());
            // An empty answer means the browser was cancelled, and the folder already in the edit
            // is kept.
            if (!sFolder.isEmpty())
                pEdit->setText(sFolder);
        });
    });
    return rows;
}

void StoreCsvFolder(const QString &sFolder)
{
    try {
        CsvSettings()->WriteString(kFolder, sFolder);
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Definition CSV: folder not written: ") + ExceptionMessage(e));
    }
}
