#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TKqExConnection;

// What the SQL editor window asks of its AI chat pane. The pane itself is a
// window of a library above the editor: the main window makes one through its
// factory, the editor window owns it as a child widget and reaches it only
// through this interface.
class TAiAssistantPaneApi
{
public:
    virtual ~TAiAssistantPaneApi() = default;

    // The pane's widget, to be placed in the editor's AI panel.
    virtual QWidget *Widget() = 0;
    // After creation and parenting.
    virtual void Initialize() = 0;
    // Detaches a running request (it reports to nobody) and saves the
    // settings; called before the editor window goes.
    virtual void Finalize() = 0;

    virtual QString DatabaseName() const = 0;
    virtual void SetDatabaseName(const QString &sDatabaseName) = 0;
    // Reloads the settings of the database now named. Raises when the stored
    // table list is empty and the database is not connected.
    virtual void LoadSettings() = 0;
    // Opens a registered database by name (connecting it when needed) and
    // answers its connection, none when it cannot be opened.
    using TConnectionLookup = std::function<TKqExConnection *(const QString &sDatabaseName)>;
    virtual void SetConnectionLookup(TConnectionLookup Lookup) = 0;
    // The editor window hosting the pane, or none.
    virtual void SetParentForm(QWidget *pForm) = 0;
    virtual void NewChat() = 0;
    virtual QString UserText() const = 0;
    virtual void SetUserText(const QString &sText) = 0;
    // Gives the prompt box the focus.
    virtual void FocusUserText() = 0;
    // Clicks the ask button in code.
    virtual void Ask() = 0;

    // Table sharing: the dialog, and the shared tables' full names (a set
    // bAbortFlag ends the listing with "質問は取り消されました").
    virtual void SelectTable() = 0;
    virtual QStringList CreateTableList(bool &bAbortFlag) = 0;
    virtual bool SavingTokens() const = 0;
    virtual bool WithIndex() const = 0;
    virtual bool WithFk() const = 0;
};
