// The storage pages of the Oracle administration window: the tablespaces
// with their files, and the control, redo log, parameter and archived log
// files.

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/frmControlPanel_Oracle.h"
#include "dbadmin/panel/frmControlPanel_Oracle_AddDataFile.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateTableSpace.h"
#include "settings/KqOption.h"
#include "sql/SqlTextQueries.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/SmallDialog.h"
#include "ui/components/ValueListEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The item data role that holds the address of a node's TCPObjectProperties as an integer. The
// item does not own the object, so the address is good only while the owning vector keeps it.
constexpr int ObjectRole = Qt::UserRole + 1;

// Draws a node's note behind its text in the SQL editor's comment colour
// and, for a tablespace with a usage rate, the usage bar and the used size.
class TCPObjectTreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class draws the node first, and the note, bar and size are then added to its right.
    // A node without an object, such as a header, keeps the plain drawing.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::paint(pPainter, Option, Index);
        const TCPObjectProperties *pObject = ObjectOf(Index);
        if (!pObject)
            return;
        QStyleOptionViewItem Opt(Option);
        // Fills the copied option with the node's text and font. TextEnd measures that text, and
        // the option as handed to paint does not carry it yet.
        initStyleOption(&Opt, Index);
        const QFont Font = CommentFont(Opt.font);
        const QFontMetrics Metrics(Font);
        const int nLeft = TextEnd(Opt) + 10;
        pPainter->save();
        pPainter->setFont(Font);
        pPainter->setPen(ColorToQColor(GlobalOption().SqlEditorCommentColor));
        const int nTop = Option.rect.top() + 1;
        pPainter->drawText(
            QRect(nLeft, nTop, Metrics.horizontalAdvance(pObject->Comment) + 1, Option.rect.height() - 1),
            Qt::AlignLeft | Qt::AlignTop, pObject->Comment);
        double dFraction = 0;
        // The bar needs both a tablespace node and a usage rate that can be turned into a
        // fraction; otherwise the node gets its note alone.
        if (pObject->ObjectType == QLatin1String("TABLESPACE")
            && OracleUsageFraction(pObject->Property(OracleStorageKeys::UsageRate), dFraction)) {
            const int nBarLeft = nLeft + Metrics.horizontalAdvance(pObject->Comment) + 8;
            const int nBarWidth = Metrics.horizontalAdvance(QStringLiteral("AAAAAAAA"));
            const QRect Bar(nBarLeft, Option.rect.top() + 2, nBarWidth, Option.rect.height() - 4);
            // Rounds to whole pixels and keeps the fill inside the bar. With a bar 80 wide, 0.456
            // gives 36.48 and so 36 pixels, while a fraction of 1.2 gives 96 and is cut to 80.
            const int nUsed = std::clamp(int(std::lround(nBarWidth * dFraction)), 0, nBarWidth);
            pPainter->fillRect(QRect(Bar.left(), Bar.top(), nUsed, Bar.height()), QColor(0xBB, 0xDD, 0xBB));
            pPainter->setPen(QColor(0x77, 0xAA, 0x77));
            pPainter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws a rectangle's right and bottom edges just outside its size, so
            // the outline is drawn one pixel smaller to stay on the bar.
            pPainter->drawRect(Bar.adjusted(0, 0, -1, -1));
            QString sUsed;
            if (OracleUsedSizeText(pObject->Property(OracleStorageKeys::SizeMB),
                    pObject->Property(OracleStorageKeys::FreeMB), sUsed)) {
                pPainter->setPen(Opt.palette.color(QPalette::Text));
                // QRect::right is the last pixel inside the bar, hence the 1. A bar at 100 with
                // width 80 ends at 179, so the gap of two letters starts at 180.
                const int nTextLeft = Bar.right() + 1 + Metrics.horizontalAdvance(QStringLiteral("AA"));
                pPainter->drawText(QRect(nTextLeft, Option.rect.top() + 2, Metrics.horizontalAdvance(sUsed) + 1,
                                       Option.rect.height() - 2),
                    Qt::AlignLeft | Qt::AlignTop, sUsed);
            }
        }
        pPainter->restore();
    }

    // Must reserve at least what paint draws, because the column is sized to its contents and
    // anything wider would be cut off. The gaps of 10 and 8 are the same as in paint, the ten
    // letters stand for the bar's eight plus the two before the size text, and the sample size
    // text allows for six digits on each side. A tablespace gets this room even when it has no
    // usage rate to show.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
        if (const TCPObjectProperties *pObject = ObjectOf(Index)) {
            const QFontMetrics Metrics(CommentFont(Option.font));
            int nExtra = 10 + Metrics.horizontalAdvance(pObject->Comment);
            if (pObject->ObjectType == QLatin1String("TABLESPACE"))
                nExtra += 8 + Metrics.horizontalAdvance(QStringLiteral("AAAAAAAAAA"))
                    + Metrics.horizontalAdvance(QStringLiteral("000000MB/000000MB"));
            Size.rwidth() += nExtra;
        }
        return Size;
    }

