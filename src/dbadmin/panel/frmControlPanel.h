#pragma once

#include "dbadmin/panel/ControlPanelRows.h"
#include "shell/KqMdiClientBase.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class TDataSet;
class TStringGrid;
class TKqExConnection;

// The base of the administration windows ("管理者ツール"): a document window
// that shows the state of one connected server and offers the product's
// administration commands. It borrows the connection of a registered
// database: it never connects, disconnects or frees it, and closes when that
// connection closes.
class TfrmControlPanel : public TfrmKqMdiClientBase
{
    Q_OBJECT
public:
    explicit TfrmControlPanel(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);

    TKqExConnection *Connection() const { return m_Connection; }
    // Keeps the connection (none allowed) and captions the window, and so its
    // tab, "<database> : 管理者ツール" ("(Unconnected)" without one).
    void SetConnection(TKqExConnection *Value);
    // Reads the server once, right after the connection is set. Base: nothing.
    virtual void Initialize() { }

    QString GetWindowType() const override { return QStringLiteral("control panel"); }
    TKqExConnection *TabConnection() const override { return m_Connection; }
    // How a panel opens: the connection, Initialize, then shown; what
    // Initialize raises passes on before anything is shown.
    void ShowNew(TKqExConnection *pConnection, const QString &sText) override;
    // The window closes with its own connection and lets go of it.
    void ConnectionClosing(TKqExConnection &Connection) override;

protected:
    // Runs statements of the connection on a worker while the window waits
    // and shows that it does (WaitForPanelWork; Esc cancels with the silent
    // abort); raises what the work raised. The
    // work must own what it writes, since a cancelled wait leaves it running.
    void RunStatements(const std::function<void(TKqExConnection &)> &Work);
    // A whole result (bidirectional), one statement without rows, and the
    // first value of a result, each through RunStatements.
    TPanelRows QueryRows(const QString &sSql);
    // A whole result through the connection's catalog path, as texts, and
    // as a data set with every row read.
    TPanelRows QueryRowsMeta(const QString &sSql);
    std::unique_ptr<TDataSet> OpenDataSetMeta(const QString &sSql);
    // A data set of the connection's own session with every row read.
    std::unique_ptr<TDataSet> OpenDataSet(const QString &sSql);
    void Execute(const QString &sSql);
    QString Query1(const QString &sSql);
    // Before a changing command: refuses on a read-only connection (the
    // silent abort), refuses while the connection holds a transaction that
    // the command would end (bEndsTransaction), then asks on a production
    // database (the silent abort unless confirmed).
    void BeginChange(bool bEndsTransaction);

    // Building the pages: a page of the page control over a gradient
    // background, and the vertical layout of that background.
    static QWidget *AddPage(QTabWidget *pPages, const QString &sName, const QString &sCaption);
    static QVBoxLayout *PageLayout(QWidget *pPage);
    static QPushButton *NewButton(QWidget *pParent, const QString &sName, const QString &sCaption);
    static QLineEdit *NewReadOnlyEdit(QWidget *pParent, const QString &sName);
    // A string grid of fixed header row and column with these column widths.
    static TStringGrid *NewGrid(QWidget *pParent, const QString &sName, const QList<int> &Widths);
    // The widgets side by side in a row of their own.
    static QWidget *Row(QWidget *pParent, const QList<QWidget *> &Widgets);

private:
    std::unique_ptr<TDataSet> OpenWholeDataSet(const QString &sSql, bool bMeta);

    TKqExConnection *m_Connection = nullptr;
};
