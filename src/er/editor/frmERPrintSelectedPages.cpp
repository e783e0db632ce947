/*
 * Lets the user tick the pages to output and choose how they are drawn, for printing and, in a
 * thin subclass, for PDF. The caller creates the dialog, runs ShowModalPrintSelectedPages, which
 * fills the list from the document and waits, and on mrOk reads the names with ListSelectedPages
 * and the options straight from the public check boxes and radio buttons. The list entries hold
 * the page name as text and the paper as extra data, which a delegate draws behind the name. The
 * document is remembered only while the dialog is open.
 */
#include "er/editor/frmERPrintSelectedPages.h"

#include "core/ShellServices.h"
#include "er/editor/ERDialogButtons.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"
#include "settings/KqOption.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The paper of an entry's page, shown after its name.
constexpr int kPaperRole = Qt::UserRole;

// Draws the paper after the page name, in the comment colour unless the
// entry is selected.
class TPageEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The base class draws check box, background and name first; the paper is then added on
        // top, so it does not become part of the entry's text.
        QStyledItemDelegate::paint(pPainter, Option, Index);
        QStyleOptionViewItem Item(Option);
        // The option passed in carries no text; this fills in the entry's own text and font, which
        // the position of the paper is worked out from.
        initStyleOption(&Item, Index);
        const QWidget *pWidget = Item.widget;
        const QStyle *pStyle = pWidget ? pWidget->style() : nullptr;
        if (!pStyle)
            return;
        const QRect Text = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &Item, pWidget);
        // The paper starts after the name and one blank, with a pixel of room on either side. With
        // the text area at 20 and name plus blank 50 wide, it starts at 20 + 1 + 50 + 1 = 72.
        const int nLeft = Text.left() + 1 + Item.fontMetrics.horizontalAdvance(Item.text + u' ') + 1;
        const bool bSelected = Item.state.testFlag(QStyle::State_Selected);
        // The view uses one painter for its entries, so font and pen are put back afterwards.
        pPainter->save();
        pPainter->setFont(Item.font);
        pPainter->setPen(bSelected ? Item.palette.color(QPalette::HighlightedText)
                                   : ColorToQColor(GlobalOption().SqlEditorCommentColor));
        pPainter->drawText(QRect(nLeft, Text.top(), Text.right() - nLeft, Text.height()),
            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("<%1>").arg(Index.data(kPaperRole).toString()));
        pPainter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
        // Only the height is replaced; the width stays as the base class works it out.
        Size.setHeight(TfrmERPrintSelectedPages::ItemHeight(Option.font));
        return Size;
    }
};

} // namespace