private:
    static const TCPObjectProperties *ObjectOf(const QModelIndex &Index)
    {
        // A node without this role yields an invalid variant, which converts to 0 and so to a null
        // pointer. Both callers test for that.
        return reinterpret_cast<const TCPObjectProperties *>(Index.data(ObjectRole).value<quintptr>());
    }
    // Takes the font by value, so the bold and italic settings change a copy and the node's own
    // text keeps its style.
    static QFont CommentFont(QFont Font)
    {
        Font.setBold(GlobalOption().SqlEditorCommentBold);
        Font.setItalic(GlobalOption().SqlEditorCommentItalic);
        return Font;
    }
    // Where the node's own text ends.
    static int TextEnd(const QStyleOptionViewItem &Opt)
    {
        const QWidget *pWidget = Opt.widget;
        QStyle *pStyle = pWidget ? pWidget->style() : QApplication::style();
        const QRect Text = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &Opt, pWidget);
        // Item views draw their text inside this margin on both sides, so it is counted twice
        // below. With the text area at 20, a margin of 3 and text 50 wide, the end is 20 + 3 + 50
        // + 3 = 76.
        const int nMargin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
        return Text.left() + nMargin + Opt.fontMetrics.horizontalAdvance(Opt.text) + nMargin;
    }
};

QTreeWidget *NewObjectTree(QWidget *pParent, const QString &sName)
{
    auto *pTree = new QTreeWidget(pParent);
    pTree->setObjectName(sName);
    pTree->setHeaderHidden(true);
    pTree->setColumnCount(1);
    pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The hidden header still governs the column width. Sizing to contents without stretching the
    // last section lets the tree scroll sideways to the notes and bars instead of cutting them at
    // the view's edge.
    pTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pTree->header()->setStretchLastSection(false);
    // setItemDelegate does not take ownership, so the tree is made the delegate's parent to have
    // it freed with the tree.
    pTree->setItemDelegate(new TCPObjectTreeDelegate(pTree));
    return pTree;
}

TValueListEditor *NewPropertyGrid(QWidget *pParent, const QString &sName)
{
    auto *pGrid = new TValueListEditor(pParent);
    pGrid->setObjectName(sName);
    pGrid->SetTitleCaptions({ QStringLiteral("プロパティ"), QStringLiteral("値") });
    pGrid->SetColWidths(0, 160);
    pGrid->SetColWidths(1, 320);
    return pGrid;
}

// The tree beside its property grid, each taking half of the page.
QWidget *TreeAndGrid(QWidget *pParent, QTreeWidget *pTree, TValueListEditor *pGrid)
{
    auto *pPane = new QWidget(pParent);
    auto *pLayout = new QHBoxLayout(pPane);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(8);
    pTree->setParent(pPane);
    pGrid->setParent(pPane);
    pLayout->addWidget(pTree, 1);
    pLayout->addWidget(pGrid, 1);
    return pPane;
}

// Compares the text alone, without regard to the kind of node. The first match from the top down
// wins, and when nothing matches the current node stays as it was.
void SelectByText(QTreeWidget *pTree, const QString &sText)
{
    for (QTreeWidgetItemIterator It(pTree); *It; ++It)
        if ((*It)->text(0) == sText) {
            pTree->setCurrentItem(*It);
            return;
        }
}

