#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class TDatabaseBoxDelegate;
class TImage;
class TKqExConnection;

// The dialog that runs a SQL script file on a registered database: database,
// script, encoding, log file, separator, transaction control and error stop.
// The script runs on a worker holding the connection's reservation while the
// dialog stays responsive; Esc or the close button cancels the run.
class TfrmSqlScript : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlScript(QWidget *pParent = nullptr);
    ~TfrmSqlScript() override;

    // The connection given by the caller (may be none) and, after a run, the
    // one used. Borrowed.
    TKqExConnection *m_Connection = nullptr;

    QComboBox *cmbDatabase;
    QPushButton *btConnection;
    QLineEdit *txRunScriptFile;
    QToolButton *sbRunScriptFile;
    QComboBox *cmbEncoding;
    QLineEdit *txLogfile;
    QToolButton *sbLogfile;
    QPushButton *btOpenLogfile;
    QComboBox *cmbSeparator;
    QCheckBox *ckUseTransaction;
    QCheckBox *ckErrorStop;
    QPushButton *btOk;
    QPushButton *btClose;
    QStatusBar *StatusBar1;
    TImage *imgNoActive;
    TImage *imgActive;
    TImage *imgActive_ReadOnly;
    TDatabaseBoxDelegate *m_DatabaseBoxDelegate;

    void cmbDatabaseChange();
    void btConnectionClick();
    void sbRunScriptFileClick();
    void sbLogfileClick();
    void btOpenLogfileClick();
    void btOkClick();

    // A run is going on.
    bool Running() const { return m_Run != nullptr; }
    // Ends the current run: no statement follows, the running one is stopped.
    void CancelRun();

    // The file choices; tests answer them instead of the file dialogs.
    std::function<QString()> OnChooseScriptFile;
    std::function<QString()> OnChooseLogFile;
    // Called with the outcome once a run has ended and its message was shown.
    std::function<void()> OnRunFinished;

protected:
    void showEvent(QShowEvent *pEvent) override;
    void closeEvent(QCloseEvent *pEvent) override;
    void reject() override;

private:
    struct TRun;

    void FormShow();
    QString DatabaseName() const;
    void FinishRun();

    std::unique_ptr<TRun> m_Run;
    bool m_bShown = false;
};
