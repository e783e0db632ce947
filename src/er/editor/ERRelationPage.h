#pragma once

#include "er/editor/ERPropertyPage.h"

class QPushButton;

// The relationship page of the property window. Its controls come later; it
// holds the apply button.
class TERRelationPage : public TERPropertyPage
{
    Q_OBJECT
public:
    explicit TERRelationPage(QWidget *pParent);

    QPushButton *btRelApply;
};
