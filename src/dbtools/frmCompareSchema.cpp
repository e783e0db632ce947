/*
 * Compares two schemas, on one connection or two, and writes the differences as text lines into a
 * read-only editor. The two sides are built alike and told apart by an index, 0 or 1; choosing a
 * database refills that side's schema list. A comparison reserves the connections, runs the walk
 * under a local wait and receives its lines and progress as calls queued to the application
 * object. A shared atomic flag carries cancellation from the Cancel button, the wait or a window
 * close to the walk. While m_bComparing is set the window refuses to close.
 */
#include "dbtools/frmCompareSchema.h"

#include "core/AppMessageBox.h"
#include "core/Colors.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "dbtools/SchemaComparer.h"
#include "shell/CatalogWait.h"
#include "shell/LocalWait.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/ImageControls.h"
#include "ui/components/SmallDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <optional>

namespace {

// ODBC sources are written in this colour unless selected.
const QColor kOdbcColor(0x35, 0xA1, 0x6B);

// A database entry: the definition's colour bar, the connection state and
// the name.
class TDatabaseItemDelegate : public QStyledItemDelegate
{
public:
    TDatabaseItemDelegate(QObject *pParent, TfrmSqlEx &MainWindow)
        : QStyledItemDelegate(pParent)
        , m_MainWindow(MainWindow)
    {
    }

