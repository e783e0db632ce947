#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class TCodeAssistEditor;
class TCtrlGrid;
class TGradationBox;

// A page of the property window: a panel with the gradient background
// stretched over it, shown at the window's top left and stretched with it.
// Its editing controls report every edit through Edited, which the window
// turns into its unapplied-changes flag.
class TERPropertyPage : public QWidget
{
    Q_OBJECT
public:
    TERPropertyPage(const char *pName, const char *pGradationName, QWidget *pParent);

    TGradationBox *GradationBox;

signals:
    void Edited();

protected:
    void resizeEvent(QResizeEvent *pEvent) override;
    // The page's apply button "適用(&A)": the default button of the window.
    QPushButton *MakeApplyButton(const char *pName);
};

// The bottom row of a page or frame: the apply button (with the picture
// "ok" when the main window loads pictures) at the right, after an optional
// control at the left.
QHBoxLayout *ERApplyRow(QPushButton *pApply, QWidget *pLeft = nullptr);

// A key in a combo that stands over a cell of a control grid, its list
// closed and no Shift, Ctrl or Alt held: Down and Up move it a row (with
// bExtend Down on the last row first appends an empty one), Enter gives the
// grid the focus. True when the key was used.
bool ERGridComboKey(TCtrlGrid &Grid, QComboBox &Combo, const QKeyEvent &Event, bool bExtend);

// Shows or hides the line-number gutter of a code editor on a page or
// frame, after the editor options were applied to it.
void ERShowGutter(TCodeAssistEditor &Editor, bool bShow);