// A column that the result does not have reads as empty text, so callers need no separate test for
// it.
QString FieldText(const TDataSet &DataSet, const QString &sName)
{
    const TField *pField = DataSet.FindField(sName);
    return pField ? pField->AsString() : QString();
}

} // namespace

// Builds the tablespace page and the other files page, then connects their signals once all the
// controls exist. Both sheets must have been created before, and nothing is queried here: the
// trees stay empty until a reload.
void TfrmControlPanel_Oracle::CreateStorageControls()
{
    // Wraps a handler so that it runs inside GuardHandler, since Qt does not support exceptions
    // passing through its signal dispatch. The returned function takes no parameters, so the
    // arguments of clicked and currentItemChanged are dropped.
    const auto Guarded = [](std::function<void()> Work) {
        return [Work = std::move(Work)] {
            GuardHandler(Work);
        };
    };
    {
        QWidget *pBox = PageLayout(sheetTableSpace)->parentWidget();
        treeTableSpace = NewObjectTree(pBox, QStringLiteral("treeTableSpace"));
        vleTableSpaceProperties = NewPropertyGrid(pBox, QStringLiteral("vleTableSpaceProperties"));
        auto *pTableSpaceGroup = new QGroupBox(QStringLiteral("テーブルスペースの操作"), pBox);
        auto *pTableSpaceLayout = new QHBoxLayout(pTableSpaceGroup);
        btTableSpaceAdd = NewButton(pTableSpaceGroup, QStringLiteral("btTableSpaceAdd"), QStringLiteral("作成"));
        btTableSpaceAddDataFile = NewButton(
            pTableSpaceGroup, QStringLiteral("btTableSpaceAddDataFile"), QStringLiteral("データファイルの追加"));
        btTableSpaceDel = NewButton(pTableSpaceGroup, QStringLiteral("btTableSpaceDel"), QStringLiteral("削除"));
        btTableSpaceOnline
            = NewButton(pTableSpaceGroup, QStringLiteral("btTableSpaceOnline"), QStringLiteral("オンライン化"));
        btTableSpaceOnline->setToolTip(QStringLiteral("オフライン化された表領域をオンライン化します。"));
        btTableSpaceOffline
            = NewButton(pTableSpaceGroup, QStringLiteral("btTableSpaceOffline"), QStringLiteral("オフライン化"));
        btTableSpaceOffline->setToolTip(QStringLiteral(
            "オンラインの表領域をオフライン化します。SYSTEMやTEMPなどをオフライン化することは出来ません。"));
        btTableSpaceReadonly
            = NewButton(pTableSpaceGroup, QStringLiteral("btTableSpaceReadonly"), QStringLiteral("読取専用"));
        btTableSpaceReadonly->setToolTip(QStringLiteral(
            "読み書き可能な表領域を読み取り専用にします。SYSTEMやTEMPなどを読み取り専用にすることは出来ません。"));
        btTableSpaceReadWrite
            = NewButton(pTableSpaceGroup, QStringLiteral("btTableSpaceReadWrite"), QStringLiteral("読取専用解除"));
        btTableSpaceReadWrite->setToolTip(QStringLiteral("読み取り専用の表領域を読み書き可能にします。"));
        for (QPushButton *pButton : { btTableSpaceAdd, btTableSpaceAddDataFile, btTableSpaceDel, btTableSpaceOnline,
                 btTableSpaceOffline, btTableSpaceReadonly, btTableSpaceReadWrite })
            pTableSpaceLayout->addWidget(pButton);
        auto *pFileGroup = new QGroupBox(QStringLiteral("データファイルの操作"), pBox);
        auto *pFileLayout = new QHBoxLayout(pFileGroup);
        btDataFileResize = NewButton(pFileGroup, QStringLiteral("btDataFileResize"), QStringLiteral("サイズ変更"));
        pFileLayout->addWidget(btDataFileResize);
        btReloadTableSpace = NewButton(pBox, QStringLiteral("btReloadTableSpace"), QStringLiteral("再読込"));
        QVBoxLayout *pLayout = PageLayout(sheetTableSpace);
        pLayout->addWidget(TreeAndGrid(pBox, treeTableSpace, vleTableSpaceProperties), 1);
        auto *pButtons = new QHBoxLayout;
        pButtons->addWidget(pTableSpaceGroup);
        pButtons->addWidget(pFileGroup);
        pButtons->addStretch();
        pLayout->addLayout(pButtons);
        pLayout->addWidget(btReloadTableSpace, 0, Qt::AlignLeft);
    }
    {
        QWidget *pBox = PageLayout(sheetOtherFiles)->parentWidget();
        treeOtherFiles = NewObjectTree(pBox, QStringLiteral("treeOtherFiles"));
        vleOtherFilesProperties = NewPropertyGrid(pBox, QStringLiteral("vleOtherFilesProperties"));
        btLogSwitch = NewButton(pBox, QStringLiteral("btLogSwitch"), QStringLiteral("ログ切り替え"));
        btLogSwitch->setToolTip(QStringLiteral("カレントロググループを次のロググループへ切り替えます。"));
        chkShowArchiveLog = new QCheckBox(QStringLiteral("アーカイブログファイルを表示する"), pBox);
        chkShowArchiveLog->setObjectName(QStringLiteral("chkShowArchiveLog"));
        btReloadOtherFiles = NewButton(pBox, QStringLiteral("btReloadOtherFiles"), QStringLiteral("再読込"));
        QVBoxLayout *pLayout = PageLayout(sheetOtherFiles);
        pLayout->addWidget(new QLabel(QStringLiteral("制御ファイル・REDOログファイル・SPFILE"), pBox));
        pLayout->addWidget(TreeAndGrid(pBox, treeOtherFiles, vleOtherFilesProperties), 1);
        pLayout->addWidget(Row(pBox, { btLogSwitch, chkShowArchiveLog, btReloadOtherFiles }), 0, Qt::AlignLeft);
    }

    // currentItemChanged also fires when code moves the current node, so a reload that selects a
    // node refreshes the property grid by the same path as a click.
    connect(treeTableSpace, &QTreeWidget::currentItemChanged, this, Guarded([this] { treeTableSpaceChange(); }));
    connect(treeOtherFiles, &QTreeWidget::currentItemChanged, this, Guarded([this] { treeOtherFilesChange(); }));
    connect(btTableSpaceAdd, &QPushButton::clicked, this, Guarded([this] { btTableSpaceAddClick(); }));
    connect(btTableSpaceAddDataFile, &QPushButton::clicked, this, Guarded([this] { btTableSpaceAddDataFileClick(); }));
    // These five buttons differ just in the operation they pass, so one handler serves them all. A
    // further operation of this kind needs a button and an entry here.
    const std::pair<QPushButton *, TOracleTableSpaceOp> Ops[] = { { btTableSpaceOnline, tsoOnline },
        { btTableSpaceOffline, tsoOffline }, { btTableSpaceReadonly, tsoReadOnly },
        { btTableSpaceReadWrite, tsoReadWrite }, { btTableSpaceDel, tsoDrop } };
    // The operation is copied into the closure, which lives as long as the connection and long
    // after this table is gone.
    for (const auto &[pButton, Op] : Ops)
        connect(pButton, &QPushButton::clicked, this, Guarded([this, Op = Op] { TableSpaceOperation(Op); }));
    connect(btDataFileResize, &QPushButton::clicked, this, Guarded([this] { btDataFileResizeClick(); }));
    connect(btReloadTableSpace, &QPushButton::clicked, this, Guarded([this] { ReloadTableSpaces(); }));
    connect(btLogSwitch, &QPushButton::clicked, this, Guarded([this] { btLogSwitchClick(); }));
    // clicked is emitted for the user's own action and not for setChecked, so setting the box from
    // code does not start a reload.
    connect(chkShowArchiveLog, &QCheckBox::clicked, this, Guarded([this] { ReloadOtherFiles(); }));
    connect(btReloadOtherFiles, &QPushButton::clicked, this, Guarded([this] { ReloadOtherFiles(); }));
}

