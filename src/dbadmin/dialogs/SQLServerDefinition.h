#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

#include <functional>

// The server's databases, fetched on entering the box when a trigger marked
// them: the mark is taken by the fetch whether it works or not, and only a
// good answer that no trigger overtook replaces the items.
class TMarkedServerList : public TListState
{
public:
    // Marks the list for fetching; an answer still on its way is stale.
    void Mark();
    // Takes the mark when bMayFetch: true when a fetch is to start now, with
    // its generation.
    bool TakeMark(bool bMayFetch, quint64 &nGeneration);
    // The answer of a fetch; true when its rows became the items.
    bool EndFetch(quint64 nGeneration, bool bSucceeded, const QStringList &ssRows);
    bool Marked() const { return m_bMarked; }

private:
    bool m_bMarked = true;
    quint64 m_nGeneration = 0;
};

// The SQL Server and SQL Server Compact definition without widgets: server
// mode (server, port, Windows or SQL Server authentication, the database
// from the server's list) and compact mode (a database file), the compact
// sizes, packet size and encryption. Written always in the Internal form,
// also when a legacy definition was read.
class TSQLServerDefinition : public TDefinitionFrame
{
public:
    TSQLServerDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    // Compact: the file name after its last "\" or "/"; server: the server
    // box text.
    QString DatabaseName() const override;

    // The definition the database list connects with: passwords forced, no
    // database, so that the server's default one is used.
    QString MakeDatabaseListConnectionString() const;
    // Entering the database box: true when the list is to be fetched now.
    // It must be marked, a server given, and Windows authentication chosen
    // or a user given; the mark is then taken.
    bool TakeDatabaseListFetch(quint64 &nGeneration);
    // The server's databases through the catalog connection.
    static TProbeWork DatabaseListWork();

    bool IsCompact() const { return cmbProvider.nItemIndex > 0; }

    // What GetSQLServerNativeClientVersion answers; tests put a stand-in
    // here.
    std::function<int()> OnNativeClientVersion;

    TListState cmbProvider;
    TControlState lbServername;
    TEditState txServername;
    TControlState lbServerNameHint;
    TControlState lbPort;
    TEditState txPort;
    TCheckState rbWindowsAuth;
    TCheckState rbSQLServerAuth;
    TControlState lbUserName;
    TEditState txUserName;
    TControlState lbPassword;
    TMarkedServerList cbDatabaseName;
    TEditState txDatabaseName;
    TControlState btSelectDatabaseFile;
    // Empty in compact mode.
    QString m_sConnectMode;
    TSpinState seCompactMaxDatabaseSize;
    TSpinState seCompactMaxBufferSize;
    TSpinState sePacketSize;
    TCheckState ckEncryption;
    TCheckState ckTrustServerCertificate;

    void SetProvider(int nItemIndex);
    void ChooseWindowsAuth();
    void ChooseSQLServerAuth();
    void cmbProviderChange() { SettingEnables(); }
    void rbWindowsAuthClick();
    void rbSQLServerAuthClick();
    // The server box's change and a click into the user or password box ask
    // the server again on the next entry.
    void txServernameChange() { cbDatabaseName.Mark(); }
    void txUserNameClick() { cbDatabaseName.Mark(); }
    void txPasswordClick() { cbDatabaseName.Mark(); }

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;
    void SettingEnables() override;

private:
    void LoadInternal(const QStringList &List);
    void LoadLegacy(const QStringList &List);
    QString MakeConnectionString(bool bForcePassword, bool bWithDatabase) const;
};
