#pragma once

#include <QString>
#include <QStringList>

// The state of the controls of a definition dialog, kept apart from the
// widgets so that loading, writing and the enabling rules run headless. The
// form shows these values and hands every change back.

struct TControlState
{
    bool bEnabled = true;
    bool bVisible = true;
};

struct TEditState : TControlState
{
    QString sText;
};

struct TCheckState : TControlState
{
    bool bChecked = false;
};

struct TLabelState : TControlState
{
    QString sCaption;
};

struct TSpinState : TControlState
{
    int nValue = 0;
};

// A combo box: its items and the chosen one (-1: none); an editable one
// also has its own text.
struct TListState : TControlState
{
    QStringList ssItems;
    int nItemIndex = -1;
    QString sText;
};