// Reads the button members directly, so it has to run after CreateStorageControls has made them.
void TfrmControlPanel_Oracle::LoadStoragePictures()
{
    IMainWindowService &Main = ShellServices().MainWindow();
    const QString sModule = QStringLiteral("Common");
    for (QPushButton *pButton : { btReloadTableSpace, btReloadOtherFiles })
        Main.LoadPicture(pButton, sModule, QStringLiteral("reload"));
    for (QPushButton *pButton : { btTableSpaceAdd, btTableSpaceAddDataFile })
        Main.LoadPicture(pButton, sModule, QStringLiteral("plus"));
    Main.LoadPicture(btTableSpaceDel, sModule, QStringLiteral("minus"));
    Main.LoadPicture(btLogSwitch, sModule, QStringLiteral("change"));
}

// Gives null both for no item and for a header node added without an object, so one test at the
// caller covers both cases.
TCPObjectProperties *TfrmControlPanel_Oracle::NodeObject(const QTreeWidgetItem *pItem)
{
    return pItem ? reinterpret_cast<TCPObjectProperties *>(pItem->data(0, ObjectRole).value<quintptr>()) : nullptr;
}

TCPObjectProperties *TfrmControlPanel_Oracle::SelectedTableSpaceObject() const
{
    return NodeObject(treeTableSpace->currentItem());
}

