#pragma once

#include "dbadmin/dialogs/ControlBinder.h"
#include "dbadmin/dialogs/DefinitionFrame.h"
#include "ui/components/SmallDialog.h"

#include <QComboBox>

#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TBitBtn;
class TColorBox;
class TDefinitionProbes;
class TGradationBox;
class TProtectedPasswordEdit;

// A combo box that tells when its list is about to drop down.
class TDropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

// The frame of every product's definition dialog: the page control, OK,
// Cancel and "テスト接続", the production, colour and description rows, the
// SSH tunnel page and the one-time-password command and initial schema of
// the page "その他". The product's form adds its own controls and binds
// them; the definition itself lives headless in the TDefinitionFrame.
//
// Checks on the server (the test, list fetches) run on a private connection
// off the main thread; Cancel or closing abandons them at once.
class TfrmDBAddDelProperty : public TSmallDialog
{
    Q_OBJECT
public:
    ~TfrmDBAddDelProperty() override;

    // The definition to edit before showing (empty: a new one); after OK
    // the definition built.
    QString ConnectionString() const { return m_Definition->ConnectionString(); }
    void SetConnectionString(const QString &sValue) { m_Definition->SetConnectionString(sValue); }
    QString MakeConnectionString(bool bForcePassword) const { return m_Definition->MakeConnectionString(bForcePassword); }
    QString DatabaseName() const { return m_Definition->DatabaseName(); }
    TDefinitionFrame &Frame() const { return *m_Definition; }
    TDefinitionProbes &Probes() const { return *m_Probes; }

    // Chooses a file for a file button: title, filter ("name|mask|..."),
    // default extension and the box's text; empty when cancelled. Tests
    // put a stand-in here.
    std::function<QString(const QString &sTitle, const QString &sFilter, const QString &sDefaultExt,
        const QString &sCurrent)>
        OnSelectFile;

    void done(int nResult) override;

    // ---- Controls, by their names.
    QTabWidget *PageControl = nullptr;
    TBitBtn *btOk = nullptr;
    TBitBtn *btCancel = nullptr;
    TBitBtn *btTestConnect = nullptr;
    TProtectedPasswordEdit *txPassword = nullptr;
    QCheckBox *ckSavePassword = nullptr;
    QCheckBox *ckProductionDB = nullptr;
    TColorBox *cmbColor = nullptr;
    QLineEdit *txDescription = nullptr;
    QLineEdit *txOTPCommand = nullptr;
    TBitBtn *btOTPCommandSelect = nullptr;
    TDropDownComboBox *cmbInitialSchemaName = nullptr;
    QCheckBox *ckUseSSH = nullptr;
    QGroupBox *gbSSH = nullptr;
    QComboBox *cmbSSHMode = nullptr;
    QLineEdit *txSSHHostName = nullptr;
    QLineEdit *txSSHPort = nullptr;
    QLineEdit *txSSHUserName = nullptr;
    QRadioButton *rbSSHPasswordAuth = nullptr;
    QRadioButton *rbSSHKeyFileAuth = nullptr;
    QLabel *lbSSHPassword = nullptr;
    TProtectedPasswordEdit *txSSHPassword = nullptr;
    QCheckBox *ckSSHSavePassword = nullptr;
    QLabel *lbSSHKeyFile = nullptr;
    QLineEdit *txSSHKeyFile = nullptr;
    TBitBtn *btSSHKeyFileSelect = nullptr;
    QCheckBox *ckSSHIPv6 = nullptr;
    QCheckBox *ckSSHLocalportAuto = nullptr;
    QLabel *lbSSHLocalport = nullptr;
    QLineEdit *txSSHLocalport = nullptr;
    // The page "SSL" (PostgreSQL, MySQL).
    QLineEdit *txSSLCACert = nullptr;
    QLineEdit *txSSLCert = nullptr;
    QLineEdit *txSSLKey = nullptr;
    QLineEdit *txSSLCipherList = nullptr;
    QCheckBox *ckSSLIgnoreServerCertificateValidity = nullptr;
    QCheckBox *ckSSLIgnoreServerCertificateConstraints = nullptr;
    QCheckBox *ckSSLTrustServerCertificate = nullptr;

protected:
    TfrmDBAddDelProperty(std::unique_ptr<TDefinitionFrame> Definition, const QString &sCaption, QWidget *pParent);

    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

    // A new page of the page control with a grid for its rows.
    QGridLayout *AddPage(const QString &sCaption);
    // A labelled row of a grid, the next free row; its label (none for an
    // empty caption).
    static QLabel *AddRow(QGridLayout *pGrid, const QString &sLabel, QWidget *pField, QWidget *pButton = nullptr);
    // The password box and its save box, bound; the password's label.
    QLabel *AddPasswordRows(QGridLayout *pGrid, const QString &sLabel);
    // "DBタイプ", "色" and "備考", bound.
    void AddCommonRows(QGridLayout *pGrid);
    // The page "SSH2トンネル", bound.
    void AddSSHPage();
    // The page "SSL", bound, with the product's own control at its top.
    void AddSSLPage(TSSLFiles &State, QWidget *pTop);
    // The page "その他" with the command and, when the dialog has one, the
    // initial schema; the product adds below.
    QVBoxLayout *AddOtherPage();
    // The rows of the page "その他", for the product's labelled rows.
    QGridLayout *OtherGrid() const { return m_pOtherGrid; }
    // A file button beside a box: the chosen path goes into the box.
    TBitBtn *AddFileButton(QLineEdit *pBox, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt);
    // A "..." button with the "folder" picture.
    TBitBtn *NewFileButton(QWidget *pParent);

    // Fetches a server list on a private connection; the answer fills the
    // list unless a trigger overtook it. bShowError reports a failure.
    void FetchServerList(TServerListState &List, TProbeWork Work, bool bShowError);
    // The box OK needs, focused when it is empty.
    virtual QWidget *DatabaseBox() const { return nullptr; }
    // After loading, before the controls are shown.
    virtual void AfterLoad() { }

    void btOkClick();
    void btTestConnectClick();
    QString SelectFile(const QString &sTitle, const QString &sFilter, const QString &sDefaultExt, const QString &sCurrent);

    TControlBinder m_Binder;
    TGradationBox *m_pBackground = nullptr;

private:
    std::unique_ptr<TDefinitionFrame> m_Definition;
    TDefinitionProbes *m_Probes = nullptr;
    QGridLayout *m_pOtherGrid = nullptr;
    quint64 m_nTestId = 0;
    bool m_bLoaded = false;
};
