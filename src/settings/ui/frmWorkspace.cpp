/*
 * Lets the user pick a workspace and manage the list of them, with the data held in one catalogue,
 * m_Catalog, and the choices in the controls. CreateList copies the order and storage mode from
 * the controls into the catalogue and FillList refills the list box from it, so list rows and
 * catalogue indexes stay equal; the commands rely on that when they hand over a row. Execute
 * drives a whole run: it sets the values in a fixed order, shows the form and reads the values
 * back. A delegate paints the entries and asks the same catalogue for their second line.
 */
#include "settings/ui/frmWorkspace.h"

#include "core/Colors.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/ui/frmWorkspaceDescription.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr TColor kGrey = 0x00888888;
constexpr TColor kStorageColor = 0x006BA135;

// A font carries its size either in points or in pixels, and pointSizeF() is -1 for one set in
// pixels. Doubling the unit in use turns 9 pt into 18 pt and 12 px into 24 px.
QFont DoubleSize(QFont font)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 2);
    else
        font.setPixelSize(font.pixelSize() * 2);
    return font;
}

TColor ToTColor(const QColor &color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

// Two lines an entry: the name at twice the list's font size, and under it
// where the workspace is stored; entries after the first are parted by a
// grey line.
class TWorkspaceItemDelegate : public QStyledItemDelegate
{
public:
    TWorkspaceItemDelegate(const TWorkspaceCatalog &Catalog, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_Catalog(Catalog)
    {
    }

    // Room for one big and one normal line plus a tenth: heights of 28 and 12 make 40, and the
    // entry becomes 44 high. paint() must use the same two fonts, or the lines no longer fit.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int nHeight = QFontMetrics(DoubleSize(option.font)).height() + QFontMetrics(option.font).height();
        return { option.rect.width(), int(std::lround(1.1 * nHeight)) };
    }

    void paint(QPainter *pPainter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool bSelected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        pPainter->save();
        pPainter->fillRect(option.rect, bSelected ? palette.highlight() : palette.base());
        if (index.row() > 0) {
            pPainter->setPen(ColorToQColor(kGrey));
            // The line lies on the entry's own top edge, so the first row needs none and nothing
            // is drawn into a neighbour's rectangle.
            pPainter->drawLine(option.rect.topLeft(), option.rect.topRight());
        }
        // The raw name comes from the user role that FillList sets. The item's own text is already
        // the display name, which would not do for the test for an empty name or for StorageText.
        const QString sName = index.data(Qt::UserRole).toString();
        const QColor textColor = bSelected ? palette.highlightedText().color() : palette.text().color();
        const QFont big = DoubleSize(option.font);
        const int nBigHeight = QFontMetrics(big).height();
        QRect line = option.rect.adjusted(4, 0, -4, 0);
        line.setHeight(nBigHeight);
        pPainter->setFont(big);
        // An entry with an empty name is drawn in grey, except when selected, where the
        // highlighted text colour keeps it readable on the highlight.
        pPainter->setPen(sName.isEmpty() && !bSelected ? ColorToQColor(kGrey) : textColor);
        pPainter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, TWorkspaceCatalog::DisplayName(sName));

        // The second line starts where the big one ends; the spare tenth from sizeHint stays blank
        // at the bottom.
        line.translate(0, nBigHeight);
        line.setHeight(QFontMetrics(option.font).height());
        pPainter->setFont(option.font);
        pPainter->setPen(
            ColorToQColor(bSelected ? BlendColor(kStorageColor, ToTColor(textColor), 25) : kStorageColor));
        // Cutting in the middle keeps both the start and the end of a long storage text visible.
        pPainter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(option.font).elidedText(m_Catalog.StorageText(sName), Qt::ElideMiddle,
                                                                line.width()));
        pPainter->restore();
    }

private:
    // Borrowed from the form, not copied, so entries are painted from the same catalogue that the
    // form's commands change.
    const TWorkspaceCatalog &m_Catalog;
};

TBitBtn *NewButton(QWidget *pParent, const char *pName, const QString &sText, const char *pPicture)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QString::fromLatin1(pName));
    pButton->setText(sText);
    if (pPicture != nullptr)
        ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("Common"), QString::fromLatin1(pPicture));
    return pButton;
}

QLabel *NewLabel(QWidget *pParent, const char *pName, const QString &sText)
{
    auto *pLabel = new QLabel(sText, pParent);
    pLabel->setObjectName(QString::fromLatin1(pName));
    return pLabel;
}

} // namespace

