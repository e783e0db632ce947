/*
 * Runs the entity list shared by the dialogs that write definitions from an ER document. FormShow
 * picks the database type from m_Document and fills the list; ListEntity rebuilds it for each
 * change of order and then resets the selection to the entities that generate DDL; SelectedNames
 * reads the selection back as physical names. The items carry raw addresses of the document's
 * entities, so the document has to be set before showing and its entities must outlive the listed
 * items. A derived dialog adds its options to the grid and implements the write click.
 */
#include "tablespec/ui/EREntityDialogBase.h"

#include "core/HandlerGuard.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "tablespec/ui/DefinitionDialogParts.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each item keeps its entity's address under the first role and the text drawn after the name
// under the second; the physical name is the item's ordinary text.
constexpr int kEntityRole = Qt::UserRole;
constexpr int kNoteRole = Qt::UserRole + 1;

// A row of 20 pixels: the physical name, then, the width of "AA" apart, the
// logical name in the SQL editor's comment style.
class TEntityItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole row without calling the base class, so the selection background has to be
    // filled here too. The save and restore pair keeps the pen and font changes from reaching the
    // next row.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool bSelected = Option.state & QStyle::State_Selected;
        pPainter->save();
        pPainter->fillRect(Option.rect,
            Option.palette.brush(bSelected ? QPalette::Highlight : QPalette::Base));
        pPainter->setPen(Option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        pPainter->setFont(Option.font);
        const QString sName = Index.data(Qt::DisplayRole).toString();
        const QRect rect = Option.rect.adjusted(1, 1, 0, 0);
        pPainter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, sName);
        // Comes after the name has been drawn, because it restyles the painter for the text that
        // follows.
        UseCommentStyle(*pPainter, Option.font, bSelected);
        // Measured in Option.font, the font the name was drawn with, not in the comment style now
        // set on the painter. If the name plus "AA" advances 74 pixels, the second text starts 74
        // pixels to the right of the name's left edge.
        const int nLeft = QFontMetrics(Option.font).horizontalAdvance(sName + QStringLiteral("AA"));
        pPainter->drawText(rect.adjusted(nLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            Index.data(kNoteRole).toString());
        pPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        return { QStyledItemDelegate::sizeHint(Option, Index).width(), 20 };
    }
};

// Reverses the cast made in ListEntity. The result is valid only for items that ListEntity filled,
// and only while the entity still exists; nothing here can detect a stale address.
const TEREntity *EntityOf(const QListWidgetItem &Item)
{
    return reinterpret_cast<const TEREntity *>(Item.data(kEntityRole).value<quintptr>());
}

} // namespace

TEREntityDialogBase::TEREntityDialogBase(
    QWidget *pOwner, const QString &sObjectName, const QString &sCaption, const QString &sCreateCaption)
    : TSmallDialog(pOwner)
{
    setObjectName(sObjectName);
    setWindowTitle(sCaption);
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->addWidget(new QLabel(QStringLiteral("定義書出力対象"), GradationBox1));
    lstEntity = new QListWidget(GradationBox1);
    lstEntity->setObjectName(QStringLiteral("lstEntity"));
    lstEntity->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Holds because the delegate gives each row the same fixed height; it lets the view measure
    // one item instead of all of them.
    lstEntity->setUniformItemSizes(true);
    // The view does not take ownership of a delegate, so the list is passed as its parent to have
    // it deleted along with the list.
    lstEntity->setItemDelegate(new TEntityItemDelegate(lstEntity));
    lstEntity->setMinimumSize(420, 260);
    pLayout->addWidget(lstEntity, 1);

    cmbOrder = new QComboBox(GradationBox1);
    cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    // The index of the chosen entry is cast straight to TListEntityMode, so these entries must
    // stay in the order of that enum's values.
    cmbOrder->addItems({ QStringLiteral("物理名順"), QStringLiteral("論理名順"), QStringLiteral("タグ順") });
    cmbOrder->setCurrentIndex(0);
    btnSelectAll = new QPushButton(QStringLiteral("全選択"), GradationBox1);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectDDLCreatableEntity = new QPushButton(QStringLiteral("DDL生成対象のみ"), GradationBox1);
    btnSelectDDLCreatableEntity->setObjectName(QStringLiteral("btnSelectDDLCreatableEntity"));
    auto *pListRow = new QHBoxLayout;
    pListRow->addWidget(cmbOrder);
    pListRow->addStretch();
    pListRow->addWidget(btnSelectAll);
    pListRow->addWidget(btnSelectDDLCreatableEntity);
    pLayout->addLayout(pListRow);

    m_OptionsArea = new QWidget(GradationBox1);
    m_OptionsArea->setObjectName(QStringLiteral("OptionsArea"));
    m_OptionsGrid = new QGridLayout(m_OptionsArea);
    m_OptionsGrid->setContentsMargins(0, 0, 0, 0);
    cbRDBMSType = new QComboBox(m_OptionsArea);
    cbRDBMSType->setObjectName(QStringLiteral("cbRDBMSType"));
    QStringList ssTypes;
    TERDocument::GetRDBMSTypeNames(ssTypes);
    // The blank entry moves the type names up by one: the first name, index 0 in ssTypes, is entry
    // 1 of the box. FormShow allows for this shift.
    cbRDBMSType->addItem(QString());
    cbRDBMSType->addItems(ssTypes);
    cbRDBMSType->setCurrentIndex(0);
    // Row 0 of the options grid is taken here, so a derived dialog's own options start at row 1.
    m_OptionsGrid->addWidget(new QLabel(QStringLiteral("RDBMS種類(ドメインをデコード)"), m_OptionsArea), 0, 0);
    m_OptionsGrid->addWidget(cbRDBMSType, 0, 1);
    pLayout->addWidget(m_OptionsArea);

    CreateWriteButtons(GradationBox1, sCreateCaption, btCreateTableSpecification, btClose);
    auto *pBottom = new QHBoxLayout;
    pBottom->addStretch();
    pBottom->addWidget(btCreateTableSpecification);
    pBottom->addWidget(btClose);
    m_ButtonRow = pBottom;
    pLayout->addLayout(pBottom);
    setFocusProxy(lstEntity);
    // These defaults can be replaced after construction.
    ChooseFolder = &BrowseForFolder;
    OpenUrl = &OpenWithDesktop;

    // Connected after the box has been filled and set to its first entry, so building the dialog
    // does not trigger a listing.
    connect(cmbOrder, &QComboBox::currentIndexChanged, this,
        [this](int nIndex) { GuardHandler([this, nIndex] { ListEntity(TListEntityMode(nIndex)); }); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { GuardHandler([this] { btnSelectAllClick(); }); });
    connect(btnSelectDDLCreatableEntity, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btnSelectDDLCreatableEntityClick(); }); });
    connect(btCreateTableSpecification, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btCreateTableSpecificationClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &TEREntityDialogBase::reject);
}

