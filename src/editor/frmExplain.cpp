/*
 * Shows the execution plan of one SQL statement in a top-level window, with an optional text panel
 * on table and index use. ShowEx takes the connection and statement, then ConstructExplain fetches
 * the plan on a worker, copies it into tree items and fills the panel; the index checkbox runs
 * that second step again. Painting is pulled, not pushed: the delegate asks the form for colours
 * and marker spans on every paint, so a changed marker needs only a repaint. Copying and the AI
 * question read the text back from the widgets. The form deletes itself on close or failure.
 */
#include "editor/frmExplain.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "editor/AiCheck.h"
#include "editor/ExplainPlan.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/SqlTextQueries.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ResultFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kMarkTokenColor(255, 40, 0);
const QColor kMarkerBack(255, 245, 0);
const QColor kBadMarker(255, 153, 160);

QString SettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Explain");
}

// Draws a plan line over the default painting: mark tokens in red, the
// marker's first match over yellow.
class TExplainItemDelegate : public QStyledItemDelegate
{
public:
    // The form is passed as parent because an item view does not take ownership of its delegate.
    explicit TExplainItemDelegate(TfrmExplain *pForm)
        : QStyledItemDelegate(pForm)
        , m_pForm(pForm)
    {
    }

    // Paints the whole row itself in a fixed order: background, marker patch, text. A later fill
    // would cover what was drawn before it. Selected rows use only the palette's highlight
    // colours, with neither mark colour nor marker patch.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        // Option as passed in lacks the item's data; this call fills in the text and font used
        // below.
        initStyleOption(&option, Index);
        const bool bSelected = option.state & QStyle::State_Selected;
        const QTreeWidgetItem *pItem = m_pForm->treeExplain->itemFromIndex(Index);
        const QPalette &palette = option.palette;
        pPainter->save();
        pPainter->fillRect(option.rect, bSelected ? palette.highlight() : palette.base());
        QColor textColor = bSelected ? palette.highlightedText().color() : palette.text().color();
        if (!bSelected)
            if (const QColor mark = m_pForm->NodeMarkColor(pItem); mark.isValid())
                textColor = mark;
        const QRect textRect = option.rect.adjusted(2, 0, 0, 0);
        const QString sText = option.text;
        if (!bSelected) {
            const auto [nStart, nLength] = m_pForm->NodeMarkerSpan(pItem);
            if (nStart >= 0) {
                const QFontMetrics metrics(option.font);
                // The patch is placed by measuring text in the row's own font. For "Seq Scan on
                // emp" and a span of start 4, length 4, the offset is the width of "Seq " and the
                // patch is as wide as "Scan". Both count from textRect, so the 2 pixel inset
                // applies to patch and text alike.
                const int nLeft = metrics.horizontalAdvance(sText.left(nStart));
                const int nWidth = metrics.horizontalAdvance(sText.mid(nStart, nLength));
                pPainter->fillRect(QRect(textRect.left() + nLeft, textRect.top(), nWidth, textRect.height()), kMarkerBack);
            }
        }
        pPainter->setFont(option.font);
        pPainter->setPen(textColor);
        pPainter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter), sText);
        pPainter->restore();
    }

private:
    TfrmExplain *m_pForm;
};

} // namespace

// Appends the plan to the tree in depth-first order without clearing it first; the caller must do
// that. A null parent makes a top-level item.
void FillExplainTree(QTreeWidget &Tree, const TExplainTree &Plan)
{
    const std::function<void(const TExplainNode &, QTreeWidgetItem *)> add
        = [&](const TExplainNode &Node, QTreeWidgetItem *pParent) {
              QString sText = Node.Text();
              // The item keeps the changed text, so marker search and copying also see spaces
              // where the plan had tabs.
              sText.replace(u'\t', u' ');
              auto *pItem = pParent ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(&Tree);
              pItem->setText(0, sText);
              for (const auto &pChild : Node.Children())
                  add(*pChild, pItem);
          };
    for (const auto &pRoot : Plan.Roots())
        add(*pRoot, nullptr);
}

// Walks the tree in display order, each parent before its children, with roots at level 0. A root
// with children A and C, where A has child B, gives levels 0, 1, 2, 1.
QList<TExplainLine> ExplainTreeLines(const QTreeWidget &Tree)
{
    QList<TExplainLine> lines;
    const std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *pItem, int nLevel) {
        lines << TExplainLine { nLevel, pItem->text(0) };
        for (int i = 0; i < pItem->childCount(); ++i)
            walk(pItem->child(i), nLevel + 1);
    };
    for (int i = 0; i < Tree.topLevelItemCount(); ++i)
        walk(Tree.topLevelItem(i), 0);
    return lines;
}

