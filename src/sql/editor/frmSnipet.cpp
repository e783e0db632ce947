/*
 * Manages the snippets in a modal dialog that works on its own copy, m_Snipets, and touches the
 * shared list only on OK. Showing the dialog loads the copy, and the add, edit and delete handlers
 * change the copy and the list widget together, because row numbers index both. OkClick writes the
 * copy back, sorts it by identifier and saves it; cancelling drops it. Pasting is an OK that also
 * keeps the chosen snippet's text for the caller.
 */
#include "sql/editor/frmSnipet.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "sql/editor/frmSnipetEntry.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A row: the identifier 3 pixels from the left, then the description in the
// editor's comment colour (the selection's text colour on the selected row).
class TSnipetItemDelegate : public QStyledItemDelegate
{
public:
    TSnipetItemDelegate(const std::vector<TSnipet> &snipets, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_Snipets(snipets)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const size_t nRow = size_t(index.row());
        // DeleteClick erases from the vector before it takes the item out of the widget, so the
        // widget can briefly have a row with no snippet behind it.
        if (nRow >= m_Snipets.size())
            return;
        const TSnipet &snipet = m_Snipets[nRow];
        const bool bSelected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, pal.color(bSelected ? QPalette::Highlight : QPalette::Base));
        painter->setFont(option.font);
        const QColor text = pal.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
        QRect rect = option.rect.adjusted(3, 0, 0, 0);
        painter->setPen(text);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, snipet.Identifier);
        // The description starts after the identifier and two blanks: if these measure 40 pixels,
        // it begins 43 pixels from the row's left edge.
        rect.setLeft(rect.left() + option.fontMetrics.horizontalAdvance(snipet.Identifier + QStringLiteral("  ")));
        if (!bSelected) {
            const TColor comment = ColorToRGB(GlobalOption().SqlEditorCommentColor);
            painter->setPen(QColor(GetRValue(comment), GetGValue(comment), GetBValue(comment)));
        }
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, snipet.Description);
        painter->restore();
    }

private:
    // A reference to the dialog's vector, so edits show at the next paint with nothing to copy
    // over. The vector has to outlive any painting.
    const std::vector<TSnipet> &m_Snipets;
};

QPushButton *Button(const QString &sCaption, const char *pszName, QWidget *pParent)
{
    auto *button = new QPushButton(sCaption, pParent);
    button->setObjectName(QString::fromLatin1(pszName));
    ShellServices().MainWindow().LoadPicture(button, QStringLiteral("Common"));
    return button;
}

} // namespace

TfrmSnipet::TfrmSnipet(QWidget *pParent)
    : QDialog(pParent)
    , m_lstSnipet(new QListWidget(this))
    , m_btAdd(Button(QStringLiteral("追加(&A)"), "btAdd", this))
    , m_btEdit(Button(QStringLiteral("編集(&E)"), "btEdit", this))
    , m_btDelete(Button(QStringLiteral("削除(&D)"), "btDelete", this))
    , m_btPaste(Button(QStringLiteral("貼り付け(&V)"), "btPaste", this))
    , m_btOK(Button(QStringLiteral("OK"), "btOK", this))
    , m_btCancel(Button(QStringLiteral("キャンセル"), "btCancel", this))
{
    setWindowTitle(QStringLiteral("スニペットの管理"));
    m_lstSnipet->setObjectName(QStringLiteral("lstSnipet"));
    m_lstSnipet->setItemDelegate(new TSnipetItemDelegate(m_Snipets, m_lstSnipet));
    m_lstSnipet->setUniformItemSizes(true);

    auto *side = new QVBoxLayout;
    for (QPushButton *button : { m_btAdd, m_btEdit, m_btDelete, m_btPaste })
        side->addWidget(button);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_lstSnipet, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btOK);
    bottom->addWidget(m_btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // Wraps a handler so that each click runs it inside GuardHandler. OK and Cancel connect
    // directly below, since accept and reject have that guard themselves and are also reached from
    // the keyboard.
    const auto guarded = [this](void (TfrmSnipet::*pHandler)()) {
        return [this, pHandler] { GuardHandler([this, pHandler] { (this->*pHandler)(); }); };
    };
    connect(m_btAdd, &QPushButton::clicked, this, guarded(&TfrmSnipet::AddClick));
    connect(m_btEdit, &QPushButton::clicked, this, guarded(&TfrmSnipet::EditClick));
    connect(m_btDelete, &QPushButton::clicked, this, guarded(&TfrmSnipet::DeleteClick));
    connect(m_btPaste, &QPushButton::clicked, this, guarded(&TfrmSnipet::PasteClick));
    connect(m_btOK, &QPushButton::clicked, this, &TfrmSnipet::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &TfrmSnipet::reject);
    m_btOK->setDefault(true);
    resize(560, 400);
}

// Returns true for OK and for paste alike. After a plain OK sPasteText is empty, so a caller that
// wants to insert text has to look at the text and not only at the result.
bool TfrmSnipet::ShowModalEx(QWidget *pParent, const QString &sRegistText, QString &sPasteText)
{
    TfrmSnipet form(pParent);
    form.SetRegistText(sRegistText);
    const bool bOk = form.exec() == QDialog::Accepted;
    sPasteText = bOk ? form.PasteText() : QString();
    return bOk;
}

