/*
 * Two modal dialogs over the columns of a data set: one picks up to five columns whose values
 * colour the rows, the other ticks which columns are visible. The constructors build the controls
 * once, and ShowModalEx refills them from the data set at every call, runs the dialog and writes
 * the choice back only when it was accepted. The colour choice travels as a comma-delimited string
 * in the caller's variable, while visibility is set directly on the fields.
 */
#include "table/ui/frmFieldChoice_Color.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "table/FieldChoiceColor.h"
#include "table/ui/TableDialogs.h"
#include "ui/components/ControlRoutines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Fills the caller's two button pointers by reference; the dialog is the buttons' parent and so
// deletes them. Layout must already belong to the dialog, and the row lands below whatever was
// added before, so this is called last in both constructors.
void AddOkCancel(QDialog &Dialog, QVBoxLayout &Layout, QPushButton *&btOk, QPushButton *&btCancel)
{
    btOk = new QPushButton(QStringLiteral("OK"), &Dialog);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), &Dialog);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    QObject::connect(btOk, &QPushButton::clicked, &Dialog, &QDialog::accept);
    QObject::connect(btCancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    Layout.addLayout(pButtons);
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btCancel);
    ShellServices().MainWindow().LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
}

// Carries the comment from TfrmDataSetFieldVisible::ShowModalEx to the delegate. An item without
// this data yields an empty string and is drawn with its name alone.
constexpr int kCommentRole = Qt::UserRole + 1;

// A column's name, then two character widths further its logical name or
// comment in the SQL editor's comment style.
class TColumnCommentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::paint(pPainter, Option, Index);
        const QString sComment = Index.data(kCommentRole).toString();
        if (sComment.isEmpty())
            return;
        // Option is const and lacks the item's own text and check box, so a copy is completed by
        // initStyleOption. Without that the text rectangle would not leave room for the check box
        // and Item.text would be empty.
        QStyleOptionViewItem Item = Option;
        initStyleOption(&Item, Index);
        const QRect Text = Item.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &Item, Item.widget);
        const QFontMetrics Metrics(Item.font);
        // With the text starting at 20, a name 60 pixels wide and "AA" 16 wide, the comment begins
        // at x = 96.
        const int x = Text.left() + Metrics.horizontalAdvance(Item.text) + Metrics.horizontalAdvance(QStringLiteral("AA"));
        // The view draws its other items with the same painter, so the pen and font changes must
        // be undone afterwards.
        pPainter->save();
        pPainter->setPen(Item.palette.color(QPalette::HighlightedText));
        UseCommentStyle(*pPainter, Item.font, Item.state & QStyle::State_HasFocus);
        pPainter->drawText(QRect(x, Text.top(), Text.right() - x, Text.height()), Qt::AlignVCenter | Qt::AlignLeft, sComment);
        pPainter->restore();
    }
};

// Prefers the main window as parent. The colour dialog therefore keeps its owner in m_pOwner as
// well, since parentWidget() need not be the widget to repaint.
QWidget *DialogParent(QWidget *pOwner)
{
    QWidget *pMain = ShellServices().MainWindow().MainWindow();
    return pMain ? pMain : pOwner;
}

} // namespace

TfrmFieldChoice_Color::TfrmFieldChoice_Color(QWidget *pOwner)
    : QDialog(DialogParent(pOwner))
    , m_pOwner(pOwner)
{
    setObjectName(QStringLiteral("frmFieldChoice_Color"));
    setWindowTitle(QStringLiteral("列の値で行を塗り分け"));
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("色選択に利用する列を選択して下さい。"), this));
    for (int i = 0; i < 5; ++i) {
        cmbColumn[i] = new QComboBox(this);
        cmbColumn[i]->setObjectName(QStringLiteral("cmbColumn%1").arg(i + 1));
        pLayout->addWidget(cmbColumn[i]);
    }
    pLayout->addWidget(new QLabel(QStringLiteral("選択した列の値ごとに行の色が塗り分けられます。"), this));
    btReset = new QPushButton(QStringLiteral("値と色の関連をリセット"), this);
    btReset->setObjectName(QStringLiteral("btReset"));
    // Acts at once, so Cancel does not bring the old value colours back.
    connect(btReset, &QPushButton::clicked, this, [this] {
        ClearFieldChoiceColors();
        if (m_pOwner)
            m_pOwner->update();
    });
    pLayout->addWidget(btReset);
    AddOkCancel(*this, *pLayout, btOk, btCancel);
}

TColor TfrmFieldChoice_Color::NewColor()
{
    return NewFieldChoiceColor();
}

