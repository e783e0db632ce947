/*
 * Lets the user give colours to an entity's attributes, or hide them, by checking entries in a
 * list and pressing a colour button. The list holds names and check marks only. The colour codes
 * live in the caller's attribute grid, where ApplyColor writes them at once and the delegate reads
 * them back on each paint. List entry i therefore stands for grid row i + 1 throughout. The choice
 * to clear the checks after each action is loaded in the constructor and stored in the destructor.
 */
#include "er/editor/frmEREntityAttributeColor.h"

#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "er/editor/ERAttributeColors.h"
#include "er/model/EREntity.h"
#include "settings/Settings.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kSettingsKey = QStringLiteral("ER");
const QString kCheckClear = QStringLiteral("EntityColumnColor_CheckClear");
// The column of the caller's grid that holds an attribute's colour code as text; ColorCode reads
// it and ApplyColor writes it.
constexpr int kColorCol = 10;
constexpr int kGlyphSize = 20;

// An attribute entry: its check box, then the sample of its colour on the
// entity's background and its logical name.
class TAttributeColorDelegate : public QStyledItemDelegate
{
public:
    // The list becomes the delegate's parent and frees it, so lstAttributes must exist before the
    // delegate is made. The form is kept by reference for its entity and colour codes.
    explicit TAttributeColorDelegate(TfrmEREntityAttributeColor &Form)
        : QStyledItemDelegate(Form.lstAttributes)
        , m_Form(Form)
    {
    }

    // Draws the whole entry itself: ground, check box, highlight, name, then the colour sample.
    // The sample comes last so that the highlight of a selected entry does not cover it.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        // Fills in the text, the font and the check state from the model; the rectangles below
        // depend on them.
        initStyleOption(&opt, index);
        const QWidget *pWidget = opt.widget;
        QStyle *pStyle = pWidget ? pWidget->style() : QApplication::style();
        const bool bSelected = opt.state & QStyle::State_Selected;

        pPainter->save();
        pPainter->fillRect(opt.rect, opt.palette.base());
        QStyleOptionViewItem check = opt;
        check.rect = CheckRect(opt);
        // The check box is drawn from the state flags, so the model's check state is translated to
        // On or Off here. The focus flag is removed to keep a focus mark off the box.
        check.state = (check.state & ~QStyle::State_HasFocus)
            | (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        pStyle->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, pPainter, pWidget);

        const QRect Item = ItemRect(opt);
        const int L = Item.left();
        const int T = Item.top();
        // QRect::bottom() is the last pixel inside, so one is added to get the edge just below:
        // top 40 and height 18 give bottom 57 and B 58.
        const int B = Item.bottom() + 1;
        pPainter->fillRect(Item, bSelected ? opt.palette.highlight() : opt.palette.base());
        const TERColorSampleGeometry Geometry = ERColorSampleGeometry(L, T, B);
        // Keeps a long name and the sample inside the entry, clear of the check box; the restore
        // at the end lifts the clip again.
        pPainter->setClipRect(Item);
        pPainter->setPen(bSelected ? opt.palette.highlightedText().color() : opt.palette.text().color());
        pPainter->setFont(opt.font);
        pPainter->drawText(
            QRect(Geometry.nTextLeft, Geometry.nTextTop, Item.right() - Geometry.nTextLeft, B - Geometry.nTextTop),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);

        const TEREntity *Entity = m_Form.m_EREntity;
        // The sample sits on the entity's own background, even in a selected entry, so the colour
        // is seen as it will look there. Without an entity the window colour stands in.
        const QColor Background = ColorToQColor(Entity ? Entity->BkColor : clWindow);
        pPainter->fillRect(Geometry.Square, Background);
        // Read from the grid on each paint, so the list keeps no copy of the colour that could go
        // stale.
        const TColor Code = ERColorCodeValue(m_Form.ColorCode(index.row()));
        // A hidden attribute has no colour to show and gets two lines in the mark colour instead.
        if (Code == kAttributeHiddenColor) {
            pPainter->setPen(ColorToQColor(kAttributeHiddenMarkColor));
            pPainter->drawLine(Geometry.HiddenLine1);
            pPainter->drawLine(Geometry.HiddenLine2);
        } else {
            // The default code is a marker and not a colour to paint with: it is resolved to the
            // entity's text colour, or the window text colour without an entity. The outer ring is
            // left out for it, which tells it apart from the same colour chosen explicitly.
            const bool bDefault = Code == kAttributeDefaultColor;
            const QColor Color = ColorToQColor(bDefault ? (Entity ? Entity->Color : clWindowText) : Code);
            if (!bDefault) {
                pPainter->setPen(Color);
                pPainter->setBrush(Background);
                DrawRound(*pPainter, Geometry.Outer, 6);
            }
            pPainter->setPen(Color);
            pPainter->setBrush(Color);
            DrawRound(*pPainter, Geometry.Inner, 4);
        }
        pPainter->restore();
    }

    // The height is the font's plus 2 but at least 18: a font 15 high gives 18, one 20 high gives
    // 22.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(
            QStyledItemDelegate::sizeHint(option, index).width(), std::max(18, QFontMetrics(option.font).height() + 2));
    }

    // The item proper, right of the check box, for an entry's option.
    QRect ItemRect(QStyleOptionViewItem option, const QModelIndex &index) const
    {
        // The option is taken by value so that it can be completed here. Without the check state
        // from the model, the style would not know that the entry has a check box to leave room
        // for.
        initStyleOption(&option, index);
        return ItemRect(option);
    }

