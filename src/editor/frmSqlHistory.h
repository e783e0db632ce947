#pragma once

#include "editor/SqlRunHistory.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TCodeAssistEditor;

// The run-history window: the statements of the last days, newest first,
// filtered by search words; a chosen one opens in a new SQL editor. It frees
// itself when closed.
class TfrmSqlHistory : public QWidget
{
    Q_OBJECT
public:
    // sDir none: the program's history folder.
    explicit TfrmSqlHistory(QWidget *pOwner, const QString &sDir = QString());
    ~TfrmSqlHistory() override;

    void LoadHistory(const QString &sSearchWords, const QDate &dtEarliest);
    void btSearchClick();
    void btSqlEditClick();
    // Opens a text in a new SQL editor; the main window's by default.
    std::function<void(const QString &)> OnOpenSql;

    QLineEdit *txSearch = nullptr;
    QSpinBox *seDays = nullptr;
    QPushButton *btSearch = nullptr;
    QListWidget *lstSqlHistory = nullptr;
    TCodeAssistEditor *memoSql = nullptr;
    QPushButton *btSqlEdit = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *btClose = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void SelectionChanged();
    QString SelectedSql() const;

    QString m_sDir;
    QList<TSqlHistoryItem> m_Items;
};
