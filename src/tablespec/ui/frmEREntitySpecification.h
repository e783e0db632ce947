#pragma once

#include "er/model/ERDomain.h"
#include "tablespec/ui/EREntityDialogBase.h"

#include <atomic>
#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class TERDocument;

// Writes the definitions of chosen entities of a diagram as a workbook, a
// small HTML site or Markdown files; the options are kept between uses and
// shared with the table-definition dialog. The writing runs on a worker
// from a copy of the document while the dialog shows its progress; Close or
// Esc cancels it. The result is shown once written: the workbook in the
// file manager, the site's index page or the Markdown folder.
class TfrmEREntitySpecification : public TEREntityDialogBase
{
    Q_OBJECT
public:
    explicit TfrmEREntitySpecification(QWidget *pOwner = nullptr);
    // Writes the options back.
    ~TfrmEREntitySpecification() override;

    // The workbook's save dialog (proposed name; empty when cancelled),
    // replaceable by tests.
    std::function<QString(QWidget *pParent, const QString &sProposed)> ChooseSaveFile;
    bool IsRunning() const { return m_bRunning; }

    // "エンティティ定義書(<project>).xlsx", characters not allowed in file
    // names replaced by "_"; without a project "エンティティ定義書.xlsx".
    static QString DefaultFileName(const QString &sProjectName);

    QLineEdit *txTagText;
    QRadioButton *rbOutputExcel;
    QRadioButton *rbOutputHtml;
    QRadioButton *rbOutputMarkdown;
    QCheckBox *ckSheetLogicalName;
    QLabel *lbCellFit;
    QComboBox *cbCellFit;
    QCheckBox *ckOutputIndex;
    QCheckBox *ckOutputRelation;
    QCheckBox *ckOutputCommonColumn;
    QCheckBox *ckColumnArrange;
    QProgressBar *ProgressBar;

public slots:
    void reject() override;

protected:
    void btCreateTableSpecificationClick() override;

private:
    using TWrite = std::function<void(const TERDocument &Copy, const std::function<void(int, int)> &OnProgress,
        const std::atomic<bool> *pCancel)>;

    void CreateControls();
    void ReadSettings();
    void WriteSettings();
    void ApplyOutputKind();
    // Runs Write on a worker over a copy of the document; raises what it
    // raised, the silent abort when cancelled.
    void RunWriter(const TWrite &Write);
    void OutputExcel(const QStringList &ssNames, bool bDecode, TRDBMSType Type);
    void OutputText(const QStringList &ssNames, bool bDecode, TRDBMSType Type, bool bHtml);

    bool m_bRunning = false;
    std::atomic<bool> m_bCancel { false };
};
