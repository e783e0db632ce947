#pragma once

#include "db/connection/KqExConnection.h"

#include <QStringList>
#include <QWidget>

#include <functional>

// The receiver of a connection's server messages: each becomes the console
// line "<status>: [<database>]: <text>" (status "OK    " or "Error ", ...),
// written through the main window on the main thread, also when the message
// arrives on a worker, and kept in the console log when the options ask;
// nothing while fnCancelled says so.
TKqInfoMessageEvent ConsoleInfoMessageHandler(std::function<bool()> fnCancelled = {});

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
    // needed, and shows it when automatic showing is on and no hold stands.
    static void Write(const QString &sMessage);
    // While one is held (a script runs), a message leaves the window hidden:
    // shown by itself it would cover the script's own console.
    class TAutoShowHold
    {
    public:
        TAutoShowHold();
        ~TAutoShowHold();
        TAutoShowHold(const TAutoShowHold &) = delete;
        TAutoShowHold &operator=(const TAutoShowHold &) = delete;
    };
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
