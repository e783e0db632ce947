#pragma once

#include "ui/components/SmallDialog.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TBitBtn;
class TGradationBox;
class TRunQueryToCsv;

// The options of a run of the SQL editor's statements into files: output
// folder, naming by the statements' titles or by a prefix and a running
// number, encoding, extension and whether the row limit is lifted. The
// stored choices fill it; Run stores them, Cancel stores nothing.
class TfrmRunQueryToCSV : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmRunQueryToCSV(QWidget *pOwner = nullptr);
    ~TfrmRunQueryToCSV() override;

    // Chooses a folder, starting at sFolder; empty when cancelled. Tests put
    // their own in place.
    using TFolderChooser = std::function<QString(QWidget *pParent, const QString &sFolder)>;
    static TFolderChooser &FolderChooser();

    // The run with the dialog's choices (valid after Run).
    const std::shared_ptr<TRunQueryToCsv> &Run() const { return m_Run; }
    bool SqlDisableMaxRecord() const;

    // Run: the choices into the run and the settings, then the OK result; an
    // empty folder is refused.
    void btRunClick();
    void ckFileNameFromSqlTitleClick();
    void SpeedButton2Click();

    TGradationBox *GradationBox1;
    QLineEdit *txOutputFolder;
    QToolButton *SpeedButton2;
    QCheckBox *ckFileNameFromSqlTitle;
    QLineEdit *txFileNamePrefix;
    QLabel *lbFileNameSuffixNumber;
    QComboBox *cmbEncoding;
    QComboBox *cmbExt;
    QCheckBox *ckSqlDisableMaxRecords;
    TBitBtn *btRun;
    TBitBtn *btCancel;

private:
    void CreateControls();

    std::shared_ptr<TRunQueryToCsv> m_Run;
};
