#pragma once

#include "ui/components/SmallDialog.h"

class TBitBtn;
class TERDocument;
class TEREntity;
class TERRelation;
class TGradationBox;

// Asks, for a new relationship whose child got no columns, how the parent's
// key reaches the child: as part of the child's key, as ordinary columns, or
// not at all. Enter gives the second answer, Escape the third; closing the
// window gives none (0).
class TfrmERAddRelAttributes : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERAddRelAttributes(QWidget *pOwner);

    // Shows the dialog modally and applies the answer to the child and the
    // relationship. A caller that offers no key part (a relationship of an
    // entity to itself) disables btAddPrimaryKey first.
    void ShowERAddRelAttributes(
        TERDocument &Document, TERRelation &Relation, const TEREntity &Parent, TEREntity &Child);

    TGradationBox *GradationBox1;
    TBitBtn *btAddPrimaryKey;
    TBitBtn *btAddData;
    TBitBtn *btNoAction;
    int m_nAddMode = 0;

protected:
    void keyPressEvent(QKeyEvent *pEvent) override;
    void FormShow() override;

private:
    void Answer(int nAddMode);
};
