#pragma once

#include "ui/components/SmallDialog.h"

class QLabel;
class QLineEdit;
class TBitBtn;
class TGradationBox;

// Asks for the table alias to put before the columns the SQL editor is
// about to paste, previewing the text as it will be pasted.
class TfrmInputTableAlias : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmInputTableAlias(QWidget *pOwner);

    // The text to paste: empty after Cancel; else the contents with each
    // "*" replaced by the alias and ".", or removed for an empty alias.
    QString ShowModalEx(const QString &sContents);
    // Fills the preview as ShowModalEx does, without showing the dialog.
    void SetContents(const QString &sContents);

    QString m_sContents;
    bool m_bResult = false;

    TGradationBox *GradationBox1;
    QLabel *lbTableAlias;
    QLineEdit *txTableAlias;
    QLabel *lbContentsCaption;
    QLabel *lbContents;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    void UpdatePreview();
};
