/*
 * Lets the user narrow a database's tables by schema, kind and text filter and pick several of
 * them from a list. A change in these controls leads through Relist to ListupTables, which reads
 * the catalog on the worker through CatalogRead and then fills the list widget. Rows and data are
 * matched by position: the tables of m_TableList come first, the entries of m_lstExtras after
 * them, and the note and selection methods rely on that. SetConnection has to come before Prepare,
 * which does nothing without a connection.
 */
#include "ui/components/TableListPicker.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/connection/TableList.h"
#include "sql/editor/CodeAssistImageList.h"
#include "transfer/TableListing.h"
#include "ui/components/ControlRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

constexpr int kNoteRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// Catalog work on the connection's worker while the main window waits.
void CatalogRead(TKqExConnection &Connection, const std::function<void()> &Work)
{
    // The reservation is a local, so it lasts until this function is left, also by an exception.
    const TKqBusyReservation reservation = Connection.ReserveBusy();
    RunReservedOnWorker(Connection, reservation, Work, [&Connection] { Connection.CancelAsyncSql(); });
}

// The first match wins, so a view that is also a system object gets picture 3, not 4. Whatever is
// neither view, synonym nor system object counts as a table.
int KindImage(const TTableInfo &Info)
{
    if (Info.IsView() || Info.IsMaterializedView())
        return 3;
    if (Info.IsSynonym() || Info.IsSystem())
        return 4;
    return 2;
}

// A row: the kind's picture, the name, and after a gap the note in the
// comment colour, bold and italic of the SQL editor options.
class TPickerItemDelegate : public QStyledItemDelegate
{
public:
    // Takes the address of the owner's image pointer, not its value, because that pointer is still
    // null when the picker builds its delegate. Each paint reads what SetImages has stored by
    // then.
    TPickerItemDelegate(QObject *pParent, TCodeAssistImageList **ppImages)
        : QStyledItemDelegate(pParent)
        , m_ppImages(ppImages)
    {
    }

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        const int nImage = Index.data(kImageRole).toInt();
        if (*m_ppImages && nImage < (*m_ppImages)->Count())
            option.icon = QIcon((*m_ppImages)->Image(nImage));
        QStyledItemDelegate::paint(pPainter, option, Index);
        const QString sNote = Index.data(kNoteRole).toString();
        if (sNote.isEmpty())
            return;
        // The same painter goes on to draw other rows, so the changes made for the note have to be
        // undone by restore().
        pPainter->save();
        pPainter->setPen(Option.palette.color(QPalette::HighlightedText));
        UseCommentStyle(*pPainter, option.font, Option.state & QStyle::State_Selected);
        // The note starts after the decoration, 8 pixels, the name's width and a gap of 24. With
        // left 0, a decoration 16 wide and a name 100 wide that is 0 + 16 + 8 + 100 + 24 = 148;
        // the note gets what remains up to the right edge.
        const int nLeft = option.rect.left() + option.decorationSize.width() + 8
            + QFontMetrics(option.font).horizontalAdvance(Index.data(Qt::DisplayRole).toString()) + 24;
        pPainter->drawText(QRect(nLeft, option.rect.top(), option.rect.right() - nLeft, option.rect.height()),
            Qt::AlignVCenter | Qt::AlignLeft, sNote);
        pPainter->restore();
    }

private:
    TCodeAssistImageList **m_ppImages;
};

QCheckBox *NewBox(QWidget *pParent, const char *pName, const QString &sCaption, bool bChecked)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    pBox->setChecked(bChecked);
    return pBox;
}

} // namespace

