#pragma once

#include "ui/components/SmallDialog.h"

#include <QString>

class QLabel;
class QListWidget;
class TBitBtn;
class TEREntity;
class TGradationBox;

// The modal dialog that arranges the columns of one index of an entity by
// their logical names, each with an option such as a sort order. It changes
// nothing in the entity: after OK the caller reads IndexColumns back.
class TfrmERIndexEdit : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERIndexEdit(QWidget *pOwner);

    // Set by the caller before ShowModalIndexEdit.
    TEREntity *EREntity = nullptr;
    QString IndexColumns;

    // A column list that does not map onto the entity's columns is refused
    // with a message and answers mrCancel without showing the dialog.
    int ShowModalIndexEdit();

    // The entries of the two lists, top to bottom.
    QStringList UseColumns() const;
    QStringList AllColumns() const;
    void BuildAllColumnList();

    TGradationBox *GradationBox1;
    QLabel *lbCaption;
    QLabel *lbUseColumn;
    QLabel *lbAllColumn;
    QListWidget *ltUseColumn;
    QListWidget *ltAllColumn;
    TBitBtn *btUseAdd;
    TBitBtn *btUseDel;
    TBitBtn *btUp;
    TBitBtn *btDown;
    TBitBtn *btOption;
    TBitBtn *btToggle;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;

private:
    void btUseAddClick();
    void btUseDelClick();
    void MoveSelected(int nStep);
    void btOptionClick();
    void btToggleClick();
    void btOkClick();
    // The selected entry of a list, or -1.
    static int SelectedIndex(const QListWidget &List);
    static void SelectIndex(QListWidget &List, int nIndex);
};
