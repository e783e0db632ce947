#pragma once

#include "ui/components/SmallDialog.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TBitBtn;
class TColorBox;
class TGradationBox;

// One page's name, paper, display level and background colour. The page
// commands fill the controls, show the dialog and read them back; the
// dialog itself holds no document.
class TfrmERPageProperty : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERPageProperty(QWidget *pOwner);

    TGradationBox *GradationBox1;
    QLineEdit *txPageName;
    // Item index = paper size; the B1 sizes are not offered.
    QComboBox *cbPaperSize;
    // Item index = display level.
    QComboBox *cbViewMode;
    TColorBox *cbBkColor;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;
};

// The destination page for the objects to move: one page of a list the
// caller fills in page order.
class TfrmMovePage : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmMovePage(QWidget *pOwner);

    // The selected page; empty when none is selected.
    QString GetSelectedPage() const;
    QString GetMessage() const;
    void SetMessage(const QString &sMessage);

    TGradationBox *GradationBox1;
    QLabel *lbMessage;
    QListWidget *ListBox1;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;
};
