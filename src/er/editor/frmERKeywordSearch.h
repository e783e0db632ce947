#pragma once

#include "ui/components/SmallDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TBitBtn;
class TGradationBox;

// The keyword and the entity texts to search, for selecting entities by a
// keyword; the command reads them after OK.
class TfrmERKeywordSearch : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERKeywordSearch(QWidget *pOwner);

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QLineEdit *txKeyword;
    QCheckBox *ckEntityLName;
    QCheckBox *ckEntityPName;
    QCheckBox *ckTag;
    TBitBtn *btOk;
    TBitBtn *btCancel;
};
