#pragma once

#include <QWidget>

class TERObject;
class TfrmER;

// The property window of a diagram window. This stand-in keeps the object
// shown and the unapplied-edits flag that the window's commands read and
// clear; the pages that edit an object come with the property window itself.
class TfrmProperty : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProperty(TfrmER *frmER, QWidget *pParent = nullptr);

    void SetERObj(TERObject *ERObj) { m_ERObj = ERObj; }

    TERObject *m_ERObj = nullptr;
    bool m_bModified = false;
    TfrmER *m_frmER;
};