// Adds a node at the top level when pParent is null, otherwise under it. The node gets the bare
// address and Owned takes the object. Growing Owned moves the pointers and not the objects, so the
// addresses stored earlier stay valid. A null Object makes a plain header node.
QTreeWidgetItem *TfrmControlPanel_Oracle::AddObjectNode(QTreeWidget *pTree, QTreeWidgetItem *pParent,
    const QString &sText, std::unique_ptr<TCPObjectProperties> Object,
    std::vector<std::unique_ptr<TCPObjectProperties>> &Owned)
{
    auto *pItem = pParent ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(pTree);
    pItem->setText(0, sText);
    if (Object) {
        // The address has to be taken before the move below, which leaves Object null.
        pItem->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(Object.get())));
        Owned.push_back(std::move(Object));
    }
    return pItem;
}

void TfrmControlPanel_Oracle::ClearTableSpaces()
{
    // The tree lets go of its nodes before their objects are freed.
    treeTableSpace->clear();
    m_TableSpaceObjects.clear();
}

void TfrmControlPanel_Oracle::ClearOtherFiles()
{
    // The same order as in ClearTableSpaces: the nodes go first, because they hold bare addresses
    // into the vector emptied next.
    treeOtherFiles->clear();
    m_OtherFileObjects.clear();
}

// Rebuilds the whole tree from the server and tries to return to the node that was selected. The
// loaded flag is set before the queries, so it stays set even when one of them raises.
void TfrmControlPanel_Oracle::ReloadTableSpaces()
{
    m_bLoadedTableSpaces = true;
    // Copied as text before the clearing, which deletes the node itself. The name is what is
    // looked up again in the new tree.
    const QString sSelected = treeTableSpace->currentItem() ? treeTableSpace->currentItem()->text(0) : QString();
    ClearTableSpaces();
    const std::unique_ptr<TDataSet> TableSpaces = OpenDataSet(OracleStorageSql::TableSpaces(m_nRDBMSVersion));
    ApplyDisplayLabels(*TableSpaces, OracleStorageSql::TableSpaceLabels);
    for (TableSpaces->First(); !TableSpaces->Eof(); TableSpaces->Next()) {
        const QString sName = TableSpaces->Fields(0)->AsString();
        auto Object = std::make_unique<TCPObjectProperties>(QStringLiteral("TABLESPACE"), sName);
        Object->SetPropertiesFromDataSetFields(*TableSpaces);
        Object->Comment = OracleTableSpaceComment(
            FieldText(*TableSpaces, QStringLiteral("CONTENTS")), FieldText(*TableSpaces, QStringLiteral("STATUS")));
        QTreeWidgetItem *pNode = AddObjectNode(treeTableSpace, nullptr, sName, std::move(Object), m_TableSpaceObjects);

        // The files are fetched with one query for each tablespace, so a database with 10
        // tablespaces costs 11 queries here. The file nodes go under the tablespace node just
        // added.
        const std::unique_ptr<TDataSet> Files = OpenDataSet(OracleStorageSql::TableSpaceFiles(sName));
        ApplyDisplayLabels(*Files, OracleStorageSql::FileLabels);
        for (Files->First(); !Files->Eof(); Files->Next()) {
            const QString sFile = Files->Fields(0)->AsString();
            auto File = std::make_unique<TCPObjectProperties>(QStringLiteral("DATAFILE"), sFile);
            File->SetPropertiesFromDataSetFields(*Files);
            const QString sMBytes = FieldText(*Files, QStringLiteral("MBYTES"));
            // A size of "512" becomes the note "512MB". Without a value the note is left alone, so
            // no bare "MB" appears.
            if (!sMBytes.isEmpty())
                File->Comment = sMBytes + QLatin1String("MB");
            AddObjectNode(treeTableSpace, pNode, sFile, std::move(File), m_TableSpaceObjects);
        }
    }
    // The first tablespace is the fallback. SelectByText then moves to the earlier selection if it
    // still exists, so after a drop the first one remains selected.
    if (treeTableSpace->topLevelItemCount() > 0)
        treeTableSpace->setCurrentItem(treeTableSpace->topLevelItem(0));
    treeTableSpace->expandAll();
    SelectByText(treeTableSpace, sSelected);
    // Called here as well as from treeTableSpaceChange, so the buttons are brought up to date even
    // when the reload ends without a change of the current node, as with an empty tree.
    EnableSettings();
}