// Each showing starts afresh: the paste text and the modified mark are reset and the rows are read
// again from the shared list.
void TfrmSnipet::showEvent(QShowEvent *event)
{
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().SwapMacButtonLayout(m_btOK, m_btCancel);
    m_sPasteText.clear();
    m_bModified = false;
    Refill();
    QDialog::showEvent(event);
    // Once the window is up, a text to register opens the entry dialog.
    QTimer::singleShot(0, this, [this] {
        GuardHandler([this] {
            // Clicking the button takes the same path as a user's click. The dialog may have been
            // closed before the timer fires, hence the visibility check.
            if (isVisible() && !m_sRegistText.isEmpty())
                m_btAdd->click();
        });
    });
}

void TfrmSnipet::Refill()
{
    const TSnipetList *pList = ShellServices().MainWindow().SnipetList();
    // Without a shared list the dialog opens empty, and OkClick then has nothing to write to.
    m_Snipets = pList ? pList->Items() : std::vector<TSnipet>();
    m_lstSnipet->clear();
    for (const TSnipet &snipet : m_Snipets)
        m_lstSnipet->addItem(snipet.Identifier);
    UpdateButtons();
}

void TfrmSnipet::UpdateButtons()
{
    const bool bAny = !m_Snipets.empty();
    m_btEdit->setEnabled(bAny);
    m_btDelete->setEnabled(bAny);
    m_btPaste->setEnabled(bAny);
}

// Gives -1 when no row is current or the row has no snippet behind it, and the handlers then do
// nothing.
int TfrmSnipet::SelectedRow() const
{
    const int nRow = m_lstSnipet->currentRow();
    return nRow >= 0 && size_t(nRow) < m_Snipets.size() ? nRow : -1;
}

QStringList TfrmSnipet::Identifiers() const
{
    QStringList ssIdentifiers;
    for (const TSnipet &snipet : m_Snipets)
        ssIdentifiers << snipet.Identifier;
    return ssIdentifiers;
}

void TfrmSnipet::AddClick()
{
    TfrmSnipetEntry entry(this);
    entry.SetIdentifierList(Identifiers());
    if (!m_sRegistText.isEmpty()) {
        entry.SetValues({ QString(), QString(), m_sRegistText });
        // Cleared before the entry dialog runs, so the text is offered once: even if that dialog
        // is cancelled, the next add starts blank.
        m_sRegistText.clear();
    }
    if (entry.exec() != QDialog::Accepted)
        return;
    m_Snipets.push_back(entry.Values());
    m_lstSnipet->addItem(m_Snipets.back().Identifier);
    // The new snippet stays at the end, selected, until the sort in OkClick; sorting only the
    // vector here would break the match between rows and snippets.
    m_lstSnipet->setCurrentRow(m_lstSnipet->count() - 1);
    m_bModified = true;
    UpdateButtons();
}

void TfrmSnipet::EditClick()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    TfrmSnipetEntry entry(this);
    entry.SetValues(m_Snipets[nRow]);
    // This list includes the identifier of the snippet being edited.
    entry.SetIdentifierList(Identifiers());
    if (entry.exec() != QDialog::Accepted)
        return;
    m_Snipets[nRow] = entry.Values();
    m_lstSnipet->item(nRow)->setText(m_Snipets[nRow].Identifier);
    m_bModified = true;
}

void TfrmSnipet::DeleteClick()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    m_Snipets.erase(m_Snipets.begin() + nRow);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete m_lstSnipet->takeItem(nRow);
    // Selects the row that moved up: deleting row 1 of 3 selects the former row 2. Deleting the
    // last row leaves nothing selected.
    m_lstSnipet->setCurrentRow(nRow < m_lstSnipet->count() ? nRow : -1);
    m_bModified = true;
    UpdateButtons();
}

// Stores the text first, then confirms the whole dialog, so pending additions, edits and deletions
// are saved too.
void TfrmSnipet::PasteClick()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    m_sPasteText = m_Snipets[nRow].Snipet;
    OkClick();
}

void TfrmSnipet::OkClick()
{
    if (TSnipetList *pList = ShellServices().MainWindow().SnipetList()) {
        pList->Assign(m_Snipets);
        pList->SortByIdentifier();
        ShellServices().MainWindow().SaveSnipet();
    }
    // Comes last, so an exception while saving skips it and the dialog stays open with its edits.
    // The base class is named because the dialog's own accept calls OkClick and would recurse.
    QDialog::accept();
}

void TfrmSnipet::accept()
{
    GuardHandler([this] { OkClick(); });
}

void TfrmSnipet::reject()
{
    GuardHandler([this] {
        // Asks only when something was added, edited or deleted. Any answer but yes returns before
        // the base reject, which keeps the dialog and its working copy.
        if (m_bModified
            && AppMessageBox(QStringLiteral("編集した内容を反映せずキャンセルしてよろしいですか"),
                   MB_YESNO | MB_ICONQUESTION)
                != IDYES)
            return;
        QDialog::reject();
    });
}
