#pragma once

#include <QString>
#include <QStringList>

// What the command-line passes ask of the program: the store of registered
// databases, the database tree, documents and the single-instance hand-over.
// The main window answers; tests give a recording fake.
class ICommandLineHost
{
public:
    virtual ~ICommandLineHost() = default;
    // The stored definition text without passwords, empty when none.
    virtual QString ReadDataSource(const QString &sName) = 0;
    virtual void WriteDataSource(const QString &sName, const QString &sConnectionString) = 0;
    virtual void DeleteDataSource(const QString &sName) = 0;
    virtual void DeleteAllDataSources() = 0;
    // Rebuilds the database tree from the stored definitions.
    virtual void ReloadDB() = 0;
    // Connects a registered database without the login dialog (user and
    // password empty: its own) and selects its node. False when it failed
    // (already reported); a name not registered does nothing and is no
    // failure.
    virtual bool OpenDatabase(const QString &sName, const QString &sUserName, const QString &sPassword) = 0;
    virtual void OpenFile(const QString &sFileName) = 0;
    virtual void NewSqlEditor() = 0;
    // Opens the single-instance hand-over; true when this instance holds it
    // (no other instance of the workspace runs).
    virtual bool OpenMailslot() = 0;
    // Hands a file to the running instance; false when that failed.
    virtual bool SendOpenFile(const QString &sFileName) = 0;
    virtual void ShowMessage(const QString &sText) = 0;
    // Ends the program at once with the exit code.
    virtual void Exit(int nExitCode) = 0;
};

// The switches and file names of the command line (argument 0 the program),
// run in their passes at fixed points of the start-up.
class TCommandLine
{
public:
    explicit TCommandLine(const QStringList &ssArguments) : m_ssArguments(ssArguments) { }

    // Argument 1 is /SaveStyleImageOnly: only the style pass does anything.
    bool SaveStyleImageOnly() const;
    // The style of /SaveStyleImageOnly and the picture file it is saved to
    // (blanks become "_", ".png" added).
    QString StyleName() const { return m_ssArguments.value(2); }
    QString StyleImageFileName() const;

    // The switch pass: definitions added, replaced and deleted, databases
    // connected, the session-restore choice and /EXIT. Raises EVelqError
    // with the message to show at the first bad switch (later switches are
    // not run); a failed connect ends the pass with EVelqAbort.
    void ExecuteParamNoFile(ICommandLineHost &Host, bool &bLoadError, bool &bTempLoad) const;
    // The file pass: files opened here or handed to the running instance,
    // /E and /NEWSQL. When every argument was a file handed on, the program
    // ends with exit code 0. Returns whether a document was opened here.
    bool ExecuteParamOpenFile(ICommandLineHost &Host) const;

    // Splits a /CONNECTAS argument "[user[/password]@]database".
    struct TConnectAs
    {
        QString sUserName;
        QString sPassword;
        QString sDatabase;
    };
    static TConnectAs SplitConnectAs(const QString &sArgument);

    // Overwrites the passwords of /CONNECTAS, /ADDDB and /SETDB arguments in
    // the program's own argument memory, so the process list does not show
    // them. Call once the arguments have been copied.
    static void BlankSecrets(int argc, char **argv);

private:
    QStringList m_ssArguments;
};
