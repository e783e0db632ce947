#pragma once

#include <QWidget>

class TCodeAssistEditor;

// A small window that shows a statement in a code editor: the SQL of a
// result tab or of a comparison key. Not modal; it frees itself when closed.
class TfrmShowSql : public QWidget
{
    Q_OBJECT
public:
    // pPopupParent: the window it stays above (none: a window of its own).
    explicit TfrmShowSql(QWidget *pPopupParent = nullptr);

    // The editor's text, into which callers put the SQL.
    QString GetSQL() const;
    void AddSql(const QString &sSql);

    TCodeAssistEditor *memoSql = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;
};
