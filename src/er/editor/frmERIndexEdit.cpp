/*
 * Edits the columns of one index as two lists: the entries in use, in index order, and the
 * entity's columns offered for adding. ShowModalIndexEdit has TERIndexColumns turn the
 * IndexColumns text into entries, and btOkClick joins the entries back into that text. In between,
 * the list widgets hold the only working state; each entry is a single text carrying a name and an
 * option, which TERIndexColumns takes apart and puts together. The right list is derived from the
 * left one, so BuildAllColumnList has to run after each add or remove. EREntity and IndexColumns
 * must be set before the dialog is shown.
 */
#include "er/editor/frmERIndexEdit.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "er/editor/ERDialogButtons.h"
#include "er/editor/ERIndexColumns.h"
#include "er/model/EREntity.h"
#include "settings/KqOption.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// An entry of the index: its logical name, and after it the option in the
// editor's comment colour (the selection's text colour when selected).
class TUseColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole row itself, background included, so the base class adds no text, focus frame
    // or hover effect. The entry is split into name and option on each paint, which means that a
    // changed item text is enough to update the row.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool bSelected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        pPainter->save();
        pPainter->fillRect(option.rect, bSelected ? palette.highlight() : palette.base());
        const QString sEntry = index.data(Qt::DisplayRole).toString();
        const QString sName = TERIndexColumns::EntryName(sEntry);
        const QString sOption = TERIndexColumns::EntryOption(sEntry);
        const QFontMetrics metrics(option.font);
        pPainter->setFont(option.font);
        // drawText takes the baseline, not the top edge, so the ascent is added to a margin of 2
        // pixels. A row with top 40 and an ascent of 12 gets its baseline at 54.
        const int nBaseline = option.rect.top() + 2 + metrics.ascent();
        const QColor TextColor = bSelected ? palette.highlightedText().color() : palette.text().color();
        pPainter->setPen(TextColor);
        pPainter->drawText(option.rect.left() + 2, nBaseline, sName);
        if (!sOption.isEmpty()) {
            pPainter->setPen(bSelected ? TextColor : ColorToQColor(GlobalOption().SqlEditorCommentColor));
            // The option starts after the measured width of the name plus one space. With a left
            // edge of 0 and a width of 63 for both, it is drawn at 65.
            pPainter->drawText(option.rect.left() + 2 + metrics.horizontalAdvance(sName + u' '), nBaseline, sOption);
        }
        pPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the height is replaced: the font height plus 4 leaves 2 pixels above the text, as
        // paint assumes, and 2 below it.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), QFontMetrics(option.font).height() + 4);
    }
};

QListWidget *MakeList(QWidget *pParent, const char *pName)
{
    auto *pList = new QListWidget(pParent);
    pList->setObjectName(QLatin1String(pName));
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setUniformItemSizes(true);
    return pList;
}

QStringList Entries(const QListWidget &List)
{
    QStringList entries;
    for (int i = 0; i < List.count(); ++i)
        entries << List.item(i)->text();
    return entries;
}

} // namespace