TfrmExplain::TfrmExplain(QWidget *pParent)
    : QWidget(pParent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_ExplainInfo(std::make_unique<TExplainInfo>())
{
    // Closing the window deletes the form, so no member may be used once a later event has carried
    // out that deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
}

TfrmExplain::~TfrmExplain()
{
    treeExplain->clear();
    // isHidden tells whether the checkbox itself was hidden, not whether the window is still on
    // screen, so the choice is saved after closing too. When ShowEx hid it for a connection
    // without this feature, the stored choice stays as it was.
    if (!ckShowIndexInfo->isHidden()) {
        const std::unique_ptr<TSettings> settings = CreateSettings(SettingsKey(), true);
        settings->WriteBool(QStringLiteral("ShowIndexInfo"), ckShowIndexInfo->isChecked());
    }
}

void TfrmExplain::FormCreate()
{
    setObjectName(QStringLiteral("frmExplain"));
    setWindowTitle(ExplainText::Caption);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(4, 4, 4, 4);
    pageExplain = new QTabWidget(this);
    pageExplain->setObjectName(QStringLiteral("pageExplain"));
    pLayout->addWidget(pageExplain, 1);

    auto *pPlanPage = new QWidget(pageExplain);
    auto *pPlanLayout = new QVBoxLayout(pPlanPage);
    pPlanLayout->setContentsMargins(2, 2, 2, 2);
    txMarker = new QLineEdit(pPlanPage);
    txMarker->setObjectName(QStringLiteral("txMarker"));
    txMarker->setPlaceholderText(QStringLiteral("マーカー"));
    txMarker->setToolTip(
        QStringLiteral("データ中に指定された文字列が含まれていると、強調表示されます。//で括ると正規表現が使用できます。"));
    pPlanLayout->addWidget(txMarker);
    spltLeftBottom = new QSplitter(Qt::Vertical, pPlanPage);
    spltLeftBottom->setObjectName(QStringLiteral("spltLeftBottom"));
    treeExplain = new QTreeWidget(spltLeftBottom);
    treeExplain->setObjectName(QStringLiteral("treeExplain"));
    treeExplain->setHeaderHidden(true);
    treeExplain->setIndentation(20);
    treeExplain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeExplain->setItemDelegate(new TExplainItemDelegate(this));
    memoAdditionalInfo = new QPlainTextEdit(spltLeftBottom);
    memoAdditionalInfo->setObjectName(QStringLiteral("memoAdditionalInfo"));
    memoAdditionalInfo->setReadOnly(true);
    memoAdditionalInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    pPlanLayout->addWidget(spltLeftBottom, 1);
    pageExplain->addTab(pPlanPage, QStringLiteral("実行計画"));

    memoSql = new TCodeAssistEditor(pageExplain);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    memoSql->setReadOnly(true);
    memoSql->setWrapMode(QsciScintilla::WrapWord);
    pageExplain->addTab(memoSql, QStringLiteral("SQL"));
    pageExplain->setCurrentIndex(0);

    auto *pBottom = new QWidget(this);
    pBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *pBottomLayout = new QHBoxLayout(pBottom);
    pBottomLayout->setContentsMargins(0, 0, 0, 0);
    ckShowIndexInfo = new QCheckBox(QStringLiteral("テーブルとインデックスの使用状況を表示"), pBottom);
    ckShowIndexInfo->setObjectName(QStringLiteral("ckShowIndexInfo"));
    btCpoyText = new QPushButton(QStringLiteral("テキストとしてコピー(&C)"), pBottom);
    btCpoyText->setObjectName(QStringLiteral("btCpoyText"));
    btAiAssistant = new QPushButton(QStringLiteral("AIでSQLを改善 (AIペイン)(&I)"), pBottom);
    btAiAssistant->setObjectName(QStringLiteral("btAiAssistant"));
    btClose = new QPushButton(QStringLiteral("閉じる(&C)"), pBottom);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setDefault(true);
    pBottomLayout->addWidget(ckShowIndexInfo);
    pBottomLayout->addStretch(1);
    pBottomLayout->addWidget(btCpoyText);
    pBottomLayout->addWidget(btAiAssistant);
    pBottomLayout->addWidget(btClose);
    pLayout->addWidget(pBottom);

    {
        const std::unique_ptr<TSettings> settings = CreateSettings(SettingsKey(), true);
        // With no stored value the checkbox keeps its initial unchecked state.
        if (settings->ValueExists(QStringLiteral("ShowIndexInfo")))
            ckShowIndexInfo->setChecked(settings->ReadBool(QStringLiteral("ShowIndexInfo")));
    }
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btAiAssistant, QStringLiteral("Common"), QStringLiteral("aiAssistant"));
    mainWindow.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ClearIndexInfo();

    connect(btCpoyText, &QPushButton::clicked, this, [this] { btCopyTextClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { btCloseClick(); });
    connect(btAiAssistant, &QPushButton::clicked, this, [this] { btAiAssistantClick(); });
    // Uses clicked, which setChecked does not emit, so restoring the stored choice above cannot
    // start a plan query before ShowEx has set a connection.
    connect(ckShowIndexInfo, &QCheckBox::clicked, this, [this] { ckShowIndexInfoClick(); });
    connect(txMarker, &QLineEdit::textChanged, this, [this] { txMarkerChange(); });
}

// Deletion waits for the event loop because the callers are still running inside this object.
// Hiding first takes the window off the screen at once.
void TfrmExplain::FreeLater()
{
    hide();
    deleteLater();
}

// Returns true once the window is shown. On false the user has been told and the form is already
// due for deletion, so the caller must drop its pointer. A null connection is reported the same
// way, through the throw below.
bool TfrmExplain::ShowEx(TKqExConnection *pConnection, const QString &sSql, QWidget *pForm)
{
    try {
        if (!pConnection)
            throw EVelqError(QStringLiteral("No connection"));
        m_Connection = pConnection;
        QString sStatement = sSql;
        if (GlobalOption().SqlParameterMode == spmCollonAndAt)
            sStatement = ConvertAtParamToColon(sStatement, ConnectionSqlDialect(*pConnection).Quoting);
        // The converted statement is what gets explained, shown on the SQL tab and quoted in the
        // AI question, also when the plan is fetched again.
        m_sSql = sStatement;
        m_Form = pForm;
        QWidget *pMain = ShellServices().MainWindow().MainWindow();
        QScreen *pScreen = pMain ? pMain->screen() : nullptr;
        if (!pScreen)
            pScreen = QGuiApplication::primaryScreen();
        if (pScreen)
            setGeometry(ExplainWindowPlacement(pScreen->geometry()));
        // Must come before ConstructExplain, which reads the checkbox's hidden state to decide
        // whether to fill the panel.
        if (!pConnection->IsSupport(dbfExplainTableInfo)) {
            ckShowIndexInfo->hide();
            ClearIndexInfo();
        }
        btAiAssistant->setVisible(pForm != nullptr);
        return ConstructExplain();
    } catch (const EVelqAbort &) {
        // An abort frees the form without a message and passes on to the caller. Handlers are
        // tried in order, so this one has to stay ahead of the general one.
        FreeLater();
        throw;
    } catch (const std::exception &e) {
        AppMessageBox(ExceptionMessage(e), MB_OK | MB_ICONWARNING);
        AppMessageBox(ExplainText::FailureAdvice(), MB_OK | MB_ICONWARNING);
        FreeLater();
        return false;
    }
}

// Rebuilds plan, SQL page and index panel from m_Connection and m_sSql, which must be set.
// Exceptions go to the caller: ShowEx then frees the form, while the checkbox handler reports the
// error and leaves it open.
bool TfrmExplain::ConstructExplain()
{
    treeExplain->clear();
    // Starts empty so that mark tokens of the previous plan do not colour the new one. The pointer
    // must stay non-null because painting reads it through NodeMarkColor.
    m_ExplainInfo = std::make_unique<TExplainInfo>();
    m_ExplainInfo->SetUseTableInfo(ckShowIndexInfo->isChecked());
    TExplainTree tree;
    bool bSupported = false;
    TKqExConnection &connection = *m_Connection;
    // The plan comes from the server on a worker while this thread waits.
    const TKqBusyReservation reservation = connection.ReserveBusy();
    // The worker writes to locals and m_ExplainInfo by reference, which holds only because this
    // call waits for it. Widgets are left alone until it is back on this thread. The second
    // function is the way to cancel the running query.
    RunReservedOnWorker(connection, reservation,
        [&] { bSupported = connection.GetExplain(m_sSql, tree, *m_ExplainInfo); },
        [&connection] { connection.CancelAsyncSql(); });
    if (!bSupported) {
        AppMessageBox(ExplainText::NotSupported, MB_OK | MB_ICONWARNING);
        FreeLater();
        return false;
    }
    FillExplainTree(*treeExplain, tree);
    treeExplain->expandAll();
    // A plan without nodes has no top item, and then nothing is selected.
    if (QTreeWidgetItem *pTop = treeExplain->topLevelItem(0)) {
        treeExplain->scrollToItem(pTop, QAbstractItemView::PositionAtTop);
        treeExplain->setCurrentItem(pTop);
    }
    memoSql->setText(m_sSql);
    if (!ckShowIndexInfo->isHidden() && ckShowIndexInfo->isChecked())
        ConstructIndexInfo();
    else
        ClearIndexInfo();
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    appearance.ApplyEditor(memoSql);
    show();
    return true;
}

// Reads what GetExplain stored in m_ExplainInfo, so it has to run after the plan was fetched.
void TfrmExplain::ConstructIndexInfo()
{
    memoAdditionalInfo->setPlainText(ExplainIndexInfoLines(*m_Connection, *m_ExplainInfo).join(u'\n'));
    memoAdditionalInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memoAdditionalInfo->show();
}

// Clearing matters as well as hiding: ToText copies whatever text the panel holds, visible or not.
void TfrmExplain::ClearIndexInfo()
{
    memoAdditionalInfo->clear();
    memoAdditionalInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoAdditionalInfo->hide();
}

QString TfrmExplain::ToText() const
{
    const QString sInfo = memoAdditionalInfo->toPlainText();
    // Splitting an empty string would give a list with one empty line, so an empty panel is passed
    // as an empty list instead.
    return ExplainPlanToText(ExplainTreeLines(*treeExplain), sInfo.isEmpty() ? QStringList() : sInfo.split(u'\n'));
}

void TfrmExplain::btCopyTextClick()
{
    QGuiApplication::clipboard()->setText(ToText());
}

void TfrmExplain::btCloseClick()
{
    close();
}

void TfrmExplain::ckShowIndexInfoClick()
{
    if (!m_Connection)
        return;
    try {
        ConstructExplain();
    } catch (const std::exception &e) {
        AppMessageBox(ExceptionMessage(e), MB_OK | MB_ICONWARNING);
    }
}

// An invalid marker only tints the field and requests no repaint. A valid one takes the normal
// background back from the application palette, then repaints the rows, since the delegate reads
// the marker text while painting.
void TfrmExplain::txMarkerChange()
{
    QPalette palette = txMarker->palette();
    if (IsMarkerValid(txMarker->text())) {
        palette.setColor(QPalette::Base, QApplication::palette(txMarker).color(QPalette::Base));
        txMarker->setPalette(palette);
        treeExplain->viewport()->update();
    } else {
        palette.setColor(QPalette::Base, kBadMarker);
        txMarker->setPalette(palette);
    }
}

void TfrmExplain::btAiAssistantClick()
{
    // Checks the class by name through Qt's meta-object, so derived classes pass too.
    if (!m_Form || !m_Form->inherits("TfrmSqlQuery"))
        return;
    if (!ConfirmAiEnabled())
        return;
    // The question is built from this form's widgets, so it must be sent before close.
    ShellServices().MainWindow().ShowAiAssistant(m_Form, ExplainAiQuestion(m_sSql, ToText()));
    close();
}

QColor TfrmExplain::NodeMarkColor(const QTreeWidgetItem *pItem) const
{
    if (!pItem)
        return QColor();
    const QString sText = pItem->text(0);
    // Matching ignores case. Empty tokens are skipped because every string contains the empty
    // string, which would colour all rows.
    for (const QString &sToken : m_ExplainInfo->MarkTokens())
        if (!sToken.isEmpty() && sText.contains(sToken, Qt::CaseInsensitive))
            return kMarkTokenColor;
    return QColor();
}

// Start and length of the marker's match in the row text; a negative start tells paint to draw no
// patch.
std::pair<qsizetype, qsizetype> TfrmExplain::NodeMarkerSpan(const QTreeWidgetItem *pItem) const
{
    if (!pItem)
        return { -1, 0 };
    return MarkerFind(pItem->text(0), txMarker->text());
}

void TfrmExplain::changeEvent(QEvent *pEvent)
{
    // This event arrives on both gaining and losing activation; the second test keeps only the
    // gain. Appearance settings changed while another window was active are then picked up.
    if (pEvent->type() == QEvent::ActivationChange && isActiveWindow()) {
        IFormAppearanceService &appearance = ShellServices().FormAppearance();
        appearance.ApplyForm(this);
        appearance.ApplyEditor(memoSql);
    }
    QWidget::changeEvent(pEvent);
}
