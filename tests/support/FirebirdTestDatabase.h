#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QUuid>

#include <ibase.h>

#include <stdexcept>
#include <string>

namespace velqtest {

// Raises the client's message when a call of the raw client failed.
inline void CheckFirebird(const ISC_STATUS *Status, const char *sWhat)
{
    if (!(Status[0] == 1 && Status[1] != 0))
        return;
    std::string sMessage = sWhat;
    char buffer[512];
    const ISC_STATUS *p = Status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        sMessage += std::string(" : ") + buffer;
    throw std::runtime_error(sMessage);
}

// A new database file with the given objects, made with the raw client so
// that the set-up does not depend on what is being tested; removed again at
// the end. sAttach is the name the client attaches by (with host and port
// for the server).
class TFirebirdTestDatabase
{
public:
    TFirebirdTestDatabase(const QString &sFolder, const QString &sHostPrefix, const QString &sUser,
        const QString &sPassword, const char *const *pFirst, const char *const *pLast)
        : m_sFile(QDir(sFolder).filePath(QUuid::createUuid().toString(QUuid::Id128) + QLatin1String(".fdb")))
        , m_sAttach(sHostPrefix + m_sFile)
    {
        ISC_STATUS_ARRAY status {};
        isc_db_handle db = 0;
        isc_tr_handle tr = 0;
        QString sCreate
            = QLatin1String("create database '") + m_sAttach + QLatin1String("' user '") + sUser + QLatin1String("'");
        if (!sPassword.isEmpty())
            sCreate += QLatin1String(" password '") + sPassword + QLatin1String("'");
        sCreate += QLatin1String(" default character set UTF8");
        const QByteArray create = sCreate.toUtf8();
        isc_dsql_execute_immediate(status, &db, &tr, 0, create.constData(), 3, nullptr);
        CheckFirebird(status, "create database");
        for (const char *const *pSql = pFirst; pSql != pLast; ++pSql) {
            const char *sSql = *pSql;
            isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
            CheckFirebird(status, "start");
            isc_dsql_execute_immediate(status, &db, &tr, 0, sSql, 3, nullptr);
            CheckFirebird(status, sSql);
            isc_commit_transaction(status, &tr);
            CheckFirebird(status, "commit");
        }
        isc_detach_database(status, &db);
    }
    ~TFirebirdTestDatabase() { QFile::remove(m_sFile); }

    const QString &File() const { return m_sFile; }

private:
    QString m_sFile;
    QString m_sAttach;
};

} // namespace velqtest