// sFields is both input and output, and keeps its old content unless the dialog is accepted.
int TfrmFieldChoice_Color::ShowModalEx(TDataSet &DataSet, QString &sFields)
{
    ShellServices().FormAppearance().ApplyForm(this);
    // The blank first entry means "no column" and shifts the rest by one: field 0 is at list index
    // 1.
    QStringList ssNames { QString() };
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        ssNames.append(DataSet.Fields(i)->FieldName());
    const QStringList ssChosen = ReadDelimitedText(sFields, u',', false);
    // For fields ID, NAME, AGE and sFields "NAME,ID", the first list gets index 2, the second
    // index 1 and the other three the blank 0.
    for (int i = 0; i < 5; ++i) {
        cmbColumn[i]->clear();
        cmbColumn[i]->addItems(ssNames);
        cmbColumn[i]->setCurrentIndex(0);
        if (i < ssChosen.size()) {
            // A column that no longer exists leaves its list without choice.
            int nIndex = -1;
            // Starts at 1 to pass over the blank entry and stops at the first match, ignoring
            // case.
            for (int j = 1; j < ssNames.size() && nIndex < 0; ++j)
                if (ssNames[j].compare(ssChosen[i], Qt::CaseInsensitive) == 0)
                    nIndex = j;
            cmbColumn[i]->setCurrentIndex(nIndex);
        }
    }
    const int nResult = ShowTableDialog(*this);
    if (nResult != QDialog::Accepted)
        return nResult;
    // Lists on the blank entry or without choice are skipped, so the result closes up: blank,
    // NAME, blank, ID, blank becomes "NAME,ID", and the next opening shows these in the first two
    // lists.
    QStringList ssResult;
    for (QComboBox *pList : cmbColumn)
        if (!pList->currentText().isEmpty())
            ssResult.append(pList->currentText());
    sFields = WriteDelimitedText(ssResult, u',', false);
    // update() only queues the repaint, so the caller can still take over the new sFields before
    // the rows are drawn.
    if (m_pOwner)
        m_pOwner->update();
    return nResult;
}

TfrmDataSetFieldVisible::TfrmDataSetFieldVisible(QWidget *pParent)
    : QDialog(DialogParent(pParent))
{
    setObjectName(QStringLiteral("frmDataSetFieldVisible"));
    setWindowTitle(QStringLiteral("表示列の選択"));
    auto *pLayout = new QVBoxLayout(this);
    lstColumns = new QListWidget(this);
    lstColumns->setObjectName(QStringLiteral("lstColumns"));
    // setItemDelegate does not take ownership; the list as parent is what deletes the delegate.
    lstColumns->setItemDelegate(new TColumnCommentDelegate(lstColumns));
    pLayout->addWidget(lstColumns);
    btCheckAll = new QPushButton(QStringLiteral("全て選択"), this);
    btCheckAll->setObjectName(QStringLiteral("btCheckAll"));
    btUncheckAll = new QPushButton(QStringLiteral("全て解除"), this);
    btUncheckAll->setObjectName(QStringLiteral("btUncheckAll"));
    // Both connections copy this lambda, because the local one is gone when the constructor
    // returns.
    auto checkAll = [this](Qt::CheckState State) {
        for (int i = 0; i < lstColumns->count(); ++i)
            lstColumns->item(i)->setCheckState(State);
    };
    connect(btCheckAll, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(btUncheckAll, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
    auto *pCheckButtons = new QHBoxLayout;
    pCheckButtons->addWidget(btCheckAll);
    pCheckButtons->addWidget(btUncheckAll);
    pCheckButtons->addStretch();
    pLayout->addLayout(pCheckButtons);
    AddOkCancel(*this, *pLayout, btOk, btCancel);
}

int TfrmDataSetFieldVisible::ShowModalEx(TKqExConnection *pConnection, const QString &sFullTableName, TDataSet &DataSet)
{
    ShellServices().FormAppearance().ApplyForm(this);
    lstColumns->clear();
    // Stays null without an open connection or a table name, or when the read fails; the dialog
    // then shows plain column names.
    std::unique_ptr<TCommentDictionary> Names;
    if (pConnection && pConnection->Connected() && !sFullTableName.isEmpty()) {
        try {
            Names = WaitCatalogRead<std::unique_ptr<TCommentDictionary>>(*pConnection,
                [sFullTableName](TKqExConnection &Connection) {
                    return Connection.CreateTableColumnLName(sFullTableName, cmLNameAndComment);
                });
        } catch (const std::exception &e) {
            GlobalLogger().Write(QStringLiteral("Visible columns: no logical names of %1: %2")
                                     .arg(sFullTableName, QString::fromUtf8(e.what())));
        }
    }
    // Row i must stay field i, as the write-back below pairs them by index alone; sorting or
    // filtering the list would break that.
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &Field = *DataSet.Fields(i);
        auto *pItem = new QListWidgetItem(Field.FieldName(), lstColumns);
        pItem->setCheckState(Field.Visible() ? Qt::Checked : Qt::Unchecked);
        if (Names)
            pItem->setData(kCommentRole, Names->Get(Field.FieldName()));
    }
    const int nResult = ShowTableDialog(*this);
    if (nResult != QDialog::Accepted)
        return nResult;
    // Bounded by both counts, so neither index runs past its end if the number of fields differs
    // from the rows listed.
    for (int i = 0; i < DataSet.FieldCount() && i < lstColumns->count(); ++i)
        DataSet.Fields(i)->SetVisible(lstColumns->item(i)->checkState() == Qt::Checked);
    return nResult;
}
