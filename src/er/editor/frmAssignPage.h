#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class TBitBtn;
class TGradationBox;

// The pages an object is to be shown on: a check list of page names. A
// Shift-click leaves the clicked entry the only one in its new state; OK is
// enabled while at least one page is checked.
class TfrmAssignPage : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmAssignPage(QWidget *pOwner);

    // The page names of the list, every entry unchecked.
    void SetPageList(const QStringList &ssPages);
    QStringList PageList() const;
    // A page looked up without regard to case; an unknown page is unchecked.
    bool GetChecked(const QString &sPage) const;
    void SetChecked(const QString &sPage, bool bChecked);
    void UpdateEnabled();

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QListWidget *lstPages;
    QCheckBox *ckSelectAll;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    QListWidgetItem *FindPage(const QString &sPage) const;
    void lstPagesClickCheck(QListWidgetItem *pItem);
    void ckSelectAllClick();
    void SetAllChecked(bool bChecked);

    // While entries are checked by the dialog itself.
    bool m_bChecking = false;
};
