#pragma once

#include <QImage>
#include <QWidget>

class QListWidget;
class QToolButton;
class TKqExConnection;
class TfrmSqlEx;

// The borderless list of the open connections, opened under the toolbar's
// in-transaction mark: a line per connection with the buttons that start,
// commit or roll back its transaction over the line under the mouse. It
// stays on top, closes when it loses the focus (not while a commit or
// rollback asks or runs) and frees itself when closed.
class TfrmTransactionList : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTransactionList(TfrmSqlEx &Main);

    QListWidget *ltConnection = nullptr;
    QToolButton *btTransStart = nullptr;
    QToolButton *btTransCommit = nullptr;
    QToolButton *btTransRollback = nullptr;

    // Refills the list, places the buttons and applies the form options.
    void FormActivate();
    // Each works on the selected line; after it a fresh list replaces this
    // one. Failures reach the caller.
    void TransStart();
    void TransCommit();
    void TransRollback();
    // The line's action: commit while in a transaction, else start.
    void LineDoubleClick();
    // Selects the line under a point of the list and moves the buttons there.
    void HoverLine(int nRow);

    bool Busy() const { return m_bBusy; }
    int LineHeight() const { return m_nLineHeight; }
    // The connection of a line (none when it closed meanwhile).
    TKqExConnection *LineConnection(int nRow) const;
    // The pictures of the button columns, drawn on every line.
    const QImage &StartImage() const { return imgTransStart; }
    const QImage &CommitImage() const { return imgTransCommit; }
    const QImage &RollbackImage() const { return imgTransRollback; }

protected:
    void changeEvent(QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    bool eventFilter(QObject *pObject, QEvent *pEvent) override;

private:
    void RefreshList();
    void UpdateButtonVisibility();
    void PlaceButtons(int nRow);
    // Runs an action with the window kept open, then replaces the window.
    void RunAction(const std::function<void(const QString &sDatabase, TKqExConnection &Connection)> &Action);
    void ReplaceByFreshList();
    void EndTransaction(bool bCommit);

    TfrmSqlEx &m_Main;
    QImage imgTransStart;
    QImage imgTransCommit;
    QImage imgTransRollback;
    int m_nLineHeight = 0;
    bool m_bBusy = false;
};
