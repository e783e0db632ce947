/*
 * Writes the definitions of tables picked from a database connection as one workbook, or as HTML
 * or Markdown into a folder. The constructor builds the controls and loads the stored options;
 * showing the dialog then fills in names from the connection's diagram, if it has one. The create
 * button passes the picker's selection to OutputExcel or OutputText. Each asks for a target,
 * copies the controls into an options structure and gives a writer to the base's RunWriter, which
 * runs it on a worker. The destructor stores the options.
 */
#include "tablespec/ui/frmTableSpecification.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/NamedList.h"
#include "er/model/ERDocument.h"
#include "settings/Settings.h"
#include "tablespec/TableSpecificationExcel.h"
#include "tablespec/TableSpecificationHtml.h"
#include "tablespec/TableSpecificationMarkdown.h"
#include "tablespec/ui/DefinitionDialogParts.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

namespace {

// The entity dialog uses this key too: CellFit, OutputIndex, SheetLogicalName and ColumnArrange
// are common to both, while foreign keys are kept apart, as OutputFK here and OutputRelation
// there.
const QString kOptionKey = QStringLiteral("Option\\TableSpecification");
const QString kEtcKey = QStringLiteral("Option\\Etc");
const QString kHtmlFolder = QStringLiteral("TableSpecification_HtmlFolder");
const QString kMarkdownFolder = QStringLiteral("TableSpecification_MarkdownFolder");

// The box is left unchecked because ReadSettings sets every box made with this function, with true
// as the default for a value not yet stored.
QCheckBox *NewBox(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    return pBox;
}

// A stored index outside the list selects nothing; the writers then take
// the first choice (no comments, no fitting) rather than a value the
// enumeration does not have.
TDBCommentMode CommentModeOf(const QComboBox &Box)
{
    return Box.currentIndex() < 0 ? cmNone : TDBCommentMode(Box.currentIndex());
}

} // namespace

TfrmTableSpecification::TfrmTableSpecification(QWidget *pOwner)
    : TTableSpecificationDialogBase(pOwner, QStringLiteral("frmTableSpecification"),
          QStringLiteral("テーブル定義書作成"), QStringLiteral("テーブル定義書作成"))
{
    // ReadSettings fills the controls made here, so the order of these steps matters.
    CreateControls();
    ChooseSaveFile = [](QWidget *pParent, const QString &sProposed) {
        return ChooseWorkbookFile(pParent, QStringLiteral("テーブル定義書の出力"), sProposed);
    };
    GuardHandler([this] { ReadSettings(); });
}

TfrmTableSpecification::~TfrmTableSpecification()
{
    // The controls can still be read at this point, as the base classes destroy the child widgets
    // only after this body. The catch keeps a failed write from leaving the destructor.
    try {
        WriteSettings();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Table specification: options not written: ") + ExceptionMessage(e));
    }
}

