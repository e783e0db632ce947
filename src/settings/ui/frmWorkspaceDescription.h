#pragma once

#include <QDialog>

class QPlainTextEdit;
class TBitBtn;
class TGradationBox;

// What workspaces are: a read-only text with a close button.
class TfrmWorkspaceDescription : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWorkspaceDescription(QWidget *pOwner);

    // The text the memo shows, one entry a line.
    static QStringList DescriptionLines();

    TGradationBox *GradationBox1;
    QPlainTextEdit *Memo1;
    TBitBtn *btClose;

protected:
    void showEvent(QShowEvent *pEvent) override;
};
