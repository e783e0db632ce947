#pragma once

#include "core/Colors.h"
#include "ui/components/SmallDialog.h"

#include <QList>

class QCheckBox;
class QListWidget;
class QPushButton;
class TBitBtn;
class TEREntity;
class TGradationBox;
class TStringGrid;

// "列の色/表示設定": gives the checked attributes of the entity page's
// attribute grid a text colour of their own, the default colour, or hides
// them. It writes only the grid's colour column; the entity changes when the
// page is saved.
class TfrmEREntityAttributeColor : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmEREntityAttributeColor(QWidget *pOwner);
    // Keeps the state of "操作後にチェックを解除" for the next dialog.
    ~TfrmEREntityAttributeColor() override;

    // The grid's rows 1 .. n are the attributes: column 1 the logical name,
    // column 10 the colour code. nSelectedIndex (0-based, -1 for none) is
    // checked and selected. Answers 1 after any colour action, else 2.
    int ShowModal_EREntityColumnColor(TEREntity *EREntity, TStringGrid *gridEntityColumns, int nSelectedIndex);

    // Writes the colour into every checked row (see the dialog's buttons).
    void ApplyColor(TColor Color);
    // The colour code of entry i (the grid's row i + 1).
    QString ColorCode(int nIndex) const;
    // Where entry i draws its sample and name (right of its check box), in
    // the list's viewport.
    QRect EntryItemRect(int nIndex) const;

    TGradationBox *GradationBox1;
    QListWidget *lstAttributes;
    // The palette buttons in the palette's order: the primary colours, then
    // the colour-universal-design set.
    QList<QPushButton *> PaletteButtons;
    QPushButton *btOtherColor;
    QPushButton *btDefaultColor;
    QPushButton *btHidden;
    QPushButton *btCheckAll;
    QPushButton *btUncheckAll;
    QCheckBox *ckCheckClear;
    TBitBtn *btClose;

    TEREntity *m_EREntity = nullptr;
    TStringGrid *m_gridEntityColumns = nullptr;
    int m_nResult = 2;

protected:
    void FormShow() override;

private:
    void btOtherColorClick();
    void SetAllChecked(bool bChecked);
};