void TfrmTableSpecification::CreateControls()
{
    QWidget *p = OptionsArea();
    QGridLayout *pGrid = OptionsGrid();
    // ApplyOutputKind uses controls that are created further down, so no kind may be checked
    // before they exist.
    QGroupBox *pKind = NewOutputKindBox(p, rbOutputExcel, rbOutputHtml, rbOutputMarkdown, [this] { ApplyOutputKind(); });
    pGrid->addWidget(pKind, 0, 0, 1, 4);

    // The label goes into the given column and the edit into the next: (1, 2) puts them in columns
    // 2 and 3 of row 1.
    const auto addEdit = [&](int nRow, int nColumn, const char *pName, const QString &sLabel) {
        auto *pEdit = new QLineEdit(p);
        pEdit->setObjectName(QLatin1String(pName));
        pGrid->addWidget(new QLabel(sLabel, p), nRow, nColumn);
        pGrid->addWidget(pEdit, nRow, nColumn + 1);
        return pEdit;
    };
    txSystemName = addEdit(1, 0, "txSystemName", QStringLiteral("システム名"));
    txSubsystemName = addEdit(1, 2, "txSubsystemName", QStringLiteral("サブシステム名"));
    txCreater = addEdit(2, 0, "txCreater", QStringLiteral("作成者名"));
    cmbCommentMode = new QComboBox(p);
    cmbCommentMode->setObjectName(QStringLiteral("cmbCommentMode"));
    // The items must stand in the order of TDBCommentMode, because CommentModeOf casts the index
    // to it. The index is also what gets stored, so moving an item would change the meaning of
    // options already saved.
    cmbCommentMode->addItems({ QStringLiteral("DBのコメントを無視する"), QStringLiteral("論理名として扱う"),
        QStringLiteral("備考として扱う"), QStringLiteral("論理名 + 備考として扱う") });
    pGrid->addWidget(new QLabel(QStringLiteral("DB上のコメント"), p), 3, 0);
    pGrid->addWidget(cmbCommentMode, 3, 1);
    cbCellFit = NewCellFitBox(p, lbCellFit);
    pGrid->addWidget(lbCellFit, 3, 2);
    pGrid->addWidget(cbCellFit, 3, 3);

    ckWithSchema = NewBox(p, "ckWithSchema", QStringLiteral("スキーマ名を含める"));
    ckSheetLogicalName = NewBox(p, "ckSheetLogicalName", QStringLiteral("シート名を論理名で出力する"));
    ckSheetLogicalName->setToolTip(QStringLiteral(
        "データベースにER図が割り当てされている場合、そこからテーブル定義書の論理名を生成します。ER図が割り当てられていない場合、"
        "データベースに登録されているコメントを論理名としてテーブル定義書の論理名を生成します。"));
    ckOutputIndex = NewBox(p, "ckOutputIndex", QStringLiteral("インデックス情報を出力する"));
    ckOutputConstraints = NewBox(p, "ckOutputConstraints", QStringLiteral("制約情報を出力する"));
    ckOutputFK = NewBox(p, "ckOutputFK", QStringLiteral("外部キー情報を出力する"));
    ckOutputRDBMSInfo = NewBox(p, "ckOutputRDBMSInfo", QStringLiteral("RDBMS固有の情報を出力する"));
    ckColumnArrange = NewBox(p, "ckColumnArrange", QStringLiteral("カラム幅を揃えて出力する"));
    // ckOutputTrigger belongs to the base class and only gets its place in the grid here.
    const QCheckBox *boxes[] = { ckWithSchema, ckSheetLogicalName, ckOutputIndex, ckOutputConstraints, ckOutputFK,
        ckOutputTrigger, ckOutputRDBMSInfo, ckColumnArrange };
    int nAt = 0;
    for (const QCheckBox *pBox : boxes) {
        // Two boxes share a row, from row 4 on, each two columns wide. For ckOutputTrigger nAt is
        // 5, which gives row 4 + 5 / 2 = 6 and column (5 % 2) * 2 = 2.
        pGrid->addWidget(const_cast<QCheckBox *>(pBox), 4 + nAt / 2, (nAt % 2) * 2, 1, 2);
        ++nAt;
    }
}

void TfrmTableSpecification::ApplyOutputKind()
{
    EnableOutputKindOptions(
        *rbOutputExcel, *rbOutputMarkdown, *ckSheetLogicalName, *lbCellFit, *cbCellFit, *ckColumnArrange);
}

