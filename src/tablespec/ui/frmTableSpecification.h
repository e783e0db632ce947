#pragma once

#include "tablespec/ui/TableSpecificationDialogBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Creates the table specification of chosen tables of one connection as a
// workbook, a small HTML site or Markdown files, with the sections and
// options chosen here; the options are kept between uses. The result is
// shown once written: the workbook in the file manager, the site's index
// page or the Markdown folder with the desktop's program.
class TfrmTableSpecification : public TTableSpecificationDialogBase
{
    Q_OBJECT
public:
    explicit TfrmTableSpecification(QWidget *pOwner = nullptr);
    // Writes the options back.
    ~TfrmTableSpecification() override;

    // The workbook's save dialog (proposed name; empty when cancelled),
    // replaceable by tests.
    std::function<QString(QWidget *pParent, const QString &sProposed)> ChooseSaveFile;

    QRadioButton *rbOutputExcel;
    QRadioButton *rbOutputHtml;
    QRadioButton *rbOutputMarkdown;
    QLineEdit *txSystemName;
    QLineEdit *txSubsystemName;
    QLineEdit *txCreater;
    QComboBox *cmbCommentMode;
    QLabel *lbCellFit;
    QComboBox *cbCellFit;
    QCheckBox *ckWithSchema;
    QCheckBox *ckSheetLogicalName;
    QCheckBox *ckOutputIndex;
    QCheckBox *ckOutputConstraints;
    QCheckBox *ckOutputFK;
    QCheckBox *ckOutputRDBMSInfo;
    QCheckBox *ckColumnArrange;

protected:
    void FormShow() override;
    void btCreateTableSpecificationClick() override;

private:
    void CreateControls();
    void ReadSettings();
    void WriteSettings();
    void ApplyOutputKind();
    void OutputExcel(const TNamedList &ssTableNames);
    void OutputText(const TNamedList &ssTableNames, bool bHtml);
};
