/*
 * Runs the statements of an administration window on a worker and hands back their results, and
 * builds the plain widgets its pages are made of. The query methods and Execute all pass through
 * RunStatements, which lends the borrowed connection to the work while WaitForPanelWork waits. A
 * result travels in a shared holder that the work captures by value, because a cancelled wait can
 * end before the work does. The connection has to be set before anything is queried, and a derived
 * window calls BeginChange before it runs a changing statement.
 */
#include "dbadmin/panel/frmControlPanel.h"

#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/PanelWait.h"
#include "shell/SqlExConnections.h"
#include "ui/components/GradationBox.h"
#include "ui/components/StringGrid.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

TfrmControlPanel::TfrmControlPanel(IDocumentHost *pHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pHost, pParent)
{
    SetCaption(QStringLiteral("コントロールパネル"));
}

void TfrmControlPanel::SetConnection(TKqExConnection *Value)
{
    m_Connection = Value;
    SetCaption(
        QStringLiteral("%1 : 管理者ツール").arg(Value ? Value->DatabaseName() : QStringLiteral("(Unconnected)")));
}

void TfrmControlPanel::ShowNew(TKqExConnection *pConnection, const QString &)
{
    // Set before Initialize, whose queries would otherwise end in the exception of RunStatements
    // for a missing connection.
    SetConnection(pConnection);
    Initialize();
    show();
}

void TfrmControlPanel::ConnectionClosing(TKqExConnection &Connection)
{
    if (&Connection != m_Connection)
        return;
    // Let go of before the close, so that code running while the window closes finds no connection
    // instead of one that is going away.
    m_Connection = nullptr;
    // Inside an MDI area the parent is the subwindow framing this widget, and that frame is what
    // has to close; a window without one closes itself.
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        pSub->close();
    else
        close();
}

void TfrmControlPanel::RunStatements(const std::function<void(TKqExConnection &)> &Work)
{
    // The work captures this copy of the pointer and not the member, which ConnectionClosing may
    // set to null in the meantime.
    TKqExConnection *pConnection = m_Connection;
    if (!pConnection)
        throw EVelqError(QStringLiteral("The administration window has no connection"));
    WaitForPanelWork(*this, *pConnection, [pConnection, Work] { Work(*pConnection); });
}

TPanelRows TfrmControlPanel::QueryRows(const QString &sSql)
{
    // Shared with the work: after a cancelled wait has left this method, the work may still write
    // its rows, and a local captured by reference would be gone by then.
    auto Result = std::make_shared<TPanelRows>();
    RunStatements([Result, sSql](TKqExConnection &Connection) {
        const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(sSql, nullptr, true);
        *Result = ReadPanelRows(*DataSet);
    });
    return *Result;
}

TPanelRows TfrmControlPanel::QueryRowsMeta(const QString &sSql)
{
    auto Result = std::make_shared<TPanelRows>();
    RunStatements([Result, sSql](TKqExConnection &Connection) {
        const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet_Meta(sSql);
        *Result = ReadPanelRows(*DataSet);
    });
    return *Result;
}

std::unique_ptr<TDataSet> TfrmControlPanel::OpenDataSetMeta(const QString &sSql)
{
    return OpenWholeDataSet(sSql, true);
}

std::unique_ptr<TDataSet> TfrmControlPanel::OpenDataSet(const QString &sSql)
{
    return OpenWholeDataSet(sSql, false);
}

std::unique_ptr<TDataSet> TfrmControlPanel::OpenWholeDataSet(const QString &sSql, bool bMeta)
{
    auto Result = std::make_shared<std::unique_ptr<TDataSet>>();
    RunStatements([Result, sSql, bMeta](TKqExConnection &Connection) {
        std::unique_ptr<TDataSet> DataSet
            = bMeta ? Connection.CreateResultSet_Meta(sSql) : Connection.CreateResultSet(sSql, nullptr, true);
        // Every row now, on the worker: the window never reads the server.
        DataSet->Last();
        // Back to the start, so that the caller reads from the first row. The holder receives the
        // data set only after both moves succeeded.
        DataSet->First();
        *Result = std::move(DataSet);
    });
    // The explicit move is needed because the unique_ptr lives in the shared holder and is not a
    // local that return would move by itself.
    return std::move(*Result);
}