void TfrmTableSpecification::ReadSettings()
{
    const std::unique_ptr<TSettings> settings = OpenSettings(kOptionKey);
    ReadOutputKind(*settings, rbOutputExcel, rbOutputHtml, rbOutputMarkdown);
    // This is only a starting value: FormShow replaces it when the connection has a diagram. The
    // author is not stored at all and is filled in there.
    txSystemName->setText(settings->ReadString(QStringLiteral("SystemName"), QString()));
    txSubsystemName->setText(settings->ReadString(QStringLiteral("SubsystemName"), QString()));
    cmbCommentMode->setCurrentIndex(settings->ReadInteger(QStringLiteral("CommentMode"), cmLNameAndComment));
    cbCellFit->setCurrentIndex(settings->ReadInteger(QStringLiteral("CellFit"), ecfNone));
    // The trigger flag is always read, although WriteSettings may leave it out, because the
    // connection's support is found only at showing.
    const std::pair<const char *, QCheckBox *> flags[] = { { "WithSchema", ckWithSchema },
        { "OutputIndex", ckOutputIndex }, { "OutputConstraints", ckOutputConstraints }, { "OutputFK", ckOutputFK },
        { "OutputTrigger", ckOutputTrigger }, { "OutputRDBMSInfo", ckOutputRDBMSInfo },
        { "SheetLogicalName", ckSheetLogicalName }, { "ColumnArrange", ckColumnArrange } };
    for (const auto &[pName, pBox] : flags)
        pBox->setChecked(settings->ReadBool(QLatin1String(pName), true));
}

void TfrmTableSpecification::WriteSettings()
{
    const std::unique_ptr<TSettings> settings = OpenSettings(kOptionKey);
    WriteOutputKind(*settings, rbOutputExcel, rbOutputHtml, rbOutputMarkdown);
    settings->WriteString(QStringLiteral("SystemName"), txSystemName->text());
    settings->WriteString(QStringLiteral("SubsystemName"), txSubsystemName->text());
    settings->WriteInteger(QStringLiteral("CommentMode"), cmbCommentMode->currentIndex());
    settings->WriteInteger(QStringLiteral("CellFit"), cbCellFit->currentIndex());
    // m_bTriggerSupport is false until the dialog is shown, so a dialog that was never shown also
    // leaves the stored trigger choice alone.
    std::vector<std::pair<const char *, QCheckBox *>> flags = { { "WithSchema", ckWithSchema },
        { "OutputIndex", ckOutputIndex }, { "OutputConstraints", ckOutputConstraints }, { "OutputFK", ckOutputFK },
        { "OutputRDBMSInfo", ckOutputRDBMSInfo }, { "SheetLogicalName", ckSheetLogicalName },
        { "ColumnArrange", ckColumnArrange } };
    // A box disabled for want of trigger support keeps the stored choice.
    if (m_bTriggerSupport)
        flags.emplace_back("OutputTrigger", ckOutputTrigger);
    for (const auto &[pName, pBox] : flags)
        settings->WriteBool(QLatin1String(pName), pBox->isChecked());
}

void TfrmTableSpecification::FormShow()
{
    TTableSpecificationDialogBase::FormShow();
    if (!m_TargetConnection)
        return;
    // The cast gives null for a connection without a diagram as well as for an object of another
    // type; the loaded system name then stays. With a diagram, its project name replaces the
    // loaded one even when it is empty.
    if (const auto *pDocument = dynamic_cast<const TERDocument *>(m_TargetConnection->ERDocument())) {
        txSystemName->setText(pDocument->ProjectName());
        txCreater->setText(pDocument->Author());
    }
    // Covers both a missing diagram and a diagram without an author; a name already in the field
    // is kept.
    if (txCreater->text().isEmpty())
        txCreater->setText(GetOSUserName());
}

void TfrmTableSpecification::btCreateTableSpecificationClick()
{
    if (!m_TargetConnection)
        return;
    // The writer uses this list by reference, so it has to live here until the output method
    // returns.
    const TNamedList chosen = Picker->SelectedTables();
    if (chosen.Count() == 0) {
        AppMessageBox(QStringLiteral("テーブルを一つ以上選択してください。"), MB_OK);
        return;
    }
    // Markdown is whatever is neither Excel nor HTML, so a further kind would need its own test
    // here.
    if (rbOutputExcel->isChecked())
        OutputExcel(chosen);
    else
        OutputText(chosen, rbOutputHtml->isChecked());
}

