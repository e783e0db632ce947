#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

class QCheckBox;
class QFont;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TBitBtn;
class TERDocument;
class TGradationBox;

// The pages to print, whether backgrounds and entity shadows are output,
// and which name display is printed. Each entry shows the page name and,
// after it, the page's paper in angle brackets.
class TfrmERPrintSelectedPages : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERPrintSelectedPages(QWidget *pOwner);

    // Lists the document's pages, all checked, starts with the name display
    // the document draws, and shows the dialog; the modal result.
    int ShowModalPrintSelectedPages(TERDocument &Document);
    // Appends the checked pages in list order.
    void ListSelectedPages(QStringList &ssPages) const;
    // The height of a list entry for the list's font.
    static int ItemHeight(const QFont &Font);

    void btSelectAllClick();
    void btUnselectAllClick();
    void btCurrentPageOnlyClick();

    TGradationBox *GradationBox1;
    QLabel *Label2;
    QListWidget *ltPages;
    QPushButton *btSelectAll;
    QPushButton *btUnselectAll;
    QPushButton *btCurrentPageOnly;
    QCheckBox *ckPrintBkColor;
    QCheckBox *ckPrintEntytyShadow;
    QGroupBox *GroupBox1;
    QRadioButton *rbLogicalViewAndPhysicalView;
    QRadioButton *rbLogicalView;
    QRadioButton *rbPhysicalView;
    TBitBtn *btPrint;
    TBitBtn *btClose;

protected:
    void FormShow() override;
    void changeEvent(QEvent *pEvent) override;

private:
    void SetAllChecked(bool bChecked);

    TERDocument *m_Document = nullptr;
};

// The same choices for PDF output.
class TfrmERPdfSelectedPages : public TfrmERPrintSelectedPages
{
    Q_OBJECT
public:
    explicit TfrmERPdfSelectedPages(QWidget *pOwner);
};