// Creates and lays out the controls, but leaves the page list empty until
// ShowModalPrintSelectedPages. The PDF dialog runs this constructor first and then changes a few
// captions.
TfrmERPrintSelectedPages::TfrmERPrintSelectedPages(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERPrintSelectedPages"));
    setWindowTitle(QStringLiteral("ER図の印刷"));
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *pBox = GradationBox1;
    Label2 = new QLabel(QStringLiteral("用紙サイズがA3を超える場合はA3（以下）に縮小されて出力されます"), pBox);
    Label2->setWordWrap(true);
    ltPages = new QListWidget(pBox);
    ltPages->setObjectName(QStringLiteral("ltPages"));
    // setItemDelegate does not take ownership, so the list is also made the delegate's parent and
    // deletes it.
    ltPages->setItemDelegate(new TPageEntryDelegate(ltPages));
    const auto Button = [pBox](const char *pName, const QString &sCaption) {
        auto *pButton = new QPushButton(sCaption, pBox);
        pButton->setObjectName(QLatin1String(pName));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press the focused one. Turning it off keeps Enter for btPrint.
        pButton->setAutoDefault(false);
        return pButton;
    };
    btSelectAll = Button("btSelectAll", QStringLiteral("すべて選択"));
    btUnselectAll = Button("btUnselectAll", QStringLiteral("すべて選択解除"));
    btCurrentPageOnly = Button("btCurrentPageOnly", QStringLiteral("現在のページのみ"));
    connect(btSelectAll, &QPushButton::clicked, this, &TfrmERPrintSelectedPages::btSelectAllClick);
    connect(btUnselectAll, &QPushButton::clicked, this, &TfrmERPrintSelectedPages::btUnselectAllClick);
    connect(btCurrentPageOnly, &QPushButton::clicked, this, &TfrmERPrintSelectedPages::btCurrentPageOnlyClick);
    ckPrintBkColor = new QCheckBox(QStringLiteral("背景色を出力する"), pBox);
    ckPrintBkColor->setObjectName(QStringLiteral("ckPrintBkColor"));
    ckPrintEntytyShadow = new QCheckBox(QStringLiteral("エンティティの影を出力する"), pBox);
    ckPrintEntytyShadow->setObjectName(QStringLiteral("ckPrintEntytyShadow"));
    GroupBox1 = new QGroupBox(QStringLiteral("論理名表示のページと/物理名表示ページの出力"), pBox);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *pGroup = new QVBoxLayout(GroupBox1);
    rbLogicalViewAndPhysicalView = new QRadioButton(QStringLiteral("論理名表示と物理名表示"), GroupBox1);
    rbLogicalView = new QRadioButton(QStringLiteral("論理名表示のみ"), GroupBox1);
    rbPhysicalView = new QRadioButton(QStringLiteral("物理名表示のみ"), GroupBox1);
    // Gives the group a checked button from the start; ShowModalPrintSelectedPages later replaces
    // it by the display the document uses. Sharing the group box as parent makes the three exclude
    // one another.
    rbLogicalViewAndPhysicalView->setChecked(true);
    for (QRadioButton *pButton : { rbLogicalViewAndPhysicalView, rbLogicalView, rbPhysicalView })
        pGroup->addWidget(pButton);
    rbLogicalViewAndPhysicalView->setObjectName(QStringLiteral("rbLogicalViewAndPhysicalView"));
    rbLogicalView->setObjectName(QStringLiteral("rbLogicalView"));
    rbPhysicalView->setObjectName(QStringLiteral("rbPhysicalView"));

    btPrint = MakeERDialogButton(pBox, "btPrint", QStringLiteral("印刷..."));
    btPrint->setDefault(true);
    btClose = MakeERDialogButton(pBox, "btClose", QStringLiteral("閉じる(&C)"));
    // Closes with mrOk, the value the print and PDF commands test for; closing by the other button
    // goes through reject.
    connect(btPrint, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btClose, &QPushButton::clicked, this, &TSmallDialog::reject);
    ShellServices().FormAppearance().SwapMacButtonLayout(btPrint, btClose);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));

    auto *pLayout = new QVBoxLayout(pBox);
    pLayout->setContentsMargins(10, 8, 10, 10);
    pLayout->addWidget(Label2);
    // The list and its button column share a row; the stretch factors give spare width and height
    // to the list, while the stretch below the buttons keeps them at the top.
    auto *pList = new QHBoxLayout;
    pList->addWidget(ltPages, 1);
    auto *pListButtons = new QVBoxLayout;
    for (QPushButton *pButton : { btSelectAll, btUnselectAll, btCurrentPageOnly })
        pListButtons->addWidget(pButton);
    pListButtons->addStretch(1);
    pList->addLayout(pListButtons);
    pLayout->addLayout(pList, 1);
    pLayout->addWidget(ckPrintBkColor);
    pLayout->addWidget(ckPrintEntytyShadow);
    pLayout->addWidget(GroupBox1);
    pLayout->addLayout(MakeERButtonRow(btPrint, btClose));
    resize(420, 440);
}

int TfrmERPrintSelectedPages::ItemHeight(const QFont &Font)
{
    // QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize
    // would return -1. A 12 pixel font gives 15.6, rounded to 16.
    return qRound(QFontInfo(Font).pixelSize() * 1.3);
}