TfrmWorkspace::TfrmWorkspace(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmWorkspace"));
    setWindowTitle(QStringLiteral("Kq:SQL Dv-4 - ワークスペースの起動と管理"));
    GradationBox1 = CreateDialogBackground(*this);
    if (ShellServices().MainWindow().IsWine()) {
        // Two equal colours make the gradient a flat face under Wine.
        GradationBox1->SetColor1(clBtnFace);
        GradationBox1->SetColor2(clBtnFace);
    } else {
        GradationBox1->SetColor1(0x00FFFFFF);
        GradationBox1->SetColor2(0x00E0E0E0);
    }

    lbMode = NewLabel(GradationBox1, "lbMode", QStringLiteral("ワークスペース情報の保存先"));
    rbModeRegistry = new QRadioButton(QStringLiteral("レジストリ"), GradationBox1);
    rbModeRegistry->setObjectName(QStringLiteral("rbModeRegistry"));
    rbModePortable = new QRadioButton(QStringLiteral("設定ファイル (ポータブルモード)"), GradationBox1);
    rbModePortable->setObjectName(QStringLiteral("rbModePortable"));
    // Checked before the signals are connected further down, so this does not yet build the list.
    rbModeRegistry->setChecked(true);
    lbWorkspace = NewLabel(GradationBox1, "lbWorkspace", QStringLiteral("ワークスペース"));
    lstWorkspace = new QListWidget(GradationBox1);
    lstWorkspace->setObjectName(QStringLiteral("lstWorkspace"));
    lstWorkspace->setItemDelegate(new TWorkspaceItemDelegate(m_Catalog, lstWorkspace));
    // The list may measure one entry and use that height for the rest, which holds as long as
    // sizeHint depends on the font alone and not on the entry.
    lstWorkspace->setUniformItemSizes(true);
    lstWorkspace->installEventFilter(this);
    lbOrder = NewLabel(GradationBox1, "lbOrder", QStringLiteral("並び順"));
    cmbOrder = new QComboBox(GradationBox1);
    cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    // The position matters: the index goes to the catalogue as the order, and SetOrder below
    // expects the order by last use at index 1.
    cmbOrder->addItems({ QStringLiteral("名前順"), QStringLiteral("最近使った順") });
    btAdd = NewButton(GradationBox1, "btAdd", QStringLiteral("追加(&A)"), "plus");
    btRename = NewButton(GradationBox1, "btRename", QStringLiteral("リネーム(&R)"), "edit");
    btDel = NewButton(GradationBox1, "btDel", QStringLiteral("削除(&D)"), "minus");
    btCopy = NewButton(GradationBox1, "btCopy", QStringLiteral("コピー(&C)"), "editcopy");
    ckShowSelectForm = new QCheckBox(QStringLiteral("起動時に表示する"), GradationBox1);
    ckShowSelectForm->setObjectName(QStringLiteral("ckShowSelectForm"));
    btWorkspaceDescription
        = NewButton(GradationBox1, "btWorkspaceDescription", QStringLiteral("ワークスペースとは？"), nullptr);
    btOk = NewButton(GradationBox1, "btOk", QStringLiteral("起動"), "ok");
    btOk->setDefault(true);
    btClose = NewButton(GradationBox1, "btClose", QStringLiteral("閉じる"), "close");
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btClose);

    auto *pModes = new QHBoxLayout;
    pModes->addWidget(rbModeRegistry);
    pModes->addWidget(rbModePortable);
    pModes->addStretch(1);
    auto *pOrder = new QHBoxLayout;
    pOrder->addWidget(lbWorkspace);
    pOrder->addStretch(1);
    pOrder->addWidget(lbOrder);
    pOrder->addWidget(cmbOrder);
    auto *pCommands = new QVBoxLayout;
    for (TBitBtn *pButton : { btAdd, btRename, btDel, btCopy })
        pCommands->addWidget(pButton);
    pCommands->addStretch(1);
    auto *pBottom = new QHBoxLayout;
    pBottom->addWidget(ckShowSelectForm);
    pBottom->addWidget(btWorkspaceDescription);
    pBottom->addStretch(1);
    pBottom->addWidget(btOk);
    pBottom->addWidget(btClose);
    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbMode, 0, 0);
    pGrid->addLayout(pModes, 1, 0);
    pGrid->addLayout(pOrder, 2, 0);
    pGrid->addWidget(lstWorkspace, 3, 0);
    pGrid->addLayout(pCommands, 3, 1);
    pGrid->addLayout(pBottom, 4, 0, 1, 2);
    pGrid->setRowStretch(3, 1);
    resize(620, 480);

    // The two radio buttons share a parent and exclude each other, so a switch in either direction
    // toggles this one once. Connecting the other as well would build the list twice.
    connect(rbModePortable, &QRadioButton::toggled, this, [this] { GuardHandler([this] { CreateList(); }); });
    connect(cmbOrder, &QComboBox::currentIndexChanged, this, [this] { GuardHandler([this] { CreateList(); }); });
    connect(lstWorkspace, &QListWidget::currentRowChanged, this, [this] { UpdateEnableControl(); });
    connect(lstWorkspace, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { RunCommand(&TWorkspaceCatalog::Add); });
    connect(btRename, &QPushButton::clicked, this, [this] { RunCommand(&TWorkspaceCatalog::Rename); });
    connect(btDel, &QPushButton::clicked, this, [this] { RunCommand(&TWorkspaceCatalog::Delete); });
    connect(btCopy, &QPushButton::clicked, this, [this] { RunCommand(&TWorkspaceCatalog::Copy); });
    connect(btOk, &QPushButton::clicked, this, [this] { Choose(); });
    connect(btClose, &QPushButton::clicked, this, &TfrmWorkspace::reject);
    connect(btWorkspaceDescription, &QPushButton::clicked, this, [this] {
        TfrmWorkspaceDescription Description(this);
        Description.exec();
    });
    // The list is still empty here, so the buttons that need an entry start disabled.
    UpdateEnableControl();
}