void TfrmControlPanel_Oracle::treeTableSpaceChange()
{
    const TCPObjectProperties *pObject = SelectedTableSpaceObject();
    // No selected object gives an empty list, which clears the values of the node shown before.
    vleTableSpaceProperties->SetStrings(pObject ? pObject->Properties : QStringList());
    EnableSettings();
}

void TfrmControlPanel_Oracle::treeOtherFilesChange()
{
    const TCPObjectProperties *pObject = NodeObject(treeOtherFiles->currentItem());
    vleOtherFilesProperties->SetStrings(pObject ? pObject->Properties : QStringList());
}

void TfrmControlPanel_Oracle::btTableSpaceAddClick()
{
    // Runs before the dialog is made, so if it raises, neither the dialog nor the reload follows.
    BeginChange(false);
    {
        TfrmControlPanel_Oracle_CreateTableSpace Dialog(PopupParent(this));
        Dialog.SetConnection(Connection());
        Dialog.ShowModal();
    }
    // The dialog is already destroyed at this point. The tree is reloaded whatever way the dialog
    // was closed, since its result is not looked at.
    ReloadTableSpaces();
}

void TfrmControlPanel_Oracle::btTableSpaceAddDataFileClick()
{
    // This pointer belongs to m_TableSpaceObjects and holds through the dialog. The reload at the
    // end frees the object, so nothing may read it after that call.
    const TCPObjectProperties *pObject = SelectedTableSpaceObject();
    if (!pObject || pObject->ObjectType != QLatin1String("TABLESPACE"))
        return;
    BeginChange(false);
    {
        TfrmControlPanel_Oracle_AddDataFile Dialog(PopupParent(this));
        Dialog.SetConnection(Connection());
        Dialog.SetTableSpaceName(pObject->Name);
        Dialog.SetTemporary(pObject->Property(OracleStorageKeys::Contents) == QLatin1String("TEMPORARY"));
        Dialog.ShowModal();
    }
    ReloadTableSpaces();
}

// One path for online, offline, read only, read write and drop. It does nothing unless a
// tablespace node is selected, so a selected data file is ignored. The questions show the plain
// name, while the statement gets the one from SafedIdentifier.
void TfrmControlPanel_Oracle::TableSpaceOperation(TOracleTableSpaceOp Op)
{
    const TCPObjectProperties *pObject = SelectedTableSpaceObject();
    if (!pObject || pObject->ObjectType != QLatin1String("TABLESPACE"))
        return;
    const QString sSql = OracleTableSpaceStatement(Op, Connection()->SafedIdentifier(pObject->Name));
    TChange Change;
    Change.ssQuestions = OracleTableSpaceQuestions(Op, pObject->Name);
    Change.nIcon = MB_ICONQUESTION;
    Change.bQuietInfoMessages = true;
    // The statement is captured as finished text, so neither step refers to the node's object,
    // which the reload frees.
    RunChange(
        Change, [this, sSql] { Execute(sSql); }, [this] { ReloadTableSpaces(); });
}

