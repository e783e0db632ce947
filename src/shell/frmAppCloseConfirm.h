#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TGradationBox;
class TfrmKqMdiClientBase;

// Lists the documents with unsaved changes when the program ends; the user
// checks the ones to save before it ends, or cancels the end. Each item holds
// its document window (Qt::UserRole).
class TfrmAppCloseConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAppCloseConfirm(QWidget *pParent = nullptr);

    // The caller adds one item per document.
    QListWidget *GetFileList() const { return cklFiles; }
    void AddFile(const QString &sText, TfrmKqMdiClientBase *pWindow, bool bChecked);
    TfrmKqMdiClientBase *GetWindow(int nIdx) const;
    bool GetChecked(int nIdx) const;
    void SetChecked(int nIdx, bool bCheck);
    // 8 (mrClose): go on ending, saving the checked documents; 2 (mrCancel):
    // do not end. While the desktop session ends, the option GenOSEndSession
    // may answer without showing the dialog.
    int Execute(bool bOSEndSession);

    // Checks or unchecks every item.
    void SetAllChecked(bool bCheck);

protected:
    void showEvent(QShowEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    bool eventFilter(QObject *pObject, QEvent *pEvent) override;

private:
    // Sets every check, lets the user see it for a moment, then ends.
    void CheckAllAndClose(bool bCheck);

    TGradationBox *GradationBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *cklFiles = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btAllCheck = nullptr;
    QPushButton *btAllUncheck = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
};
