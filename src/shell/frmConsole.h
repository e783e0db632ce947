#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The one console window of the program: information messages of database
// servers and the lines the SQL editor writes on request. A tool window that
// stays on top and is shown without taking the focus; closing only hides it.
class TfrmConsole : public QWidget
{
    Q_OBJECT
public:
    // Appends a message (one line per line of it), creating the window when
    // needed, and shows it when automatic showing is on.
    static void Write(const QString &sMessage);
    static void ShowForm(bool bVisible);
    // The window, or none before its first use.
    static TfrmConsole *Instance();
    // Frees the window (at program end).
    static void Destroy();

    QStringList InfoMessages() const;

    QPlainTextEdit *memoConsole = nullptr;
    QCheckBox *ckAutoShow = nullptr;
    QPushButton *btClear = nullptr;

    ~TfrmConsole() override;

protected:
    void keyPressEvent(QKeyEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    TfrmConsole();
    static TfrmConsole *Create();
};