std::unique_ptr<TSettings> TEREntityDialogBase::OpenSettings(const QString &sSubKey)
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + sSubKey, true);
}

void TEREntityDialogBase::FormShow()
{
    SetThemeColor(*this);
    if (!m_Document)
        return;
    // First choice by number, with 1 added for the blank entry: type 2 selects entry 3. The search
    // by name below overrides it when an entry's text equals the document's type name, and
    // otherwise this choice stands.
    cbRDBMSType->setCurrentIndex(int(m_Document->RDBMSType()) + 1);
    // An empty type name would match the empty first entry and turn the
    // decoding off unasked.
    const QString &sTypeName = m_Document->RDBMSTypeName();
    for (int i = 1; !sTypeName.isEmpty() && i < cbRDBMSType->count(); ++i)
        if (cbRDBMSType->itemText(i).compare(sTypeName, Qt::CaseInsensitive) == 0) {
            cbRDBMSType->setCurrentIndex(i);
            break;
        }
    // Called directly because the order box has not changed at this point, so its signal would not
    // fill the list.
    ListEntity(TListEntityMode(cmbOrder->currentIndex()));
    lstEntity->setFocus();
}

void TEREntityDialogBase::ListEntity(TListEntityMode Mode)
{
    // Clearing comes before the check for a document, so that without one no old items with entity
    // addresses stay behind.
    lstEntity->clear();
    if (!m_Document)
        return;
    // The leading :: selects the free function, which the member of the same name would otherwise
    // hide.
    for (const TEREntity *entity : ::ListEntity(*m_Document, Mode)) {
        // Passing the list to the constructor appends the item, so rows keep the sequence the free
        // function returned.
        auto *pItem = new QListWidgetItem(entity->PName(), lstEntity);
        pItem->setData(kEntityRole, QVariant::fromValue(reinterpret_cast<quintptr>(entity)));
        // In tag order the tag is shown as well: logical name "Customer" with tag "sales" gives
        // "Customer <sales>".
        pItem->setData(kNoteRole,
            Mode == lemTag ? entity->LName() + QStringLiteral(" <") + entity->Tag + u'>' : entity->LName());
    }
    // Each relisting therefore discards what the user had selected and starts again from the
    // default selection.
    btnSelectDDLCreatableEntityClick();
}

// Returns names, not entities: two selected entities with the same physical name yield that name
// twice.
QStringList TEREntityDialogBase::SelectedNames() const
{
    QStringList ssNames;
    for (int i = 0; i < lstEntity->count(); ++i)
        if (lstEntity->item(i)->isSelected())
            ssNames << lstEntity->item(i)->text();
    return ssNames;
}

void TEREntityDialogBase::btnSelectAllClick()
{
    lstEntity->selectAll();
}

void TEREntityDialogBase::btnSelectDDLCreatableEntityClick()
{
    for (int i = 0; i < lstEntity->count(); ++i) {
        QListWidgetItem *pItem = lstEntity->item(i);
        // Sets the state in both directions, so an entity with NoDDL loses a selection the user
        // gave it; the button replaces the selection and does not add to it.
        pItem->setSelected(!EntityOf(*pItem)->NoDDL);
    }
}