void TfrmControlPanel_Oracle::btDataFileResizeClick()
{
    const TCPObjectProperties *pObject = SelectedTableSpaceObject();
    if (!pObject || pObject->ObjectType != QLatin1String("DATAFILE"))
        return;
    BeginChange(false);
    // Copied out of the node's object, which is freed by the reload in RunChange.
    const QString sFileName = pObject->Name;
    // Oracle keeps temporary files apart from data files, so the contents of the owning tablespace
    // decide how the size is looked up and how the resize statement is written.
    const bool bTemporary
        = Query1(OracleStorageSql::TableSpaceContents(pObject->Property(OracleStorageKeys::TableSpaceName)))
        == QLatin1String("TEMPORARY");
    bool bOk = false;
    const qint64 nBytes = Query1(OracleStorageSql::FileBytes(sFileName, bTemporary)).trimmed().toLongLong(&bOk);
    // An empty or non-numeric answer fails the conversion. It is reported here instead of being
    // offered as a size of 0.
    if (!bOk) {
        AppMessageBox(
            QStringLiteral("データファイルのサイズが取得できません。OFFLINEになっている可能性があります。"), MB_OK);
        return;
    }
    // Whole megabytes, rounded down: 104857600 bytes show as "100M" and 1572864 bytes as "1M". The
    // answer is compared with this text, so accepting "1M" unchanged leaves that file of one and a
    // half megabytes as it is.
    const QString sShown = QString::number(nBytes / 1048576) + u'M';
    QString sAnswer = sShown;
    IMessageBoxService &Boxes = ShellServices().MessageBoxes();
    if (!Boxes.InputBox(
            Boxes.ApplicationTitle(), QStringLiteral("データファイルのサイズを変更します。"), sAnswer, false)
        || sAnswer == sShown)
        return;
    const QString sSql = OracleResizeStatement(sFileName, bTemporary, sAnswer);
    TChange Change;
    Change.bProductionCheck = false;
    Change.bQuietInfoMessages = true;
    RunChange(
        Change, [this, sSql] { Execute(sSql); }, [this] { ReloadTableSpaces(); });
}

