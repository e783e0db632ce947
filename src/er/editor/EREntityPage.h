#pragma once

#include "er/editor/ERPropertyPage.h"

class QCheckBox;
class QPushButton;

// The entity page of the property window. Its tabs come later; it holds the
// apply button and the choice of applying changes when the tab changes.
class TEREntityPage : public TERPropertyPage
{
    Q_OBJECT
public:
    explicit TEREntityPage(QWidget *pParent);

    QCheckBox *ckEntityPropertyAutoApply;
    QPushButton *btEntityApply;
};