TfrmERIndexEdit::TfrmERIndexEdit(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERIndexEdit"));
    setWindowTitle(QStringLiteral("インデックスの編集"));
    GradationBox1 = CreateDialogBackground(*this);

    lbCaption = new QLabel(GradationBox1);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setTextFormat(Qt::PlainText);
    QFont CaptionFont = lbCaption->font();
    CaptionFont.setBold(true);
    lbCaption->setFont(CaptionFont);
    lbUseColumn = new QLabel(QStringLiteral("使用するカラム"), GradationBox1);
    lbAllColumn = new QLabel(QStringLiteral("使用可能なカラム"), GradationBox1);
    ltUseColumn = MakeList(GradationBox1, "ltUseColumn");
    ltUseColumn->setItemDelegate(new TUseColumnDelegate(ltUseColumn));
    ltAllColumn = MakeList(GradationBox1, "ltAllColumn");

    btUseAdd = MakeERDialogButton(GradationBox1, "btUseAdd", QStringLiteral("←"));
    btUseAdd->setToolTip(QStringLiteral("インデックスに追加"));
    btUseDel = MakeERDialogButton(GradationBox1, "btUseDel", QStringLiteral("→"));
    btUseDel->setToolTip(QStringLiteral("インデックスから削除"));
    btUp = MakeERDialogButton(GradationBox1, "btUp", QStringLiteral("行を上へ"));
    btDown = MakeERDialogButton(GradationBox1, "btDown", QStringLiteral("行を下へ"));
    btOption = MakeERDialogButton(GradationBox1, "btOption", QStringLiteral("オプション ..."));
    btToggle = MakeERDialogButton(GradationBox1, "btToggle", QStringLiteral("昇順/降順の切替"));
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // Drops whatever connections btOk already has to this dialog, so that the click reaches
    // btOkClick, which must store IndexColumns before the dialog closes. It has to stay ahead of
    // the connections made below, or it would remove them too.
    btOk->disconnect(this);

    ConnectGuarded(btOk, this, &TfrmERIndexEdit::btOkClick);
    ConnectGuarded(btOption, this, &TfrmERIndexEdit::btOptionClick);
    ConnectGuarded(btToggle, this, &TfrmERIndexEdit::btToggleClick);
    connect(btUseAdd, &QPushButton::clicked, this, &TfrmERIndexEdit::btUseAddClick);
    connect(btUseDel, &QPushButton::clicked, this, &TfrmERIndexEdit::btUseDelClick);
    // Up and down share one method; the step is the change in row number, -1 towards the top of
    // the index.
    connect(btUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(ltAllColumn, &QListWidget::itemDoubleClicked, this, &TfrmERIndexEdit::btUseAddClick);
    connect(ltUseColumn, &QListWidget::itemDoubleClicked, this, &TfrmERIndexEdit::btUseDelClick);

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 8, 10, 10);
    pLayout->addWidget(lbCaption, 0, 0, 1, 3);
    pLayout->addWidget(lbUseColumn, 1, 0);
    pLayout->addWidget(lbAllColumn, 1, 2);
    pLayout->addWidget(ltUseColumn, 2, 0);
    auto *pArrows = new QVBoxLayout;
    pArrows->addStretch(1);
    pArrows->addWidget(btUseAdd);
    pArrows->addWidget(btUseDel);
    pArrows->addStretch(1);
    pLayout->addLayout(pArrows, 2, 1);
    pLayout->addWidget(ltAllColumn, 2, 2);
    auto *pUseButtons = new QHBoxLayout;
    for (TBitBtn *pButton : { btUp, btDown, btOption, btToggle })
        pUseButtons->addWidget(pButton);
    pUseButtons->addStretch(1);
    pLayout->addLayout(pUseButtons, 3, 0, 1, 3);
    auto *pOkCancel = new QHBoxLayout;
    pOkCancel->addStretch(1);
    pOkCancel->addWidget(btOk);
    pOkCancel->addWidget(btCancel);
    pLayout->addLayout(pOkCancel, 4, 0, 1, 3);
    pLayout->setColumnStretch(0, 3);
    pLayout->setColumnStretch(2, 2);
    pLayout->setRowStretch(2, 1);
    resize(560, 380);

    SetupOkCancelButtons(*btOk, *btCancel);
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    MainWindow.LoadPicture(btUseAdd, QStringLiteral("Common"), QStringLiteral("left"));
    MainWindow.LoadPicture(btUseDel, QStringLiteral("Common"), QStringLiteral("right"));
}

// Answers mrCancel without a window when no entity is set or when the column text cannot be
// loaded. Otherwise the lists are filled afresh, so the same dialog object can be shown again for
// another index.
int TfrmERIndexEdit::ShowModalIndexEdit()
{
    if (!EREntity)
        return mrCancel;
    QString sError;
    const std::optional<QStringList> entries = TERIndexColumns(*EREntity).Load(IndexColumns, &sError);
    if (!entries) {
        AppMessageBox(sError, MB_OK | MB_ICONINFORMATION);
        return mrCancel;
    }
    ltUseColumn->clear();
    ltUseColumn->addItems(*entries);
    // Must follow the filling of ltUseColumn, because the available columns are worked out from
    // the entries found there.
    BuildAllColumnList();
    lbCaption->setText(EREntity->LName());
    return exec();
}

QStringList TfrmERIndexEdit::UseColumns() const
{
    return Entries(*ltUseColumn);
}

QStringList TfrmERIndexEdit::AllColumns() const
{
    return Entries(*ltAllColumn);
}

// Rebuilds the right list from nothing, which destroys its items and its selection. Callers that
// want a selection afterwards must remember the row number, not the item.
void TfrmERIndexEdit::BuildAllColumnList()
{
    ltAllColumn->clear();
    if (EREntity)
        ltAllColumn->addItems(TERIndexColumns(*EREntity).BuildAllColumnList(UseColumns()));
}