// Builds the tree in a fixed order: control files, redo log groups with their members, the server
// parameter file, and archived logs on request. The first two headers appear even without rows,
// the last two just when there is something to list.
void TfrmControlPanel_Oracle::ReloadOtherFiles()
{
    m_bLoadedOtherFiles = true;
    ClearOtherFiles();
    // Serves the two flat lists, where each row becomes one node under the header. The redo log
    // needs its own loop because it has a level of groups in between.
    const auto addRows
        = [this](QTreeWidgetItem *pHeader, TDataSet &Rows, const QString &sKind, const QString &sNameField) {
              for (Rows.First(); !Rows.Eof(); Rows.Next()) {
                  const QString sName = FieldText(Rows, sNameField);
                  auto Object = std::make_unique<TCPObjectProperties>(sKind, sName);
                  Object->SetPropertiesFromDataSetFields(Rows);
                  AddObjectNode(treeOtherFiles, pHeader, sName, std::move(Object), m_OtherFileObjects);
              }
          };

    QTreeWidgetItem *pControl
        = AddObjectNode(treeOtherFiles, nullptr, QStringLiteral("制御ファイル"), nullptr, m_OtherFileObjects);
    // The data set is a temporary that lives until the end of this whole statement, so the
    // reference that addRows gets is valid throughout the call.
    addRows(
        pControl, *OpenDataSet(OracleStorageSql::ControlFiles), QStringLiteral("CONTROLFILE"), QStringLiteral("NAME"));

    QTreeWidgetItem *pRedo
        = AddObjectNode(treeOtherFiles, nullptr, QStringLiteral("REDOログファイル"), nullptr, m_OtherFileObjects);
    const std::unique_ptr<TDataSet> Members = OpenDataSet(OracleStorageSql::LogFiles);
    QTreeWidgetItem *pGroup = nullptr;
    QString sGroup;
    for (Members->First(); !Members->Eof(); Members->Next()) {
        const QString sRowGroup = FieldText(*Members, QStringLiteral("GROUP#"));
        // Starts a new group node when the number differs from the row before, so rows of a group
        // must arrive together: 1, 1, 2, 2 gives two nodes, but 1, 2, 1 would give three. The test
        // on pGroup covers the first row, even if its number is empty.
        if (!pGroup || sRowGroup != sGroup) {
            sGroup = sRowGroup;
            std::unique_ptr<TCPObjectProperties> Group;
            const std::unique_ptr<TDataSet> Log = OpenDataSet(OracleStorageSql::LogGroup(sGroup));
            // A group without a row of its own still gets a node to hang its members on, but with
            // no object, and so without a note or properties.
            if (!Log->IsEmpty()) {
                Group = std::make_unique<TCPObjectProperties>(QStringLiteral("LOGGROUP"), sGroup);
                Group->SetPropertiesFromDataSetFields(*Log);
                Group->Comment = OracleLogGroupComment(
                    FieldText(*Log, QStringLiteral("BYTES")), FieldText(*Log, QStringLiteral("STATUS")));
            }
            pGroup = AddObjectNode(treeOtherFiles, pRedo, QStringLiteral("グループ : %1").arg(sGroup), std::move(Group),
                m_OtherFileObjects);
        }
        const QString sMember = FieldText(*Members, QStringLiteral("MEMBER"));
        auto Member = std::make_unique<TCPObjectProperties>(QStringLiteral("LOGFILE"), sMember);
        Member->SetPropertiesFromDataSetFields(*Members);
        AddObjectNode(treeOtherFiles, pGroup, sMember, std::move(Member), m_OtherFileObjects);
    }

    const std::unique_ptr<TDataSet> Spfile = OpenDataSet(OracleStorageSql::Spfile);
    // The header is added just when the query returns a row. VALUE of that row serves as both the
    // node's text and the object's name, and no fields are copied into its properties.
    if (!Spfile->IsEmpty()) {
        QTreeWidgetItem *pHeader = AddObjectNode(treeOtherFiles, nullptr,
            QStringLiteral("SPFILE (サーバーパラメータファイル)"), nullptr, m_OtherFileObjects);
        const QString sValue = FieldText(*Spfile, QStringLiteral("VALUE"));
        AddObjectNode(treeOtherFiles, pHeader, sValue,
            std::make_unique<TCPObjectProperties>(QStringLiteral("SPFILE"), sValue), m_OtherFileObjects);
    }

    // The archived logs are queried just when the box is ticked, so an unticked box also saves the
    // cost of reading that list.
    if (chkShowArchiveLog->isChecked()) {
        const std::unique_ptr<TDataSet> Archived = OpenDataSet(OracleStorageSql::ArchivedLogs);
        if (!Archived->IsEmpty()) {
            QTreeWidgetItem *pHeader = AddObjectNode(
                treeOtherFiles, nullptr, QStringLiteral("アーカイブログファイル"), nullptr, m_OtherFileObjects);
            addRows(pHeader, *Archived, QStringLiteral("ARCHIVE_LOG"), QStringLiteral("NAME"));
        }
    }
    // The selection goes to the first header; unlike ReloadTableSpaces, the earlier selection is
    // not looked up again. A header has no object, so the property grid is empty after a reload.
    if (treeOtherFiles->topLevelItemCount() > 0)
        treeOtherFiles->setCurrentItem(treeOtherFiles->topLevelItem(0));
    treeOtherFiles->expandAll();
}

// Switching moves the current mark to another group, so the tree is reloaded to show the new
// status in the group notes.
void TfrmControlPanel_Oracle::btLogSwitchClick()
{
    TChange Change;
    Change.bQuietInfoMessages = true;
    RunChange(
        Change, [this] { Execute(OracleStorageSql::LogSwitch); }, [this] { ReloadOtherFiles(); });
}
