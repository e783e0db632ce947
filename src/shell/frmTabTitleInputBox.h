#pragma once

#include "core/Colors.h"
#include "ui/components/SmallDialog.h"

class QLabel;
class QLineEdit;
class TBitBtn;
class TColorBox;
class TGradationBox;

// The tab's display name and colour: an empty name gives the tab its
// caption again, "(None)" no colour.
class TfrmTabTitleInputBox : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmTabTitleInputBox(QWidget *pOwner = nullptr);

    QString Title() const;
    void SetTitle(const QString &sTitle);
    TColor TitleColor() const;
    void SetTitleColor(TColor Color);

    QLineEdit *txTitle = nullptr;
    TColorBox *cmbTitleColor = nullptr;
    TBitBtn *btOk = nullptr;
    TBitBtn *btCancel = nullptr;

protected:
    void FormShow() override;

private:
    TGradationBox *GradationBox1 = nullptr;
    QLabel *lbMessage = nullptr;
};