    // Paints from left to right: background, colour bar, state dot, name. The connection is looked
    // up by name at every paint, so a plain repaint is enough to show a changed state.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QString sName = Index.data(Qt::DisplayRole).toString();
        const bool bSelected = Option.state & QStyle::State_Selected;
        const QPalette &palette = Option.palette;
        pPainter->fillRect(Option.rect, bSelected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        if (sName.isEmpty())
            return;
        // Bar and indent are sized for 96 dpi and scaled: at 144 dpi the factor is 1.5, giving a
        // bar of 5 pixels and an indent of 8.
        const double dScale = Option.widget ? Option.widget->logicalDpiX() / 96.0 : 1.0;
        int nLeft = Option.rect.left();
        qint32 nColor = clNone;
        // The prefix test comes first, so no stored definition is read for ODBC entries; nColor
        // then stays clNone and no bar is drawn.
        if (!sName.startsWith(QLatin1String("ODBC/"))
            && ReadDefinitionColor(ReadDataSource(sName, false, false), nColor) && nColor != clNone)
            pPainter->fillRect(
                QRect(nLeft + 2, Option.rect.top(), qRound(3 * dScale), Option.rect.height()), ColorToQColor(nColor));
        nLeft += qRound(5 * dScale);
        // The state: not connected, connected read-only, connected.
        const TKqExConnection *pConnection = m_MainWindow.GetConnection(sName);
        QColor state = Qt::lightGray;
        if (pConnection && pConnection->Connected())
            state = pConnection->IsReadOnly() ? QColor(230, 150, 30) : QColor(40, 170, 60);
        // The dot leaves 2 pixels above and below: a row of 20 gives a dot of 16, and the name
        // starts 22 pixels (1.4 times 16, rounded) from the dot's left edge.
        const int nPicture = Option.rect.height() - 4;
        pPainter->save();
        pPainter->setRenderHint(QPainter::Antialiasing);
        pPainter->setBrush(state);
        pPainter->setPen(Qt::NoPen);
        pPainter->drawEllipse(QRect(nLeft, Option.rect.top() + 2, nPicture, nPicture));
        pPainter->restore();
        pPainter->setPen(sName.startsWith(QLatin1String("ODBC/")) && !bSelected
                ? kOdbcColor
                : palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        pPainter->drawText(
            QRect(nLeft + qRound(1.4 * nPicture), Option.rect.top(), Option.rect.width(), Option.rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter, sName);
    }

private:
    TfrmSqlEx &m_MainWindow;
};

} // namespace

// The cancel flag exists from the start, because the Cancel button and closeEvent dereference it
// without a null check.
TfrmCompareSchema::TfrmCompareSchema(TfrmSqlEx &MainWindow)
    : QWidget(&MainWindow, Qt::Window)
    , m_MainWindow(MainWindow)
    , m_bCancelFlag(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("frmCompareSchema"));
    // Closing destroys the form, which is why closeEvent holds a close back during a comparison
    // and queued calls reach the form through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("スキーマの比較"));
    auto *pLayout = new QVBoxLayout(this);
    auto *pTop = new QGridLayout;
    // Arrays of pointers to the member pointers let one loop create both sides and still fill the
    // named members.
    QComboBox **ppDatabases[] = { &cmbDatabase1, &cmbDatabase2 };
    TBitBtn **ppConnect[] = { &btConnection1, &btConnection2 };
    QComboBox **ppSchemas[] = { &cmbSchemaList1, &cmbSchemaList2 };
    for (int nSide = 0; nSide < 2; ++nSide) {
        QComboBox *&pDatabase = *ppDatabases[nSide];
        pDatabase = new QComboBox(this);
        pDatabase->setObjectName(QStringLiteral("cmbDatabase%1").arg(nSide + 1));
        pDatabase->setItemDelegate(new TDatabaseItemDelegate(pDatabase, MainWindow));
        pDatabase->setMinimumWidth(260);
        TBitBtn *&pConnect = *ppConnect[nSide];
        pConnect = NewBitBtn(this, nSide == 0 ? "btConnection1" : "btConnection2", QStringLiteral("接続"));
        QComboBox *&pSchema = *ppSchemas[nSide];
        pSchema = new QComboBox(this);
        pSchema->setObjectName(QStringLiteral("cmbSchemaList%1").arg(nSide + 1));
        pTop->addWidget(new QLabel(QStringLiteral("スキーマ%1").arg(nSide + 1), this), nSide, 0);
        pTop->addWidget(pDatabase, nSide, 1);
        pTop->addWidget(pConnect, nSide, 2);
        pTop->addWidget(pSchema, nSide, 3);
        connect(pDatabase, &QComboBox::currentIndexChanged, this,
            [this, nSide] { GuardHandler([this, nSide] { cmbDatabaseChange(nSide); }); });
        connect(pConnect, &QPushButton::clicked, this,
            [this, nSide] { GuardHandler([this, nSide] { btConnectionClick(nSide); }); });
    }
    pTop->setColumnStretch(3, 1);
    pLayout->addLayout(pTop);
    memoResult = new TCodeAssistEditor(this);
    memoResult->setObjectName(QStringLiteral("memoResult"));
    memoResult->setReadOnly(true);
    memoResult->setWrapMode(QsciScintilla::WrapWord);
    pLayout->addWidget(memoResult, 1);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    btCompare = NewBitBtn(this, "btCompare", QStringLiteral("比較"));
    btClose = NewBitBtn(this, "btClose", QStringLiteral("閉じる(&C)"));
    btCancel = NewBitBtn(this, "btCancel", QStringLiteral("キャンセル"));
    btCancel->hide();
    auto *pBottom = new QHBoxLayout;
    pBottom->addWidget(ProgressBar, 1);
    pBottom->addWidget(btCompare);
    pBottom->addWidget(btClose);
    pBottom->addWidget(btCancel);
    pLayout->addLayout(pBottom);
    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    main.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btCompare, btClose);
    resize(760, 520);