// Creates the controls, lays them out and connects them last. No listing starts here; the list
// stays empty until Prepare, ListupTables or a control asks for one.
TTableListPicker::TTableListPicker(QWidget *pParent, bool bPartitionBox)
    : QWidget(pParent)
{
    setObjectName(QStringLiteral("TableListPicker"));
    auto *pGrid = new QGridLayout(this);
    pGrid->setContentsMargins(0, 0, 0, 0);
    lbDatabase = new QLabel(this);
    lbDatabase->setObjectName(QStringLiteral("lbDatabase"));
    cbSchema = new QComboBox(this);
    cbSchema->setObjectName(QStringLiteral("cbSchema"));
    txFilter = new QLineEdit(this);
    txFilter->setObjectName(QStringLiteral("txFilter"));
    txFilter->setPlaceholderText(QStringLiteral("フィルター"));
    txFilter->setToolTip(QStringLiteral(
        "テーブル名・コメント中に指定された文字列が含まれている場合のみ列挙します。//で括ると正規表現が使用できます。"));
    txFilter->installEventFilter(this);
    ckListupTable = NewBox(this, "ckListupTable", QStringLiteral("テーブル"), true);
    ckListupView = NewBox(this, "ckListupView", QStringLiteral("ビュー"), true);
    ckListupSynonym = NewBox(this, "ckListupSynonym", QStringLiteral("シノニム"), true);
    ckListupSysTable = NewBox(this, "ckListupSysTable", QStringLiteral("システムテーブル"), false);
    // Without this box the pointer keeps its null default, so the loops below and ListupTables
    // test it before use.
    if (bPartitionBox)
        ckListupPartition = NewBox(this, "ckListupPartition", QStringLiteral("パーティション子テーブル"), false);
    ltTableList = new QListWidget(this);
    ltTableList->setObjectName(QStringLiteral("ltTableList"));
    // A view does not own its delegate, so the list widget is made the parent and deletes it.
    ltTableList->setItemDelegate(new TPickerItemDelegate(ltTableList, &m_Images));
    ltTableList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ltTableList->setMinimumSize(480, 260);
    btSelectAll = new QPushButton(QStringLiteral("全選択"), this);
    btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
    btUnselectAll = new QPushButton(QStringLiteral("全解除"), this);
    btUnselectAll->setObjectName(QStringLiteral("btUnselectAll"));
    ckEasyMultiSelect = NewBox(this, "ckEasyMultiSelect", QStringLiteral("簡易選択モード（Ctrlなしで複数選択）"), false);

    auto *pTop = new QHBoxLayout;
    m_TopLayout = pTop;
    pTop->addWidget(new QLabel(QStringLiteral("データベース : "), this));
    pTop->addWidget(lbDatabase, 1);
    pTop->addWidget(new QLabel(QStringLiteral("スキーマ"), this));
    pTop->addWidget(cbSchema, 1);
    pTop->addWidget(txFilter, 1);
    pGrid->addLayout(pTop, 0, 0);
    auto *pKinds = new QHBoxLayout;
    m_KindsLayout = pKinds;
    for (QCheckBox *pBox : { ckListupTable, ckListupView, ckListupSynonym, ckListupSysTable, ckListupPartition })
        if (pBox)
            pKinds->addWidget(pBox);
    // Keeps the boxes to the left. AddKindBox counts on this stretch being the last item.
    pKinds->addStretch();
    pGrid->addLayout(pKinds, 1, 0);
    pGrid->addWidget(ltTableList, 2, 0);
    auto *pSelect = new QHBoxLayout;
    pSelect->addWidget(btSelectAll);
    pSelect->addWidget(btUnselectAll);
    pSelect->addStretch();
    pSelect->addWidget(ckEasyMultiSelect);
    pGrid->addLayout(pSelect, 3, 0);

    const auto relist = [this] { GuardHandler([this] { Relist(); }); };
    // activated fires on a user's choice only, so the setCurrentIndex calls in Prepare and
    // ListupTables do not start another listing.
    connect(cbSchema, &QComboBox::activated, this, relist);
    // clicked, unlike toggled, stays quiet when code calls setChecked, so presetting a box does
    // not start a catalog read.
    for (QCheckBox *pBox : { ckListupTable, ckListupView, ckListupSynonym, ckListupSysTable, ckListupPartition })
        if (pBox)
            connect(pBox, &QCheckBox::clicked, this, relist);
    // Covers the focus leaving the box. Enter does not get this far, since eventFilter takes the
    // key and lists by itself.
    connect(txFilter, &QLineEdit::editingFinished, this, relist);
    connect(ckEasyMultiSelect, &QCheckBox::toggled, this, [this] { ckEasyMultiSelectClick(); });
    connect(btSelectAll, &QPushButton::clicked, ltTableList, &QListWidget::selectAll);
    connect(btUnselectAll, &QPushButton::clicked, ltTableList, &QListWidget::clearSelection);
}

TTableListPicker::~TTableListPicker() = default;

void TTableListPicker::AddKindBox(QCheckBox *pBox)
{
    // Inserts before the closing stretch: with four boxes and the stretch count() is 5, so the new
    // box goes to index 4. ListupTables does not read this box when it sets the kinds.
    m_KindsLayout->insertWidget(m_KindsLayout->count() - 1, pBox);
    connect(pBox, &QCheckBox::clicked, this, [this] { GuardHandler([this] { Relist(); }); });
}

int TTableListPicker::TableCount() const
{
    // m_TableList is null before the first listing and while one is running; both count as no
    // tables.
    return m_TableList ? int(m_TableList->Count()) : 0;
}

