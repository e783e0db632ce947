/*
 * Takes the output options for a diagram's entities and writes their definitions as one workbook,
 * or as HTML or Markdown into a folder. The constructor builds the controls and loads the stored
 * options; the destructor stores them. The create button goes by the checked kind to OutputExcel
 * or OutputText, which ask for the target, read the controls into plain values and hand a writer
 * to RunWriter. RunWriter gives that writer a copy of the document, and m_bCancel links reject,
 * the wait and the writer.
 */
#include "tablespec/ui/frmEREntitySpecification.h"

#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "er/model/ERDocument.h"
#include "settings/Settings.h"
#include "shell/LocalWait.h"
#include "tablespec/EntityDefinitionWorkbook.h"
#include "tablespec/TableSpecificationHtml.h"
#include "tablespec/TableSpecificationMarkdown.h"
#include "tablespec/ui/DefinitionDialogParts.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QUrl>

namespace {

// The table dialog in frmTableSpecification.cpp uses the same keys and folder names, so a change
// on one side only would split the shared options.
const QString kOptionKey = QStringLiteral("Option\\TableSpecification");
const QString kEtcKey = QStringLiteral("Option\\Etc");
const QString kHtmlFolder = QStringLiteral("TableSpecification_HtmlFolder");
const QString kMarkdownFolder = QStringLiteral("TableSpecification_MarkdownFolder");

QCheckBox *NewBox(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    pBox->setChecked(true);
    return pBox;
}

// The stored flags and the boxes they set.
std::vector<std::pair<const char *, QCheckBox *>> StoredFlags(const TfrmEREntitySpecification &Form)
{
    // ReadSettings and WriteSettings both walk this list, so a flag added here is loaded and saved
    // alike. ckOutputCommonColumn is left out and therefore starts checked, as NewBox makes it, in
    // each new dialog.
    return { { "OutputIndex", Form.ckOutputIndex }, { "OutputRelation", Form.ckOutputRelation },
        { "SheetLogicalName", Form.ckSheetLogicalName }, { "ColumnArrange", Form.ckColumnArrange } };
}

} // namespace

TfrmEREntitySpecification::TfrmEREntitySpecification(QWidget *pOwner)
    : TEREntityDialogBase(pOwner, QStringLiteral("frmEREntitySpecification"), QStringLiteral("エンティティ定義書の出力"),
          QStringLiteral("エンティティ定義書作成"))
{
    // Must come first, since ReadSettings and ApplyOutputKind use the controls made here.
    CreateControls();
    ChooseSaveFile = [](QWidget *pParent, const QString &sProposed) {
        return ChooseWorkbookFile(pParent, QStringLiteral("エンティティ定義書の出力"), sProposed);
    };
    GuardHandler([this] { ReadSettings(); });
    // Called directly as well, because loading may change no radio button, as when the stored kind
    // is the Excel one that CreateControls has already checked.
    ApplyOutputKind();
}

TfrmEREntitySpecification::~TfrmEREntitySpecification()
{
    // An exception leaving a destructor would end the program, so a failure to store the options
    // is only logged.
    try {
        WriteSettings();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Entity definitions: options not written: ") + ExceptionMessage(e));
    }
}

QString TfrmEREntitySpecification::DefaultFileName(const QString &sProjectName)
{
    if (sProjectName.isEmpty())
        return QStringLiteral("エンティティ定義書.xlsx");
    // Only the project name is cleaned, so the extension stays whole: project "A/B" gives
    // "エンティティ定義書(A_B).xlsx".
    return QStringLiteral("エンティティ定義書(%1).xlsx")
        .arg(ReplaceInvalidFileNameChars(sProjectName, QStringLiteral("_")));
}