    connect(btCompare, &QPushButton::clicked, this, [this] { GuardHandler([this] { btCompareClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    // The member is read at the click, not captured here, since btCompareClick puts a new flag in
    // it for every run.
    connect(btCancel, &QPushButton::clicked, this, [this] { m_bCancelFlag->store(true); });
}

TfrmCompareSchema::~TfrmCompareSchema() = default;

// The appearance is applied at showing time, before the base class handles the event, so the form
// takes the settings in force then.
void TfrmCompareSchema::showEvent(QShowEvent *pEvent)
{
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().ApplyEditor(memoResult);
    QWidget::showEvent(pEvent);
}

void TfrmCompareSchema::closeEvent(QCloseEvent *pEvent)
{
    // A close during a comparison cancels it; the window closes once the
    // walk has ended, so nothing it reads is freed under it.
    if (m_bComparing) {
        m_bCancelFlag->store(true);
        // Read by the restore step at the end of btCompareClick, which then closes the window.
        m_bCloseWhenDone = true;
        pEvent->ignore();
        return;
    }
    QWidget::closeEvent(pEvent);
}

// Fills both database lists and shows the window before the catalogs are read, so the waits happen
// with the form already visible.
void TfrmCompareSchema::ShowEx(const QString &sDatabaseName1, const QString &sDatabaseName2)
{
    const QStringList ssNames = m_MainWindow.EnumDatabase(true);
    const QString *psNames[] = { &sDatabaseName1, &sDatabaseName2 };
    QComboBox *pDatabases[] = { cmbDatabase1, cmbDatabase2 };
    for (int nSide = 0; nSide < 2; ++nSide) {
        QComboBox *pDatabase = pDatabases[nSide];
        // Without the blocker, clearing, filling and selecting would each be able to start
        // cmbDatabaseChange; it is called once per side below instead.
        const QSignalBlocker block(pDatabase);
        pDatabase->clear();
        pDatabase->addItems(ssNames);
        // A name that is not listed gives -1, raised to 0, so the first database is chosen.
        pDatabase->setCurrentIndex(std::max(0, int(ssNames.indexOf(*psNames[nSide]))));
    }
    show();
    for (int nSide = 0; nSide < 2; ++nSide)
        GuardHandler([this, nSide] { cmbDatabaseChange(nSide); });
}

// Reloads one side's schema list. Without a connection the list stays empty and the connect button
// is enabled; with one the button is disabled, as there is nothing left to open.
void TfrmCompareSchema::cmbDatabaseChange(int nSide)
{
    QComboBox *pDatabase = nSide == 0 ? cmbDatabase1 : cmbDatabase2;
    QComboBox *pSchema = nSide == 0 ? cmbSchemaList1 : cmbSchemaList2;
    TBitBtn *pConnect = nSide == 0 ? btConnection1 : btConnection2;
    pSchema->clear();
    TKqExConnection *pConnection = m_MainWindow.GetConnection(pDatabase->currentText());
    pConnect->setEnabled(!pConnection);
    if (!pConnection)
        return;
    auto schemas = std::make_shared<QStringList>();
    auto current = std::make_shared<QString>();
    WaitForCatalogWork(*pConnection, [pConnection, schemas, current] {
        *schemas = pConnection->CreateSchemaList();
        *current = pConnection->GetCurrentSchema();
    });
    // Sorting comes before the search for the current schema, as the index must refer to the
    // sorted order. An unlisted current schema falls back to the first entry.
    schemas->sort(Qt::CaseInsensitive);
    pSchema->setEnabled(!schemas->isEmpty());
    pSchema->addItems(*schemas);
    pSchema->setCurrentIndex(std::max(0, int(schemas->indexOf(*current))));
}

// Both sides are reloaded because they may name the same database, which is now connected for
// both. This also puts both schema choices back to the connection's current schema. The updates
// repaint the state dots.
void TfrmCompareSchema::btConnectionClick(int nSide)
{
    QComboBox *pDatabase = nSide == 0 ? cmbDatabase1 : cmbDatabase2;
    m_MainWindow.OpenDatabase(pDatabase->currentText(), true, true);
    cmbDatabaseChange(0);
    cmbDatabaseChange(1);
    cmbDatabase1->update();
    cmbDatabase2->update();
}

// The line break goes before a line, not after it, so the text never gains an empty last line from
// the separator.
void TfrmCompareSchema::AddLine(const QString &sLine)
{
    memoResult->append(memoResult->text().isEmpty() ? sLine : u'\n' + sLine);
}

// Checks the two sides, reserves their connections, runs the walk and reports how it ended. The
// handler stays on the stack during the wait, so the check of m_bComparing keeps a second run from
// starting inside the first.
void TfrmCompareSchema::btCompareClick()
{
    if (m_bComparing)
        return;
    TSchemaSide side1 { m_MainWindow.GetConnection(cmbDatabase1->currentText()), cmbDatabase1->currentText(),
        cmbSchemaList1->currentText() };
    TSchemaSide side2 { m_MainWindow.GetConnection(cmbDatabase2->currentText()), cmbDatabase2->currentText(),
        cmbSchemaList2->currentText() };
    if (!side1.Connection) {
        AppMessageBox(QStringLiteral("スキーマ1のデータベースが接続されていません。"), MB_OK);
        return;
    }
    if (!side2.Connection) {
        AppMessageBox(QStringLiteral("スキーマ2のデータベースが接続されていません。"), MB_OK);
        return;
    }
    memoResult->clear();
    // Two schemas of one connection may be compared; only the same connection with the same schema
    // name is refused.
    if (side1.Connection == side2.Connection && side1.sSchema == side2.sSchema) {
        AppMessageBox(QStringLiteral("スキーマ１とスキーマ２は異なるものを指定してください。"), MB_OK);
        return;
    }

    // Both connections stay reserved for the walk; one reservation when
    // both sides use the same connection.
    const TKqBusyReservation reservation1 = side1.Connection->ReserveBusy();
    std::optional<TKqBusyReservation> reservation2;
    if (side2.Connection != side1.Connection)
        reservation2.emplace(side2.Connection->ReserveBusy());
    const quint64 nToken1 = reservation1.Token();
    // 0 means there is no second reservation, and the work below then opens no second run scope.
    const quint64 nToken2 = reservation2 ? reservation2->Token() : 0;

    // A new flag per run, so a cancel left over from the last run cannot end this one. The local
    // copy keeps it alive for the work and the wait.
    m_bCancelFlag = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = m_bCancelFlag;
    m_bComparing = true;
    btCompare->setEnabled(false);
    btCancel->show();
    ProgressBar->setValue(0);
    // The destructor resets the form on every way out, exceptions included. It runs before the
    // reservations are released, being declared after them. The close is queued so that it happens
    // after this handler has returned, with m_bComparing already false.
    struct TRestore
    {
        TfrmCompareSchema &Form;
        ~TRestore()
        {
            // What the worker queued shows before the window moves on.
            QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
            Form.btCancel->hide();
            Form.btCompare->setEnabled(true);
            Form.m_bComparing = false;
            if (Form.m_bCloseWhenDone)
                QMetaObject::invokeMethod(&Form, &QWidget::close, Qt::QueuedConnection);
        }
    } restore { *this };

    QPointer<TfrmCompareSchema> self(this);
    const TSchemaComparer::TAddLine addLine = [self](const QString &sLine) {
        // The call is addressed to qApp because sendPostedEvents flushes that receiver's queue.
        // The form pointer is tested when the call runs, not when it is queued, since the form may
        // be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, sLine] {
                if (self)
                    self->AddLine(sLine);
            },
            Qt::QueuedConnection);
    };
    const TSchemaComparer::TProgress progress = [self](int nPosition, int nMax) {
        QMetaObject::invokeMethod(
            qApp,
            [self, nPosition, nMax] {
                if (self) {
                    // The maximum is set before the value, which QProgressBar ignores when out of
                    // range. At least 1 is used because a range of 0 to 0 would show a busy
                    // indicator.
                    self->ProgressBar->setMaximum(std::max(1, nMax));
                    self->ProgressBar->setValue(nPosition);
                }
            },
            Qt::QueuedConnection);
    };
    // Stays false unless Compare returns true, so an abort by exception and a walk that stopped
    // early both end in the cancelled message.
    auto finished = std::make_shared<bool>(false);
    try {
        RunWithLocalWait(
            [side1, side2, nToken1, nToken2, addLine, progress, cancel, finished] {
                // The work enters the reservations by their tokens; the scopes last until Compare
                // returns or throws.
                const TKqRunScope scope1(side1.Connection->BusyState(), nToken1);
                std::optional<TKqRunScope> scope2;
                if (nToken2)
                    scope2.emplace(side2.Connection->BusyState(), nToken2);
                *finished = TSchemaComparer::Compare(side1, side2, addLine, progress, cancel.get());
            },
            [cancel] { cancel->store(true); });
    } catch (const EVelqAbort &) {
        // Esc: the walk ended at its next table, as a cancel does.
    }
    if (!*finished) {
        AppMessageBox(QStringLiteral("キャンセルしました。"), MB_OK);
        return;
    }
    // Delivers the lines and progress still queued, so the result is complete on screen when the
    // message appears.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    AppMessageBox(QStringLiteral("比較が完了しました。"), MB_OK);
}
