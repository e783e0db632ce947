/*
 * Checks the models behind the SQLite and Access definition dialogs, which need no server, only
 * the path of a file. Each test fills a model, from defaults or from a stored string set before
 * Load, and compares the connection string it builds, part by part and in order.
 */
#include "dbadmin/dialogs/FileDefinitions.h"

#include "core/VelqError.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDefinitions, NewDefinitionsWithOnlyAPath)
{
    TSQLiteDefinition sqlite;
    sqlite.Load();
    // Without a path there is nothing to confirm. The same model can be confirmed once the path is
    // filled in.
    EXPECT_THROW(sqlite.Confirm(), EVelqError);
    sqlite.txDatabase.sText = QStringLiteral("D:\\db\\shop.sqlite3");
    sqlite.Confirm();
    EXPECT_EQ(sqlite.ConnectionString(), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=D:\\db\\shop.sqlite3"));
    // The name is the last part of the path, cut at a backslash here and at a slash for Access
    // below.
    EXPECT_EQ(sqlite.DatabaseName(), QStringLiteral("shop.sqlite3"));
    EXPECT_FALSE(sqlite.EncryptionControls.bVisible);

    TAccessDefinition access;
    access.Load();
    access.txDatabase.sText = QStringLiteral("/data/sales.accdb");
    access.Confirm();
    // Access writes SavePassword even when it is False; SQLite leaves it out.
    EXPECT_EQ(access.ConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Access;Database=/data/sales.accdb;SavePassword=False"));
    EXPECT_EQ(access.DatabaseName(), QStringLiteral("sales.accdb"));
}

TEST(FileDefinitions, SQLiteStoredDefinitions)
{
    // An unknown algorithm shows the encryption controls with no encryption
    // and is dropped; the hidden client library survives.
    TSQLiteDefinition d;
    // The flags are stored in mixed case, "true" and "TRUE", and come out as "True". The parts are
    // written in the model's own order, not the stored one.
    d.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/a.db;CreateForce=true;"
                                         "EncryptAlgorithm=Rot13;SavePassword=True;Password=k;ClientLibrary=/lib.so;"
                                         "EnableLoadExtension=TRUE;__DatabaseType=production;__Description=x"));
    d.Load();
    EXPECT_TRUE(d.EncryptionControls.bVisible);
    EXPECT_EQ(d.cmbEncryptAlgorithm.nItemIndex, 0);
    EXPECT_EQ(d.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/a.db;CreateForce=True;"
                       "SavePassword=True;Password=k;__DatabaseType=production;ClientLibrary=/lib.so;"
                       "EnableLoadExtension=True;__Description=x"));

    // Choosing no encryption again drops the algorithm, keeps the saved
    // password; an unsaved one appears only when forced.
    TSQLiteDefinition aes;
    aes.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/b.db;"
                                           "EncryptAlgorithm=AES256;Password=k"));
    aes.Load();
    // The algorithms are chosen by position in the list; 0 is no encryption.
    EXPECT_EQ(aes.cmbEncryptAlgorithm.nItemIndex, 5);
    EXPECT_EQ(aes.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/b.db;EncryptAlgorithm=AES256"));
    EXPECT_EQ(aes.MakeConnectionString(true),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/b.db;EncryptAlgorithm=AES256;Password=k"));
    aes.cmbEncryptAlgorithm.nItemIndex = 0;
    // Now the password is to be saved, so it appears without being forced.
    aes.ckSavePassword.bChecked = true;
    EXPECT_EQ(aes.MakeConnectionString(false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/b.db;SavePassword=True;Password=k"));
}

} // namespace
