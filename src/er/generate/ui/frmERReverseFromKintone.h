#pragma once

#include "er/generate/KintoneClient.h"
#include "ui/components/SmallDialog.h"

#include <atomic>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class TBitBtn;
class TColorBox;
class TFontNameComboBox;
class TGradationBox;

// Builds a new diagram from apps of the web database. The sign-in is kept
// in the settings (the password only when asked, encrypted). The app list
// and then the chosen apps' field lists are read on a worker (a cancel
// button, Esc) before anything is built, so a failed or cancelled read
// makes no window; the diagram is opened as reverse engineering does.
class TfrmERReverseFromKintone : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERReverseFromKintone(QWidget *pOwner = nullptr);
    ~TfrmERReverseFromKintone() override;

    void btGetAppListClick();
    void btERReverseClick();
    // The conversion options are enabled while an app is selected.
    void ltAppListClick();
    // The record of a list item.
    const TKintoneApp &App(int nRow) const { return m_Apps.at(size_t(nRow)); }

    // The diagram window a successful run made; owned by the main window.
    QWidget *m_frmER = nullptr;

    TGradationBox *GradationBox1;
    QWidget *pnlControls;
    QLabel *lbAuthorization;
    QLineEdit *txSubDomain;
    QLineEdit *txLoginName;
    QLineEdit *txPassword;
    QCheckBox *ckSavePassword;
    QLabel *lbGuestSpaceId;
    QLineEdit *txGuestSpaceId;
    QPushButton *btGetAppList;
    QListWidget *ltAppList;
    QCheckBox *ckEasyMultiSelect;
    QWidget *pnlOptions;
    QComboBox *cbPaperSize;
    TFontNameComboBox *cbFontName;
    QSpinBox *seFontSize;
    TColorBox *cbReferenceTableRelationColor;
    TColorBox *cbLookupRelationColor;
    TColorBox *cbSubtableColor;
    QComboBox *cmbLang;
    QGroupBox *rgEnvironment;
    QRadioButton *rbEnvironmentTest;
    QRadioButton *rbEnvironmentProduction;
    QCheckBox *ckNotNullAndUniqueFieldToKey;
    QCheckBox *ckEstimateRelation;
    QLabel *Label11;
    QProgressBar *ProgressBar;
    TBitBtn *btERReverse;
    TBitBtn *btClose;
    QPushButton *btCancelRun;

    // The sign-in's key below the settings root.
    static const QString kAuthorizationKey;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    void CreateControls();
    void ckEasyMultiSelectClick();
    // The three sign-in texts must be given, in this order.
    void CheckSignIn() const;
    void ShowApps(std::vector<TKintoneApp> Apps);
    QList<QWidget *> BusyWidgets() const;

    std::vector<TKintoneApp> m_Apps; // one per list row
    std::atomic<bool> m_bCancel { false };
    bool m_bRunning = false;
};