private:
    // Asks the style for the box, so its size and place follow the platform; painting and ItemRect
    // both use it and cannot disagree.
    static QRect CheckRect(const QStyleOptionViewItem &opt)
    {
        const QStyle *pStyle = opt.widget ? opt.widget->style() : QApplication::style();
        return pStyle->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
    }
    static QRect ItemRect(const QStyleOptionViewItem &opt)
    {
        const QRect Check = CheckRect(opt);
        // Leaves a gap of 2 pixels after the box and ends at the entry's right edge. With the box
        // ending at 16 and the entry at 199, it starts at 19, is 181 wide and ends at 199.
        return QRect(Check.right() + 3, opt.rect.top(), opt.rect.right() - Check.right() - 2, opt.rect.height());
    }

    // A rounded rectangle over the pixels x1 .. x2 - 1, y1 .. y2 - 1, the
    // corner given as the ellipse's size.
    static void DrawRound(QPainter &Painter, const QRect &Rect, int nCorner)
    {
        // An outline one pixel wide reaches one pixel past the rectangle it is given, hence the 1
        // taken off. Qt wants radii, so a corner of 6 becomes 3.
        Painter.drawRoundedRect(
            QRectF(Rect.left(), Rect.top(), Rect.width() - 1, Rect.height() - 1), nCorner / 2.0, nCorner / 2.0);
    }

    TfrmEREntityAttributeColor &m_Form;
};

// A glyph of 20 logical pixels: a dot of the colour with a grey edge on a
// transparent ground.
QIcon ColorGlyph(TColor Color, qreal dDevicePixelRatio)
{
    // The pixmap is made in device pixels, 30 by 30 at a ratio of 1.5. With the ratio set on it,
    // the drawing below still uses 20 logical units and stays sharp.
    QPixmap Glyph(QSize(kGlyphSize, kGlyphSize) * dDevicePixelRatio);
    Glyph.setDevicePixelRatio(dDevicePixelRatio);
    // A new pixmap has undefined content, so it must be cleared before drawing.
    Glyph.fill(Qt::transparent);
    QPainter Painter(&Glyph);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(ColorToQColor(0x00808080));
    Painter.setBrush(ColorToQColor(Color));
    // A dot 10 wide with 5 left free on each side, centred in the 20 of the glyph.
    Painter.drawEllipse(QRectF(5, 5, 10, 10));
    return QIcon(Glyph);
}

QPushButton *MakeButton(QWidget *pParent, const QString &sName, const QString &sCaption)
{
    auto *pButton = new QPushButton(sCaption, pParent);
    pButton->setObjectName(sName);
    return pButton;
}

// A button that applies a colour: its caption bold in that colour, with the
// colour's glyph.
void SetColorButton(QPushButton &Button, TColor Color, bool bCaptionColor)
{
    // Works on a copy of the button's font, so only the weight changes.
    QFont Font = Button.font();
    Font.setBold(true);
    Button.setFont(Font);
    if (bCaptionColor) {
        QPalette Palette = Button.palette();
        Palette.setColor(QPalette::ButtonText, ColorToQColor(Color));
        Button.setPalette(Palette);
    }
    Button.setIcon(ColorGlyph(Color, Button.devicePixelRatioF()));
    Button.setIconSize(QSize(kGlyphSize, kGlyphSize));
    Button.setProperty("Tag", 1);
}

} // namespace