void TfrmEREntitySpecification::CreateControls()
{
    QWidget *p = OptionsArea();
    QGridLayout *pGrid = OptionsGrid();
    txTagText = new QLineEdit(QStringLiteral("タグ"), p);
    txTagText->setObjectName(QStringLiteral("txTagText"));
    pGrid->addWidget(new QLabel(QStringLiteral("タグ列の列名"), p), 0, 2);
    pGrid->addWidget(txTagText, 0, 3);

    QGroupBox *pKind = NewOutputKindBox(p, rbOutputExcel, rbOutputHtml, rbOutputMarkdown, [this] { ApplyOutputKind(); });
    pGrid->addWidget(pKind, 1, 0, 1, 4);

    ckSheetLogicalName = NewBox(p, "ckSheetLogicalName", QStringLiteral("シート名を論理名で出力する"));
    cbCellFit = NewCellFitBox(p, lbCellFit);
    pGrid->addWidget(ckSheetLogicalName, 2, 0, 1, 2);
    pGrid->addWidget(lbCellFit, 2, 2);
    pGrid->addWidget(cbCellFit, 2, 3);
    ckOutputIndex = NewBox(p, "ckOutputIndex", QStringLiteral("インデックス情報を出力する"));
    ckOutputRelation = NewBox(p, "ckOutputRelation", QStringLiteral("リレーションシップ情報を出力する"));
    ckOutputCommonColumn = NewBox(p, "ckOutputCommonColumn", QStringLiteral("カラム情報に共通列も出力する"));
    ckColumnArrange = NewBox(p, "ckColumnArrange", QStringLiteral("カラム幅を揃えて出力する"));
    pGrid->addWidget(ckOutputIndex, 3, 0, 1, 2);
    pGrid->addWidget(ckOutputRelation, 3, 2, 1, 2);
    pGrid->addWidget(ckOutputCommonColumn, 4, 0, 1, 2);
    pGrid->addWidget(ckColumnArrange, 4, 2, 1, 2);

    ProgressBar = new QProgressBar(GradationBox1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    // The bar goes to the front of the button row and takes its spare width through stretch factor
    // 1.
    if (auto *pRow = qobject_cast<QBoxLayout *>(ButtonRow()))
        pRow->insertWidget(0, ProgressBar, 1);
    // Stays last: the callback given to NewOutputKindBox runs ApplyOutputKind, which uses the
    // sheet, fit and arrange controls created above.
    rbOutputExcel->setChecked(true);
}

void TfrmEREntitySpecification::ApplyOutputKind()
{
    EnableOutputKindOptions(
        *rbOutputExcel, *rbOutputMarkdown, *ckSheetLogicalName, *lbCellFit, *cbCellFit, *ckColumnArrange);
}

void TfrmEREntitySpecification::ReadSettings()
{
    const std::unique_ptr<TSettings> settings = OpenSettings(kOptionKey);
    ReadOutputKind(*settings, rbOutputExcel, rbOutputHtml, rbOutputMarkdown);
    // An index outside the list leaves nothing selected, and OutputExcel then takes ecfNone.
    cbCellFit->setCurrentIndex(settings->ReadInteger(QStringLiteral("CellFit"), ecfNone));
    for (const auto &[pName, pBox] : StoredFlags(*this))
        pBox->setChecked(settings->ReadBool(QLatin1String(pName), true));
}

void TfrmEREntitySpecification::WriteSettings()
{
    const std::unique_ptr<TSettings> settings = OpenSettings(kOptionKey);
    WriteOutputKind(*settings, rbOutputExcel, rbOutputHtml, rbOutputMarkdown);
    settings->WriteInteger(QStringLiteral("CellFit"), cbCellFit->currentIndex());
    for (const auto &[pName, pBox] : StoredFlags(*this))
        settings->WriteBool(QLatin1String(pName), pBox->isChecked());
}

void TfrmEREntitySpecification::reject()
{
    // Closing now would take the dialog away from RunWriter, which still uses its flags and
    // controls.
    if (m_bRunning) {
        // The writer stops before its next sheet; the dialog stays.
        m_bCancel = true;
        return;
    }
    TEREntityDialogBase::reject();
}

void TfrmEREntitySpecification::btCreateTableSpecificationClick()
{
    if (!m_Document)
        return;
    // Index 0 means no decoding, and each later index is one above its TRDBMSType value: index 3
    // gives bDecode true and TRDBMSType(2). At 0, or with nothing selected, rtOracle goes along
    // with bDecode false.
    const int nType = cbRDBMSType->currentIndex();
    const bool bDecode = nType > 0;
    const TRDBMSType type = bDecode ? TRDBMSType(nType - 1) : rtOracle;
    const QStringList ssNames = SelectedNames();
    if (rbOutputExcel->isChecked())
        OutputExcel(ssNames, bDecode, type);
    else if (rbOutputHtml->isChecked() || rbOutputMarkdown->isChecked())
        OutputText(ssNames, bDecode, type, rbOutputHtml->isChecked());
}

void TfrmEREntitySpecification::RunWriter(const TWrite &Write)
{
    // A repaint of the diagram rebuilds the entities' derived lists, which
    // the writer must not read meanwhile.
    const std::unique_ptr<TERDocument> copy = m_Document->CreateCopy();
    // Cleared before each run, or the cancel of an earlier run would stop this one too.
    m_bCancel = false;
    m_bRunning = true;
    // The create button is in the list so that no second run can start. The Close button is not,
    // because it has to reach reject to cancel.
    const QList<QWidget *> inputs = { lstEntity, cmbOrder, btnSelectAll, btnSelectDDLCreatableEntity, OptionsArea(),
        btCreateTableSpecification };
    for (QWidget *pInput : inputs)
        pInput->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Runs on every way out, also when Write raises, so a failed or cancelled run gives the
    // controls back.
    const auto restore = qScopeGuard([this, inputs] {
        // The last progress the worker queued shows before the buttons come back.
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
        QApplication::restoreOverrideCursor();
        for (QWidget *pInput : inputs)
            pInput->setEnabled(true);
        m_bRunning = false;
    });
    // The pointer turns null when the bar is destroyed, so an update still queued after the dialog
    // has gone does nothing.
    QPointer<QProgressBar> bar(ProgressBar);
    const auto progress = [bar](int nPosition, int nMax) {
        // The writer reports from the worker, but widgets may be touched only on the GUI thread,
        // so the update is queued to qApp, which lives there.
        QMetaObject::invokeMethod(
            qApp,
            [bar, nPosition, nMax] {
                if (!bar)
                    return;
                bar->setMaximum(nMax);
                bar->setValue(nPosition);
            },
            Qt::QueuedConnection);
    };
    const TERDocument &document = *copy;
    // Write reads the local copy by reference, so this call must not return before Write has
    // ended. Its second function sets the cancel flag and its third lets the wait look at it.
    RunWithLocalWait([&] { Write(document, progress, &m_bCancel); }, [this] { m_bCancel = true; },
        [this] { return m_bCancel.load(); });
}

void TfrmEREntitySpecification::OutputExcel(const QStringList &ssNames, bool bDecode, TRDBMSType Type)
{
    const QString sFileName = ChooseSaveFile(this, DefaultFileName(m_Document->ProjectName()));
    if (sFileName.isEmpty())
        return;
    // The controls are read here, on the GUI thread, so that the worker gets plain values and
    // touches no widget.
    const bool bSheetLogicalName = ckSheetLogicalName->isChecked();
    const TCellFit cellFit = cbCellFit->currentIndex() < 0 ? ecfNone : TCellFit(cbCellFit->currentIndex());
    const bool bCommon = ckOutputCommonColumn->isChecked();
    const bool bIndex = ckOutputIndex->isChecked();
    const bool bRelation = ckOutputRelation->isChecked();
    const QString sTag = txTagText->text();
    // The domain list is taken from the copy as well, which keeps the worker off the live
    // document.
    RunWriter([&](const TERDocument &Copy, const std::function<void(int, int)> &OnProgress,
                  const std::atomic<bool> *pCancel) {
        OutputEntitySpecificationExcel(sFileName, Copy, bDecode, Type, ssNames, Copy.DomainList(), true,
            bSheetLogicalName, cellFit, bCommon, bIndex, bRelation, OnProgress, sTag, pCancel);
    });
    // Reached only when RunWriter has not raised, so a cancelled or failed run shows no file.
    ShowFileInExplorer(sFileName);
}

void TfrmEREntitySpecification::OutputText(const QStringList &ssNames, bool bDecode, TRDBMSType Type, bool bHtml)
{
    // HTML and Markdown each remember a folder of their own, and it is the starting point of the
    // next choice.
    const QString &sFolderValue = bHtml ? kHtmlFolder : kMarkdownFolder;
    const QString sFolder = ChooseFolder(this, OpenSettings(kEtcKey)->ReadString(sFolderValue, QString()));
    if (sFolder.isEmpty())
        return;
    TEntitySpecificationOptions options;
    options.bDomainDecode = bDecode;
    options.rtRDBMSType = Type;
    options.sSystemName = m_Document->ProjectName();
    options.sAuthor = m_Document->Author();
    options.bOutputCommonColumn = ckOutputCommonColumn->isChecked();
    options.bOutputIndexInfo = ckOutputIndex->isChecked();
    options.bOutputFk = ckOutputRelation->isChecked();
    options.sTagCaption = txTagText->text();
    options.bCollumnArrange = ckColumnArrange->isChecked();
    RunWriter([&](const TERDocument &Copy, const std::function<void(int, int)> &OnProgress,
                  const std::atomic<bool> *pCancel) {
        if (bHtml)
            TTableSpecificationHtml::OutputHtml(sFolder, ssNames, Copy, options, OnProgress, pCancel);
        else
            TTableSpecificationMarkdown::OutputMarkdown(sFolder, ssNames, Copy, options, OnProgress, pCancel);
    });
    // Stored after the run, so a cancelled or failed one leaves the remembered folder as it was.
    OpenSettings(kEtcKey)->WriteString(sFolderValue, sFolder);
    // With the folder /out, HTML opens /out/index.html and Markdown opens /out itself.
    OpenUrl(QUrl::fromLocalFile(bHtml ? QDir(sFolder).filePath(QStringLiteral("index.html")) : sFolder));
}