// The order of the setters matters. The store mode comes first because SetPortableMode asks for
// it; the two lists of use must be in the catalogue before SetOrder builds the list; the workspace
// comes last because every CreateList selects the first row again.
bool TfrmWorkspace::Execute(TWorkspaceValues &Values, bool bStoreAppMode)
{
    auto Form = std::make_unique<TfrmWorkspace>(PopupParent(nullptr));
    Form->SetStoreAppMode(bStoreAppMode);
    Form->SetShowSelectForm(Values.bShowSelectForm);
    Form->SetPortableMode(Values.bPortableMode);
    Form->SetUsingOrderList_Reg(Values.sUsingOrderList_Reg);
    Form->SetUsingOrderList_File(Values.sUsingOrderList_File);
    Form->SetOrder(Values.nOrder);
    Form->SetWorkspace(Values.sWorkspace);
    const bool bOk = Form->exec() == mrOk;
    Values.bShowSelectForm = Form->IsShowSelectForm();
    Values.bPortableMode = Form->IsPortableMode();
    Values.sWorkspace = Form->GetWorkspace();
    Values.sUsingOrderList_Reg = Form->GetUsingOrderList_Reg();
    Values.sUsingOrderList_File = Form->GetUsingOrderList_File();
    Values.nOrder = Form->GetOrder();
    return bOk;
}

// Turning the mode on also moves the choice back to the registry. Turning it off merely enables
// the portable button and leaves the choice as it is.
void TfrmWorkspace::SetStoreAppMode(bool bStoreAppMode)
{
    m_Catalog.SetStoreAppMode(bStoreAppMode);
    rbModePortable->setEnabled(!bStoreAppMode);
    if (bStoreAppMode)
        SetPortableMode(false);
}

void TfrmWorkspace::SetShowSelectForm(bool bShow)
{
    ckShowSelectForm->setChecked(bShow);
}

bool TfrmWorkspace::IsShowSelectForm() const
{
    return ckShowSelectForm->isChecked();
}

void TfrmWorkspace::SetPortableMode(bool bPortable)
{
    const bool bChecked = bPortable && !m_Catalog.IsStoreAppMode();
    {
        // Blocked so that the change does not build the list through the toggled signal. The call
        // after the block does it once, even when the button was already in the wanted state.
        // Blocking the portable button is enough, as it is the one connected.
        const QSignalBlocker Blocker(rbModePortable);
        (bChecked ? rbModePortable : rbModeRegistry)->setChecked(true);
    }
    CreateList();
}

bool TfrmWorkspace::IsPortableMode() const
{
    return rbModePortable->isChecked();
}

void TfrmWorkspace::SetUsingOrderList_Reg(const QString &sText)
{
    m_Catalog.SetUsingOrderList_Reg(sText);
}

QString TfrmWorkspace::GetUsingOrderList_Reg() const
{
    return m_Catalog.GetUsingOrderList_Reg();
}

void TfrmWorkspace::SetUsingOrderList_File(const QString &sText)
{
    m_Catalog.SetUsingOrderList_File(sText);
}