int TfrmERIndexEdit::SelectedIndex(const QListWidget &List)
{
    const QList<QListWidgetItem *> selected = List.selectedItems();
    return selected.isEmpty() ? -1 : List.row(selected.first());
}

// Selects a row and makes it current, cutting a number past the end back to the last row. With 5
// entries and the last one (row 4) removed, the count is 4 and row 3 is selected. An empty list
// gives -1, which only clears the selection.
void TfrmERIndexEdit::SelectIndex(QListWidget &List, int nIndex)
{
    if (nIndex >= List.count())
        nIndex = List.count() - 1;
    if (nIndex < 0) {
        List.clearSelection();
        return;
    }
    List.setCurrentRow(nIndex, QItemSelectionModel::ClearAndSelect);
}

void TfrmERIndexEdit::btUseAddClick()
{
    const int nIndex = SelectedIndex(*ltAllColumn);
    if (nIndex < 0)
        return;
    // Appends at the end of the index. The text has to be read before BuildAllColumnList, which
    // deletes the item it comes from.
    ltUseColumn->addItem(ltAllColumn->item(nIndex)->text());
    BuildAllColumnList();
    ltUseColumn->clearSelection();
    // Keeps the same row number selected in the rebuilt list, so that repeated clicks can go on
    // adding columns from there.
    SelectIndex(*ltAllColumn, nIndex);
}

void TfrmERIndexEdit::btUseDelClick()
{
    const int nIndex = SelectedIndex(*ltUseColumn);
    if (nIndex < 0)
        return;
    // takeItem removes the item from the list and passes its ownership to the caller, so it must
    // be deleted here.
    delete ltUseColumn->takeItem(nIndex);
    BuildAllColumnList();
    // The selection stays on the side the user is working on; btUseAddClick does the same the
    // other way round.
    ltAllColumn->clearSelection();
    SelectIndex(*ltUseColumn, nIndex);
}

void TfrmERIndexEdit::MoveSelected(int nStep)
{
    const int nIndex = SelectedIndex(*ltUseColumn);
    const int nTarget = nIndex + nStep;
    // Having no selection needs its own test: with nIndex -1 and a step of 1 the target would be
    // 0, which looks like a valid row.
    if (nIndex < 0 || nTarget < 0 || nTarget >= ltUseColumn->count())
        return;
    // The item is taken out before insertItem runs, so nTarget counts in the shortened list.
    // Moving B down in A, B, C takes it from row 1, leaving A, C, and inserts it at row 2: A, C,
    // B. The same item object moves, so its option goes with it.
    ltUseColumn->insertItem(nTarget, ltUseColumn->takeItem(nIndex));
    SelectIndex(*ltUseColumn, nTarget);
}

void TfrmERIndexEdit::btOptionClick()
{
    const int nIndex = SelectedIndex(*ltUseColumn);
    if (nIndex < 0)
        return;
    QListWidgetItem *pItem = ltUseColumn->item(nIndex);
    QString sOption = TERIndexColumns::EntryOption(pItem->text());
    if (!ShellServices().MessageBoxes().InputBox(
            QStringLiteral("ASC, DESC または空、あるいは任意のオプション値を入力してください"),
            QStringLiteral("オプション値"), sOption, false))
        return;
    // Only the option part is replaced; the name is taken from the entry again. When InputBox
    // answers false the method has already returned and the entry is unchanged.
    pItem->setText(TERIndexColumns::MakeEntry(TERIndexColumns::EntryName(pItem->text()), sOption));
}

void TfrmERIndexEdit::btToggleClick()
{
    const int nIndex = SelectedIndex(*ltUseColumn);
    if (nIndex < 0)
        return;
    QListWidgetItem *pItem = ltUseColumn->item(nIndex);
    pItem->setText(TERIndexColumns::ToggleOption(pItem->text()));
}

void TfrmERIndexEdit::btOkClick()
{
    // The one place in the dialog that writes IndexColumns after loading. A cancelled dialog
    // therefore leaves the caller's text as it was.
    if (EREntity)
        IndexColumns = TERIndexColumns(*EREntity).Join(UseColumns());
    done(mrOk);
}

void TfrmERIndexEdit::FormShow()
{
    SetThemeColor(*this);
    CenterDialog(*this, parentWidget(), false);
}