bool TTableListPicker::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Enter in the filter lists (through editingFinished); it must not
    // reach the dialog's default button.
    if (pWatched == txFilter && pEvent->type() == QEvent::KeyPress) {
        const int nKey = static_cast<QKeyEvent *>(pEvent)->key();
        if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
            GuardHandler([this] { Relist(); });
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void TTableListPicker::ckEasyMultiSelectClick()
{
    // MultiSelection toggles a row on each plain click, while ExtendedSelection needs Ctrl or
    // Shift to add rows.
    ltTableList->setSelectionMode(
        ckEasyMultiSelect->isChecked() ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
}

void TTableListPicker::Prepare(bool bKeepListed)
{
    if (!m_Connection)
        return;
    TKqExConnection &connection = *m_Connection;
    // Each showing lists the tables as the server has them now, also those
    // made outside the program since the last listing.
    connection.ClearTableListCache();
    // The worker writes into shared holders that its function object co-owns, and the widgets are
    // touched only after the read has returned.
    auto schemas = std::make_shared<QStringList>();
    auto current = std::make_shared<QString>();
    CatalogRead(connection, [&connection, schemas, current] {
        *schemas = connection.CreateSchemaList();
        *current = connection.GetCurrentSchema();
    });
    cbSchema->clear();
    cbSchema->addItem(QString());
    cbSchema->addItems(*schemas);
    int nCurrent = 0;
    // Starts at 1 to pass over the empty entry and stops at the first match. With the entries "",
    // "app", "dbo" and the current schema "DBO" the result is 2; without a match it stays 0, which
    // means all schemas.
    for (int i = 1; i < cbSchema->count() && nCurrent == 0; ++i)
        if (cbSchema->itemText(i).compare(*current, Qt::CaseInsensitive) == 0)
            nCurrent = i;
    cbSchema->setCurrentIndex(nCurrent);
    // Comments of an earlier showing must not take part in the filter or the notes of the listing
    // below.
    m_dicComments.reset();
    // A kept list is not read again, but ReadComments still renews the notes of its rows.
    if (!bKeepListed || ltTableList->count() == 0)
        Relist();
    ReadComments();
}

void TTableListPicker::ReadComments()
{
    // Prepare has checked the connection for null before it calls this.
    TKqExConnection &connection = *m_Connection;
    auto comments = std::make_shared<std::shared_ptr<TCommentDictionary>>();
    try {
        CatalogRead(connection, [&connection, comments] {
            *comments = connection.CreateTableLNameList(QString(), cmLNameAndComment);
        });
        m_dicComments = *comments;
    } catch (const std::exception &) {
        // Listed without comments.
        m_dicComments.reset();
    }
    // Only the notes of the rows already listed are renewed. The comments take part in the filter
    // from the next listing on.
    for (int i = 0; i < ltTableList->count(); ++i)
        ltTableList->item(i)->setData(kNoteRole, ItemNote(i));
}

void TTableListPicker::AddBesideDatabase(QWidget *pWidget)
{
    // Takes the label's own index, which pushes the label to the right. A second widget therefore
    // lands between the first one and the label.
    m_TopLayout->insertWidget(m_TopLayout->indexOf(lbDatabase), pWidget);
}

void TTableListPicker::Relist()
{
    ListupTables(cbSchema->currentText(), txFilter->text());
}

void TTableListPicker::ListupTables(const QString &sSchema, const QString &sFilter)
{
    if (!m_Connection)
        return;
    TKqExConnection &connection = *m_Connection;
    if (!sSchema.isEmpty()) {
        // MatchFixedString ignores case, so "DBO" finds "dbo". A schema that is not in the box
        // leaves the choice as it stands, while the listing still uses sSchema.
        const int nIndex = cbSchema->findText(sSchema, Qt::MatchFixedString);
        if (nIndex >= 0)
            cbSchema->setCurrentIndex(nIndex);
    }
    lbDatabase->setText(connection.DatabaseName());
    TTableListupKinds kinds;
    kinds.bTable = ckListupTable->isChecked();
    kinds.bView = ckListupView->isChecked();
    kinds.bSynonym = ckListupSynonym->isChecked();
    kinds.bSysTable = ckListupSysTable->isChecked();
    kinds.bPartition = ckListupPartition && ckListupPartition->isChecked();
    // Rows, table list and extras are emptied together before the read, so a read that throws
    // leaves an empty picker, not rows without their data.
    ltTableList->clear();
    m_TableList.reset();
    m_lstExtras.clear();
    auto list = std::make_shared<std::unique_ptr<TTableList>>();
    auto extras = std::make_shared<std::vector<TTableListPickerEntry>>();
    // The members the worker needs are copied here, so it does not read the picker itself. The
    // shared pointer also keeps the dictionary alive for the whole read.
    const std::shared_ptr<TCommentDictionary> comments = m_dicComments;
    const TExtraLister extraLister = m_ExtraLister;
    const bool bOnObjectName = m_bExpressionOnObjectName;
    CatalogRead(connection, [&connection, list, extras, extraLister, kinds, sSchema, sFilter, comments, bOnObjectName] {
        *list = TTableListing::ListupTables(connection, kinds, sSchema, sFilter, comments.get(), bOnObjectName);
        if (extraLister)
            *extras = extraLister(connection, sSchema);
    });
    m_TableList = std::move(*list);
    const TTableListFilter filter(sFilter);
    // The schema is compared exactly, case included. An extra has no comment to search, so the
    // filter gets an empty one.
    for (TTableListPickerEntry &entry : *extras)
        if ((sSchema.isEmpty() || entry.sSchema == sSchema) && filter.Passes(entry.sName, QString()))
            m_lstExtras.push_back(std::move(entry));
    // Row i must stay entry i of m_TableList, so sorting or removing rows in the widget alone
    // would pair names with the wrong table information.
    for (qsizetype i = 0; i < m_TableList->Count(); ++i) {
        auto *pItem = new QListWidgetItem(m_TableList->TableList().Strings(i), ltTableList);
        pItem->setData(kImageRole, KindImage(*m_TableList->GetTableInfo(i)));
        pItem->setData(kNoteRole, ItemNote(int(i)));
    }
    for (const TTableListPickerEntry &entry : m_lstExtras) {
        auto *pItem = new QListWidgetItem(entry.sName, ltTableList);
        pItem->setData(kImageRole, entry.nImage);
        // The item's constructor has already appended it, so count() - 1 is its own row. It has to
        // be in m_lstExtras by now, because ItemNote looks there.
        pItem->setData(kNoteRole, ItemNote(ltTableList->count() - 1));
    }
}

QString TTableListPicker::ItemNote(int nRow) const
{
    // With 3 tables, row 3 gives 0, the first extra, and row 2 gives -1, a table.
    const int nExtra = nRow - TableCount();
    if (nExtra >= 0 && nExtra < int(m_lstExtras.size()))
        return m_bShowLogicalName ? QString() : m_lstExtras[nExtra].sKindTag;
    // A row outside both parts has no note.
    if (!m_TableList || nRow < 0 || nRow >= m_TableList->Count())
        return QString();
    const QString sName = m_TableList->TableList().Strings(nRow);
    const QString sComment = m_dicComments ? m_dicComments->Get(sName) : QString();
    if (m_bShowLogicalName)
        return sComment;
    return TTableListing::KindTag(*m_TableList->GetTableInfo(nRow)) + sComment;
}

QStringList TTableListPicker::ListedNames() const
{
    QStringList ssNames;
    for (int i = 0; i < ltTableList->count(); ++i)
        ssNames << ltTableList->item(i)->text();
    return ssNames;
}

QStringList TTableListPicker::SelectedNames() const
{
    QStringList ssNames;
    for (int i = 0; i < ltTableList->count(); ++i)
        if (ltTableList->item(i)->isSelected())
            ssNames << ltTableList->item(i)->text();
    return ssNames;
}

TNamedList TTableListPicker::SelectedTables() const
{
    TNamedList chosen;
    // Extras are left out because the loop ends at TableCount(); SelectedExtras returns those.
    for (int i = 0; i < TableCount() && i < ltTableList->count(); ++i)
        if (ltTableList->item(i)->isSelected())
            chosen.AddObject(m_TableList->TableList().Strings(i), m_TableList->GetTableInfo(i));
    return chosen;
}

std::vector<TTableListPickerEntry> TTableListPicker::SelectedExtras() const
{
    std::vector<TTableListPickerEntry> chosen;
    // item() returns null for a row that does not exist, hence the test before isSelected().
    for (int i = 0; i < int(m_lstExtras.size()); ++i)
        if (QListWidgetItem *pItem = ltTableList->item(TableCount() + i); pItem && pItem->isSelected())
            chosen.push_back(m_lstExtras[i]);
    return chosen;
}

int TTableListPicker::SearchTable(const QString &sTableName)
{
    for (int i = 0; i < ltTableList->count(); ++i)
        if (ltTableList->item(i)->text().compare(sTableName, Qt::CaseInsensitive) == 0) {
            // NoUpdate moves the current row without touching the selection, so rows selected
            // earlier stay selected when this one is added.
            ltTableList->setCurrentRow(i, QItemSelectionModel::NoUpdate);
            ltTableList->item(i)->setSelected(true);
            return i;
        }
    return -1;
}

void TTableListPicker::Deselect(const QStringList &ssNames)
{
    // Names are compared with case here, unlike in SearchTable.
    for (int i = 0; i < ltTableList->count(); ++i)
        if (ssNames.contains(ltTableList->item(i)->text()))
            ltTableList->item(i)->setSelected(false);
}
