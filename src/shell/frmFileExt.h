#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class TBitBtn;
class TGradationBox;

// The file-association dialog: one check box per file type of the program;
// checking makes the program the desktop's opener of the type for this
// user, unchecking takes that back.
class TfrmFileExt : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFileExt(QWidget *pOwner = nullptr);

    // The program the associations name; the running program unless a test
    // sets another.
    QString m_sExePath;

    TGradationBox *GradationBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QCheckBox *ckFileExt_SQL = nullptr;
    QCheckBox *ckFileExt_KQER = nullptr;
    QCheckBox *ckFileExt_DMS = nullptr;
    TBitBtn *btClose = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void FormShow();
    void ckFileExtClick(QCheckBox *pCheckBox);

    bool m_bInitializing = true;
};
