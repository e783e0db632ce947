#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The modal dialog that shows a database error. Given the failing SQL and the
// SQL editor window it came from, it offers to ask the AI assistant about
// both.
class TfrmSqlError : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlError(QWidget *pParent = nullptr);

    // Shows the dialog modally (title empty: the default heading; SQL and form
    // may be empty) and, when the user chose to ask the AI, hands the question
    // to the form's AI pane.
    static void ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm);

    // Prepares the dialog as ShowSqlError shows it.
    void Prepare(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm);
    // The question for the AI about the SQL and the error text.
    QString AiQuestion() const;
    bool CloseAfterCallAI() const { return m_bCloseAfterCallAI; }
    void btAiAssistantClick();

    QLabel *lbTitle = nullptr;
    QPlainTextEdit *memoError = nullptr;
    QLabel *imgExclamation = nullptr;
    QPushButton *btClose = nullptr;
    QPushButton *btCopy = nullptr;
    QPushButton *btAiAssistant = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    QWidget *m_Form = nullptr;
    QString m_sSql;
    bool m_bCloseAfterCallAI = false;
};
