#pragma once

#include "ui/components/SmallDialog.h"

class TBitBtn;
class TColorBox;
class TGradationBox;

// Explains the rules by which relationships are guessed from names and data
// types, and takes the colour of the new lines. The caller reads the colour
// from the colour box after OK.
class TfrmEREstimateRelation : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmEREstimateRelation(QWidget *pOwner = nullptr);

    // The six rule lines, in their order.
    static const QStringList &RuleTexts();

    TGradationBox *GradationBox1;
    TColorBox *cbEstimateRelationColor;
    TBitBtn *btOk;
    TBitBtn *btCancel;
};
