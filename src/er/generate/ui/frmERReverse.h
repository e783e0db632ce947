#pragma once

#include "ui/components/SmallDialog.h"

#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QSpinBox;
class TBitBtn;
class TColorBox;
class TCommentDictionary;
class TFontNameComboBox;
class TGradationBox;
class TKqExConnection;
class TTableList;
struct TERCatalogSnapshot;

// Builds a new diagram from tables and views picked from one live
// connection. Listing waits for the catalog with Esc cancelling; the chosen
// tables are read on a worker (progress per table, a cancel button) before
// anything is built, so a failed or cancelled read makes no window. The
// diagram is built from the template document, then handed to the main
// window's diagram-window maker with the one undo step "ER-Diagram Reverse".
class TfrmERReverse : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERReverse(QWidget *pOwner = nullptr);
    ~TfrmERReverse() override;

    // Refills the list from a freshly fetched table list of all schemas.
    void ListupTables(const QString &sSchema, const QString &sFilter);
    void SettingEnabled();
    void btERReverseClick();
    // The kind tag and the logical name shown behind an item's name.
    QString ItemNote(int nRow) const;

    // Set by the caller before showing; borrowed.
    TKqExConnection *m_TargetConnection = nullptr;
    // The diagram window a successful run made; owned by the main window.
    QWidget *m_frmER = nullptr;

    TGradationBox *GradationBox1;
    QWidget *pnlControls;
    QLabel *lbTargetDatabase;
    QComboBox *cbSchema;
    QLineEdit *txFilter;
    QCheckBox *ckListupTable;
    QCheckBox *ckListupView;
    QCheckBox *ckListupSynonym;
    QCheckBox *ckListupSysTable;
    QCheckBox *ckListupPartition;
    QListWidget *ltTableList;
    QPushButton *btSelectAll;
    QPushButton *btUnselectAll;
    QCheckBox *ckEasyMultiSelect;
    QCheckBox *ckUseSchema;
    QLabel *lbCommentMode;
    QComboBox *cmbCommentMode;
    QCheckBox *ckUseERFile;
    QCheckBox *ckRelationFromFk;
    TColorBox *cbRelationFromFkColor;
    QCheckBox *ckEstimateRelation;
    TColorBox *cbEstimateRelationColor;
    QComboBox *cbPaperSize;
    TFontNameComboBox *cbFontName;
    QSpinBox *seFontSize;
    QProgressBar *ProgressBar;
    TBitBtn *btERReverse;
    TBitBtn *btClose;
    QPushButton *btCancelRun;

    // The settings key and value shared by the table-choosing dialogs.
    static const QString kEtcKey;
    static const QString kEasyMultiSelect;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *pEvent) override;

private:
    void CreateControls();
    void ReadComments();
    void ckEasyMultiSelectClick();
    void ckUseERFileClick();
    void Relist();
    // Reads the chosen tables; none when cancelled.
    std::unique_ptr<TERCatalogSnapshot> ReadChosenTables(const QStringList &ssNames);

    std::shared_ptr<TTableList> m_TableList;
    std::shared_ptr<TCommentDictionary> m_dicComments;
    std::atomic<bool> m_bCancel { false };
    bool m_bRunning = false;
};
