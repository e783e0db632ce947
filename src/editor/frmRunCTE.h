#pragma once

#include "sql/CodeListupList.h"
#include "sql/RunCteQuery.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCodeAssistEditor;
class TKqExConnection;
class TSqlData;

// Chooses one common table expression of a statement, the kind of result
// and a condition, and builds the query that tests it; conditions are
// remembered per database.
class TfrmRunCTE : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRunCTE(QWidget *pParent = nullptr);

    // Prepares the dialog for the statement and shows it modally; the
    // modal result. The statement must outlive the dialog.
    int ShowModalEx(TKqExConnection *pConnection, const TSqlData &SqlData, const QStringList &ssAliases,
        const QString &sSelectedAlias, TCodeAssistMatchMode MatchMode);
    // ShowModalEx without the modal loop (tests and callers that show it
    // their own way).
    void Prepare(TKqExConnection *pConnection, const TSqlData &SqlData, const QStringList &ssAliases,
        const QString &sSelectedAlias, TCodeAssistMatchMode MatchMode);
    QString GetSelectedCTE() const;
    QString GetSql() const;
    const QString &SqlWithoutStatement() const { return m_sSqlWithoutStatement; }

    void btOkClick();
    void btHistoriesClick();

    // Shows the history dialog modally; tests answer it instead.
    std::function<int(class TfrmHistories &)> OnShowHistories;

    QListWidget *lstAlias = nullptr;
    QRadioButton *rbDataType_ResultSet = nullptr;
    QRadioButton *rbDataType_Count = nullptr;
    TCodeAssistEditor *memoWhere = nullptr;
    QToolButton *btHistories = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;

private:
    // Ctrl+Enter runs, Ctrl+H opens the history, Esc cancels; nothing while
    // Ctrl and Shift are both held. True when the key was the dialog's.
    bool DialogKey(QKeyEvent *pEvent);
    void memoWhereCodeListup(TCodeListupList &CodeList, const QString &Prefix, const QStringList &Prefixes);
    QString DatabaseKey() const;

    TKqExConnection *m_Connection = nullptr;
    const TSqlData *m_SqlData = nullptr;
    TCodeAssistMatchMode m_MatchMode = cammPrefixMatch;
    QString m_sSqlWithoutStatement;
};

// Picks one entry of a list; a double click picks and closes.
class TfrmHistories : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHistories(QWidget *pParent = nullptr);

    // Replaces the list by the entries (without the modal loop).
    void SetEntries(const QStringList &ssEntries);
    int ShowModalEx(const QStringList &ssEntries);
    // The chosen entry, empty when none.
    QString GetSelected() const;

    QListWidget *ltHistories = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
};
