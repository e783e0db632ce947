#pragma once

#include "er/generate/ui/ERGenerateHost.h"
#include "ui/components/SmallDialog.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TBitBtn;
class TERDocument;
class TGradationBox;

// The DDL options of a diagram and the start of its DDL script. Every
// option but the two one-run choices lives in the document, so it travels
// with the file; the dialog stores nothing in the settings. OK writes the
// options back (one undo step), makes the script into m_sDDL and, when
// asked, opens it in a new SQL editor that runs all statements with the
// document's separator.
class TfrmERCreateDDL : public TSmallDialog
{
    Q_OBJECT
public:
    // The caller's undo step: caption and the document's modified flag.
    using TRegistUndo = std::function<void(const QString &sCaption, bool bModified)>;

    // pHost none: the main window's.
    explicit TfrmERCreateDDL(QWidget *pOwner = nullptr, std::unique_ptr<IERGenerateHost> pHost = nullptr);
    ~TfrmERCreateDDL() override;

    // Loads the document's options and shows the dialog modally over the
    // main window; the modal result.
    int ShowModal_CreateDDL(TERDocument *Document, TRegistUndo RegistUndo);
    // Loads the options without showing (ShowModal_CreateDDL's first half).
    void Setup(TERDocument *Document, TRegistUndo RegistUndo);

    void LoadOption();
    void SaveOption();

    // Not owned.
    TERDocument *m_Document = nullptr;
    TRegistUndo m_RegistUndo;
    bool m_bCreateSqlEditor = true;
    // The last script made.
    QString m_sDDL;

    TGradationBox *GradationBox1;
    QComboBox *cbRDBMSType;
    QCheckBox *ckUpperCaseKeyword;
    QComboBox *cbCreateOrder;
    QCheckBox *ckGenerateComment;
    QCheckBox *ckGenerateDropTableStatement;
    QCheckBox *ckDropTableIfExists;
    QCheckBox *ckBackupRestoreTempTable;
    QCheckBox *ckForceQuoteIdentifier;
    QCheckBox *ckEnableTableOption;
    QCheckBox *ckCreatePkIndex;
    QCheckBox *ckCreateFK;
    QComboBox *cbFkOnDeleteOption;
    QComboBox *cbFkOnUpdateOption;
    QCheckBox *ckCreateFK_ParentCard1Only;
    QCheckBox *ckFKParentIndex;
    QComboBox *cbGenerateCommentStatement;
    QLineEdit *txDefaultPkName;
    QLineEdit *txDefaultPkIndexName;
    QLineEdit *txDefaultIndexName;
    QLineEdit *txDefaultFkName;
    QComboBox *cmbSqlSeparator;
    QCheckBox *ckDDL_SelectedOnly;
    QCheckBox *ckMySQLDecimal;
    TBitBtn *btCreateDDL;
    TBitBtn *btCancel;

    void btCreateDDLClick();
    void cbRDBMSTypeChange();
    void ckCreateFKClick();
    void ckGenerateDropTableStatementClick();

protected:
    void FormShow() override;

private:
    void CreateControls();
    // The type chosen in the list.
    int SelectedType() const;
    void MakeScript();

    std::unique_ptr<IERGenerateHost> m_pHost;
};