QString TfrmWorkspace::GetUsingOrderList_File() const
{
    return m_Catalog.GetUsingOrderList_File();
}

void TfrmWorkspace::SetOrder(int nOrder)
{
    {
        const QSignalBlocker Blocker(cmbOrder);
        // Any value other than woUsing falls back to index 0, the order by name.
        cmbOrder->setCurrentIndex(nOrder == TWorkspaceCatalog::woUsing ? 1 : 0);
    }
    CreateList();
}

int TfrmWorkspace::GetOrder() const
{
    return cmbOrder->currentIndex();
}

void TfrmWorkspace::SetWorkspace(const QString &sName)
{
    // The catalogue's index serves directly as the row, so the list box must have been filled from
    // the catalogue's present state.
    const int nIndex = m_Catalog.SearchWorkspace(sName);
    if (nIndex >= 0)
        lstWorkspace->setCurrentRow(nIndex);
    UpdateEnableControl();
}

// An entry can be current without being selected, so both are checked. The row test comes first
// and keeps currentItem() from being used when there is none. No selection gives an empty string,
// as does an entry whose name is empty.
QString TfrmWorkspace::GetWorkspace() const
{
    const int nRow = lstWorkspace->currentRow();
    const QStringList &ssNames = m_Catalog.Workspaces();
    return nRow >= 0 && nRow < ssNames.size() && lstWorkspace->currentItem()->isSelected() ? ssNames[nRow]
                                                                                             : QString();
}

// The catalogue gets both settings before the list is refilled, and the first entry is selected;
// an earlier selection is not kept.
void TfrmWorkspace::CreateList()
{
    m_Catalog.SetOrder(cmbOrder->currentIndex());
    m_Catalog.SetPortableMode(rbModePortable->isChecked());
    FillList(0);
}

void TfrmWorkspace::FillList(int nSelected)
{
    // clear() and setCurrentRow() would otherwise report row changes while the list is half
    // filled; the buttons are brought up to date once at the end instead.
    const QSignalBlocker Blocker(lstWorkspace);
    lstWorkspace->clear();
    for (const QString &sName : m_Catalog.Workspaces()) {
        auto *pItem = new QListWidgetItem(TWorkspaceCatalog::DisplayName(sName), lstWorkspace);
        pItem->setData(Qt::UserRole, sName);
    }
    // With three entries 0 to 2 are taken; -1 or 3 leaves no current row.
    if (nSelected >= 0 && nSelected < lstWorkspace->count())
        lstWorkspace->setCurrentRow(nSelected);
    else
        lstWorkspace->setCurrentRow(-1);
    UpdateEnableControl();
}

void TfrmWorkspace::UpdateEnableControl()
{
    const bool bSelected = !lstWorkspace->selectedItems().isEmpty();
    for (TBitBtn *pButton : { btRename, btDel, btCopy })
        pButton->setEnabled(bSelected);
}

// The command gets the selected row, or -1 without a selection, and returns the row to select
// afterwards. It has finished before FillList clears the box, and if it throws, the list stays as
// it was.
void TfrmWorkspace::RunCommand(int (TWorkspaceCatalog::*Command)(int))
{
    GuardHandler([this, Command] {
        const int nSelected = lstWorkspace->selectedItems().isEmpty() ? -1 : lstWorkspace->currentRow();
        FillList((m_Catalog.*Command)(nSelected));
    });
}

// The catalogue takes the choice before the dialog closes, so an exception from it skips done()
// and the dialog stays open.
void TfrmWorkspace::Choose()
{
    GuardHandler([this] {
        const int nSelected = lstWorkspace->selectedItems().isEmpty() ? -1 : lstWorkspace->currentRow();
        m_Catalog.Choose(nSelected);
        done(mrOk);
    });
}

void TfrmWorkspace::FormShow()
{
    // Derived from the form's font and not from the button's own, so showing the form again does
    // not double the size once more.
    btOk->setFont(DoubleSize(font()));
    if (lstWorkspace->count() > 0)
        lstWorkspace->setFocus();
    else
        btOk->setFocus();
}

bool TfrmWorkspace::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == lstWorkspace && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        if (pKey->key() == Qt::Key_F2 && pKey->modifiers() == Qt::NoModifier) {
            // F2 is consumed even while renaming is disabled, so the list never handles it itself;
            // with a modifier held it passes on as usual.
            if (btRename->isEnabled())
                RunCommand(&TWorkspaceCatalog::Rename);
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}
