#pragma once

#include <QString>

#include <gtest/gtest.h>
#include <ibase.h>

// A new UTF8 database at sPath ("host/port:file" for the server), created
// through the client library itself.
inline void CreateFirebirdDatabase(const QString &sPath, const QString &sUser, const QString &sPassword)
{
    ISC_STATUS_ARRAY status {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray sql = QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' DEFAULT CHARACTER SET UTF8")
                               .arg(sPath, sUser, sPassword)
                               .toUtf8();
    ASSERT_EQ(isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr), 0)
        << "CREATE DATABASE " << sPath.toStdString() << ": SQLCODE " << isc_sqlcode(status);
    isc_detach_database(status, &db);
}