// Builds the list, one button for each palette colour and the fixed actions. The entity and its
// grid are not known yet; they come with ShowModal_EREntityColumnColor.
TfrmEREntityAttributeColor::TfrmEREntityAttributeColor(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmEREntityAttributeColor"));
    setWindowTitle(QStringLiteral("列の色/表示設定"));
    GradationBox1 = CreateDialogBackground(*this);

    lstAttributes = new QListWidget(GradationBox1);
    lstAttributes->setObjectName(QStringLiteral("lstAttributes"));
    lstAttributes->setUniformItemSizes(true);
    lstAttributes->setItemDelegate(new TAttributeColorDelegate(*this));

    auto *pPrimary = new QGroupBox(ERPrimaryColorGroup(), GradationBox1);
    auto *pCud = new QGroupBox(ERCudColorGroup(), GradationBox1);
    auto *pPrimaryGrid = new QGridLayout(pPrimary);
    auto *pCudGrid = new QGridLayout(pCud);
    int nPrimary = 0;
    int nCud = 0;
    for (const TERPaletteColor &Entry : ERAttributePalette()) {
        const bool bPrimary = Entry.sGroup == ERPrimaryColorGroup();
        int &n = bPrimary ? nPrimary : nCud;
        QGroupBox *pGroup = bPrimary ? pPrimary : pCud;
        QPushButton *pButton = MakeButton(
            pGroup, (bPrimary ? QStringLiteral("btPrimary%1") : QStringLiteral("btCud%1")).arg(n), Entry.sCaption);
        SetColorButton(*pButton, Entry.Color, true);
        (bPrimary ? pPrimaryGrid : pCudGrid)->addWidget(pButton, n / 2, n % 2);
        ++n;
        // A copy for the lambda, which runs long after the loop and must not depend on the loop's
        // reference.
        const TColor Color = Entry.Color;
        connect(pButton, &QPushButton::clicked, this,
            [this, Color] { GuardHandler([this, Color] { ApplyColor(Color); }); });
        PaletteButtons.append(pButton);
    }

    btOtherColor = MakeButton(GradationBox1, QStringLiteral("btOtherColor"), QStringLiteral("他の色を選択(&S)..."));
    btDefaultColor = MakeButton(GradationBox1, QStringLiteral("btDefaultColor"), QStringLiteral("デフォルト色(&D)"));
    // The caption keeps the normal text colour, since the default is resolved per entity and has
    // no fixed colour of its own.
    SetColorButton(*btDefaultColor, clWindowText, false);
    btHidden = MakeButton(GradationBox1, QStringLiteral("btHidden"), QStringLiteral("非表示(&I)"));
    btCheckAll = MakeButton(GradationBox1, QStringLiteral("btCheckAll"), QStringLiteral("全てチェック"));
    btUncheckAll = MakeButton(GradationBox1, QStringLiteral("btUncheckAll"), QStringLiteral("全て解除"));
    ckCheckClear = new QCheckBox(QStringLiteral("操作後にチェックを解除"), GradationBox1);
    ckCheckClear->setObjectName(QStringLiteral("ckCheckClear"));
    btClose = new TBitBtn(GradationBox1);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる(&C)"));

    connect(btOtherColor, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOtherColorClick(); }); });
    // Default and hidden are passed as special colour values, so both go through the same path as
    // a real colour.
    connect(btDefaultColor, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { ApplyColor(kAttributeDefaultColor); }); });
    connect(
        btHidden, &QPushButton::clicked, this, [this] { GuardHandler([this] { ApplyColor(kAttributeHiddenColor); }); });
    connect(btCheckAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(btUncheckAll, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    // Closing takes nothing back: the colours are already in the grid, and the caller's answer
    // comes from m_nResult and not from the dialog's own code.
    connect(btClose, &QPushButton::clicked, this, &TfrmEREntityAttributeColor::reject);

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(lstAttributes, 0, 0, 3, 1);
    auto *pChecks = new QHBoxLayout;
    pChecks->addWidget(btCheckAll);
    pChecks->addWidget(btUncheckAll);
    pChecks->addWidget(ckCheckClear);
    pChecks->addStretch(1);
    pLayout->addLayout(pChecks, 3, 0);
    pLayout->addWidget(pPrimary, 0, 1);
    pLayout->addWidget(pCud, 1, 1);
    auto *pActions = new QGridLayout;
    pActions->addWidget(btOtherColor, 0, 0);
    pActions->addWidget(btDefaultColor, 0, 1);
    pActions->addWidget(btHidden, 1, 0);
    pLayout->addLayout(pActions, 2, 1);
    auto *pClose = new QHBoxLayout;
    pClose->addStretch(1);
    pClose->addWidget(btClose);
    pLayout->addLayout(pClose, 3, 1);
    pLayout->setColumnStretch(0, 1);
    resize(640, 470);

    IMainWindowService &MainWindow = ShellServices().MainWindow();
    MainWindow.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    MainWindow.LoadPicture(btOtherColor, QStringLiteral("Common"), QStringLiteral("colorize"));

    const std::unique_ptr<TSettings> Settings = CreateSettings(kSettingsKey);
    // Without a stored value the box keeps its initial state.
    if (Settings->ValueExists(kCheckClear))
        ckCheckClear->setChecked(Settings->ReadBool(kCheckClear, false));
}

TfrmEREntityAttributeColor::~TfrmEREntityAttributeColor()
{
    try {
        CreateSettings(kSettingsKey)->WriteBool(kCheckClear, ckCheckClear->isChecked());
    } catch (const std::exception &e) {
        // A destructor must not throw: the choice is only lost, and logged.
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

// Lists the grid's attributes unchecked, checks and selects the one at nSelectedIndex, and runs
// the dialog. The index is 0-based without the title row; one out of range, such as -1, checks
// nothing. Entity and grid are borrowed and must outlive the call; without a grid the list stays
// empty.
int TfrmEREntityAttributeColor::ShowModal_EREntityColumnColor(
    TEREntity *EREntity, TStringGrid *gridEntityColumns, int nSelectedIndex)
{
    m_EREntity = EREntity;
    m_gridEntityColumns = gridEntityColumns;
    lstAttributes->clear();
    for (int nRow = 1; gridEntityColumns && nRow < gridEntityColumns->RowCount(); ++nRow) {
        // Creating the item with the list as its parent appends it and hands it over, so it needs
        // no delete.
        auto *pItem = new QListWidgetItem(gridEntityColumns->Cells(1, nRow), lstAttributes);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        pItem->setCheckState(Qt::Unchecked);
    }
    if (nSelectedIndex >= 0 && nSelectedIndex < lstAttributes->count()) {
        lstAttributes->item(nSelectedIndex)->setCheckState(Qt::Checked);
        lstAttributes->setCurrentRow(nSelectedIndex);
    }
    // The answer is 2 until ApplyColor runs and sets it to 1. It is reset on each call, as the
    // form may be shown again.
    m_nResult = 2;
    exec();
    return m_nResult;
}

void TfrmEREntityAttributeColor::FormShow()
{
    SetThemeColor(*this);
    CenterDialog(*this, parentWidget(), false);
}

// Rebuilds the option the view would pass when painting this entry, so the result matches what is
// on screen, in viewport coordinates.
QRect TfrmEREntityAttributeColor::EntryItemRect(int nIndex) const
{
    QStyleOptionViewItem option;
    option.initFrom(lstAttributes->viewport());
    option.widget = lstAttributes;
    option.rect = lstAttributes->visualItemRect(lstAttributes->item(nIndex));
    // The cast holds because the constructor installs this very delegate; a list with another one
    // would break it.
    const auto *pDelegate = static_cast<const TAttributeColorDelegate *>(lstAttributes->itemDelegate());
    return pDelegate->ItemRect(option, lstAttributes->model()->index(nIndex, 0));
}

// Skips the grid's title row: entry 0 reads row 1. Without a grid the text is empty.
QString TfrmEREntityAttributeColor::ColorCode(int nIndex) const
{
    return m_gridEntityColumns ? m_gridEntityColumns->Cells(kColorCol, nIndex + 1) : QString();
}

// Writes the colour's code into the grid row of every checked entry; the other rows keep theirs.
void TfrmEREntityAttributeColor::ApplyColor(TColor Color)
{
    for (int i = 0; i < lstAttributes->count(); ++i) {
        if (m_gridEntityColumns && lstAttributes->item(i)->checkState() == Qt::Checked)
            m_gridEntityColumns->SetCells(kColorCol, i + 1, ERColorCodeText(Color));
    }
    // Only after the loop, which still needs the checks.
    if (ckCheckClear->isChecked())
        SetAllChecked(false);
    // The colours are not in the list's model, so it sends no change for them; without this the
    // samples would keep their former colours on screen.
    lstAttributes->viewport()->update();
    m_nResult = 1;
}

// Cancelling the colour dialog leaves the grid, the checks and the result as they were.
void TfrmEREntityAttributeColor::btOtherColorClick()
{
    QColorDialog ColorDialog(this);
    ColorDialog.setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ColorDialog.exec() != QDialog::Accepted)
        return;
    const QColor Picked = ColorDialog.selectedColor();
    // TColor holds red in the lowest byte, the reverse of Qt's order: red 255, green 128, blue 0
    // become 255 + 32768 = 33023, or 0x0080FF.
    ApplyColor(TColor(Picked.red() | (Picked.green() << 8) | (Picked.blue() << 16)));
}

// Serves the two check buttons and the clearing at the end of ApplyColor; only the marks change,
// not the grid.
void TfrmEREntityAttributeColor::SetAllChecked(bool bChecked)
{
    for (int i = 0; i < lstAttributes->count(); ++i)
        lstAttributes->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}