void TfrmERPrintSelectedPages::FormShow()
{
    SetThemeColor(*this);
}

void TfrmERPrintSelectedPages::changeEvent(QEvent *pEvent)
{
    // The event comes on gaining and on losing activation; the form's appearance is applied only
    // when the window has become active. The base class gets the event in either case.
    if (pEvent->type() == QEvent::ActivationChange && isActiveWindow())
        ShellServices().FormAppearance().ApplyForm(this);
    TSmallDialog::changeEvent(pEvent);
}

// Entries are appended without clearing the list, so a dialog object is meant for one call; the
// print and PDF commands create a new one each time.
int TfrmERPrintSelectedPages::ShowModalPrintSelectedPages(TERDocument &Document)
{
    // Kept for btCurrentPageOnlyClick, which needs the document's current page while the dialog is
    // open. It is reset after exec so that no pointer outlives the call.
    m_Document = &Document;
    const TERPageList &Pages = Document.Pages();
    for (int i = 0; i < Pages.Count(); ++i) {
        // Passing the list to the constructor adds the entry at the end and makes the list its
        // owner, so the entries follow the document's page order.
        auto *pItem = new QListWidgetItem(Pages.Name(i), ltPages);
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        pItem->setData(kPaperRole, Pages.Page(i)->PaperSizeCaption());
    }
    // Besides ticking the pages this makes the check boxes appear: Qt draws one only for an entry
    // that has a check state, and the flags alone do not set it.
    btSelectAllClick();
    (Document.LogicalView() ? rbLogicalView : rbPhysicalView)->setChecked(true);
    CenterDialog(*this, parentWidget(), false);
    const int nResult = exec();
    m_Document = nullptr;
    return nResult;
}

void TfrmERPrintSelectedPages::ListSelectedPages(QStringList &ssPages) const
{
    // The entry's text is exactly the page name, because the paper is stored under its own role.
    // Names are added to whatever ssPages already holds, and nothing is added if no page is
    // ticked.
    for (int i = 0; i < ltPages->count(); ++i)
        if (ltPages->item(i)->checkState() == Qt::Checked)
            ssPages.append(ltPages->item(i)->text());
}

void TfrmERPrintSelectedPages::SetAllChecked(bool bChecked)
{
    // Writes the state of each entry whatever it was before; an empty list is simply left as it
    // is.
    for (int i = 0; i < ltPages->count(); ++i)
        ltPages->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

void TfrmERPrintSelectedPages::btSelectAllClick()
{
    SetAllChecked(true);
}

void TfrmERPrintSelectedPages::btUnselectAllClick()
{
    SetAllChecked(false);
}

void TfrmERPrintSelectedPages::btCurrentPageOnlyClick()
{
    // Outside ShowModalPrintSelectedPages there is no document to ask, so the check marks stay as
    // they are.
    if (!m_Document)
        return;
    for (int i = 0; i < ltPages->count(); ++i) {
        QListWidgetItem *pItem = ltPages->item(i);
        // Page names are compared without regard to case, as they are in the tab strip. Each other
        // page is unticked, so earlier choices are replaced and not added to.
        const bool bCurrent = pItem->text().compare(m_Document->CurrentPage(), Qt::CaseInsensitive) == 0;
        pItem->setCheckState(bCurrent ? Qt::Checked : Qt::Unchecked);
    }
}

// ---- The PDF selection dialog ----

TfrmERPdfSelectedPages::TfrmERPdfSelectedPages(QWidget *pOwner)
    : TfrmERPrintSelectedPages(pOwner)
{
    // The base constructor has already set the print dialog's name, title and button caption;
    // these lines override them. btPrint keeps its connection and still closes with mrOk.
    setObjectName(QStringLiteral("frmERPdfSelectedPages"));
    setWindowTitle(QStringLiteral("PDF出力"));
    btPrint->setText(QStringLiteral("PDF出力..."));
}