void TfrmTableSpecification::OutputExcel(const TNamedList &ssTableNames)
{
    const QString sFileName
        = ChooseSaveFile(this, TTableSpecificationExcel::DefaultFileName(txSystemName->text(), txSubsystemName->text()));
    // An empty name means the choice was cancelled; nothing has been read or started by then.
    if (sFileName.isEmpty())
        return;
    // All options are gathered on the GUI thread before the run, so the worker reads this
    // structure and no widget.
    TTableSpecificationExcelOptions options;
    options.bColor = true;
    options.bWithSchema = ckWithSchema->isChecked();
    options.bSheetLogicalName = ckSheetLogicalName->isChecked();
    options.cmCommentMode = CommentModeOf(*cmbCommentMode);
    // With nothing selected the index is -1, which is no value to cast, so ecfNone stands in;
    // index 1 becomes TCellFit(1).
    options.CellFit = cbCellFit->currentIndex() < 0 ? ecfNone : TCellFit(cbCellFit->currentIndex());
    options.bOutputIndex = ckOutputIndex->isChecked();
    options.bOutputConstraints = ckOutputConstraints->isChecked();
    options.bOutputFk = ckOutputFK->isChecked();
    options.bOutputTrigger = ckOutputTrigger->isChecked();
    options.bOutputRDBMSInfo = ckOutputRDBMSInfo->isChecked();
    options.sSystemName = txSystemName->text();
    options.sSubSystemName = txSubsystemName->text();
    options.sAuthor = txCreater->text();
    // The connection is only borrowed and must outlive the run, as the writer works on it from the
    // worker.
    TKqExConnection &connection = *m_TargetConnection;
    RunWriter([&](const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel) {
        TTableSpecificationExcel::OutputExcel(sFileName, connection, ssTableNames, options, OnProgress, pCancel);
    });
    // RunWriter raises on failure and on cancel, so only a finished workbook is shown.
    ShowFileInExplorer(sFileName);
}

void TfrmTableSpecification::OutputText(const TNamedList &ssTableNames, bool bHtml)
{
    // The entity dialog keeps its folders under the same names, so the folder last used in either
    // dialog is offered here.
    const QString &sFolderValue = bHtml ? kHtmlFolder : kMarkdownFolder;
    const QString sFolder = ChooseFolder(this, OpenSettings(kEtcKey)->ReadString(sFolderValue, QString()));
    if (sFolder.isEmpty())
        return;
    // The text writers have an options type of their own. ckOutputRDBMSInfo sets bOutputProperties
    // here but bOutputRDBMSInfo in OutputExcel; column arranging is passed only here, cell fitting
    // and logical sheet names only there.
    TTableSpecificationDocumentOptions options;
    options.sSystemName = txSystemName->text();
    options.sSubSystemName = txSubsystemName->text();
    options.sAuthor = txCreater->text();
    options.bWithSchema = ckWithSchema->isChecked();
    options.bOutputIndexInfo = ckOutputIndex->isChecked();
    options.bOutputConstraint = ckOutputConstraints->isChecked();
    options.bOutputFk = ckOutputFK->isChecked();
    options.bOutputTrigger = ckOutputTrigger->isChecked();
    options.bOutputProperties = ckOutputRDBMSInfo->isChecked();
    options.cmCommentMode = CommentModeOf(*cmbCommentMode);
    options.bCollumnArrange = ckColumnArrange->isChecked();
    TKqExConnection &connection = *m_TargetConnection;
    // The lambda holds the folder, the table list and the options by reference, which works
    // because RunWriter comes back only after the writer has ended.
    RunWriter([&](const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel) {
        if (bHtml)
            TTableSpecificationHtml::OutputHtml(sFolder, ssTableNames, connection, options, OnProgress, pCancel);
        else
            TTableSpecificationMarkdown::OutputMarkdown(sFolder, ssTableNames, connection, options, OnProgress, pCancel);
    });
    // A run that raised does not get this far, so the folder offered next time is the last one
    // written to completely.
    OpenSettings(kEtcKey)->WriteString(sFolderValue, sFolder);
    // HTML has a single start page to open; Markdown has none here, so its folder is opened.
    OpenUrl(QUrl::fromLocalFile(bHtml ? QDir(sFolder).filePath(QStringLiteral("index.html")) : sFolder));
}