void TfrmControlPanel::Execute(const QString &sSql)
{
    RunStatements([sSql](TKqExConnection &Connection) { Connection.ExecuteSQL(sSql); });
}

QString TfrmControlPanel::Query1(const QString &sSql)
{
    auto Result = std::make_shared<QString>();
    RunStatements([Result, sSql](TKqExConnection &Connection) { *Result = Connection.Query1(sSql); });
    return *Result;
}

void TfrmControlPanel::BeginChange(bool bEndsTransaction)
{
    // A missing connection is refused like a read-only one. Both refusals come before the question
    // about the production database, so nobody confirms a command that is then turned down.
    if (!m_Connection || m_Connection->IsReadOnly())
        throw EVelqAbort();
    if (bEndsTransaction && m_Connection->InTransaction())
        throw EVelqError(QStringLiteral(
            "トランザクション中のため実行できません。コミットまたはロールバックしてから実行してください。"));
    TSqlExConnections::ConfirmProductionDatabase(m_Connection);
}

QWidget *TfrmControlPanel::AddPage(QTabWidget *pPages, const QString &sName, const QString &sCaption)
{
    auto *pPage = new QWidget(pPages);
    pPage->setObjectName(sName);
    auto *pPageLayout = new QVBoxLayout(pPage);
    pPageLayout->setContentsMargins(0, 0, 0, 0);
    auto *pBox = new TGradationBox(pPage);
    pBox->SetColor1(clBtnHighlight);
    pBox->SetHighQualityOnly(true);
    pPageLayout->addWidget(pBox);
    // Constructed with the box as parent, the layout installs itself there; PageLayout fetches it
    // from the box again.
    new QVBoxLayout(pBox);
    pPages->addTab(pPage, sCaption);
    return pPage;
}

QVBoxLayout *TfrmControlPanel::PageLayout(QWidget *pPage)
{
    // Only for pages made by AddPage, which have the box and its layout. findChild prefers the
    // nearest match, so a page that holds nested pages still yields its own box.
    return static_cast<QVBoxLayout *>(pPage->findChild<TGradationBox *>()->layout());
}

QPushButton *TfrmControlPanel::NewButton(QWidget *pParent, const QString &sName, const QString &sCaption)
{
    auto *pButton = new QPushButton(sCaption, pParent);
    pButton->setObjectName(sName);
    return pButton;
}

QLineEdit *TfrmControlPanel::NewReadOnlyEdit(QWidget *pParent, const QString &sName)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(sName);
    pEdit->setReadOnly(true);
    return pEdit;
}

QWidget *TfrmControlPanel::Row(QWidget *pParent, const QList<QWidget *> &Widgets)
{
    auto *pRow = new QWidget(pParent);
    auto *pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *pWidget : Widgets) {
        // The widgets usually arrive with the page's box as parent; from here the row owns them.
        pWidget->setParent(pRow);
        pLayout->addWidget(pWidget);
    }
    return pRow;
}

TStringGrid *TfrmControlPanel::NewGrid(QWidget *pParent, const QString &sName, const QList<int> &Widths)
{
    auto *pGrid = new TStringGrid(pParent);
    pGrid->setObjectName(sName);
    // The widths decide the number of columns, the fixed one included: { 16, 150, 60 } gives a
    // fixed column 0 of 16 and two data columns. The single row is the header, so a new grid holds
    // no data rows.
    pGrid->SetColCount(int(Widths.size()));
    pGrid->SetRowCount(1);
    pGrid->SetFixedCols(1);
    pGrid->SetFixedRows(1);
    pGrid->SetOptions(pGrid->Options() | goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
    for (int i = 0; i < Widths.size(); ++i)
        pGrid->SetColWidths(i, Widths.at(i));
    return pGrid;
}
