#pragma once

#include "dbadmin/ControlPanelFakeRows.h"
#include "dbadmin/panel/frmControlPanel_Oracle.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/OracleFake.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <memory>

// The Oracle administration window over the fake Oracle server: the
// answers every page needs and the window itself.

// The parameter rows, with that server parameter file.
inline void AnswerParameters(TFakeVendorServer &Server, const QString &sSpfile)
{
    Server.AnswerQuery(OracleAdminSql::Parameters,
        Texts({ "NAME", "TYPE", "VALUE", "DISPLAY_VALUE", "ISSYS_MODIFIABLE" },
            { { "db_name", "2", "orcl", "orcl", "FALSE" }, { "nls_x", "2", "ab", "ab", "IMMEDIATE" },
                { "open_cursors", "3", "300", "300", "IMMEDIATE" }, { "processes", "3", "300", "300", "FALSE" },
                { "spfile", "2", sSpfile, sSpfile, "FALSE" } }));
}

// The administration answers of a server of that version answering the
// multitenant question so, with an instance row without SHUTDOWN_PENDING.
inline void AnswerAdministration(TFakeVendorServer &Server, const char *sVersion, const QString &sPluggable)
{
    Server.AnswerQuery(QStringLiteral("from V$SESSION where SID"), Texts({ "SID", "SERIAL#" }, { { "57", "9" } }));
    Server.AnswerQuery(QStringLiteral("'enable_pluggable_database'"), OneValue(sPluggable));
    Server.AnswerQuery(QStringLiteral("from V$CONTAINERS C"), OneValue(QStringLiteral("ORCLPDB1")));
    Server.AnswerQuery(OracleAdminSql::Instance,
        Texts({ "INSTANCE_NUMBER", "INSTANCE_NAME", "HOST_NAME", "VERSION", "STARTUP_TIME", "STATUS", "PARALLEL",
                  "THREAD#", "LOG_MODE", "LOG_SWITCH_WAIT", "LOGINS", "DATABASE_STATUS" },
            { { "1", "orcl", "dbhost", sVersion, "2026-12-01 09:00:00", "OPEN", "NO", "1", "NOARCHIVELOG", "",
                "ALLOWED", "ACTIVE" } }));
    Server.AnswerQuery(QStringLiteral("PARAMETER = 'NLS_CHARACTERSET'"),
        Texts({ "PARAMETER", "VALUE" }, { { "NLS_CHARACTERSET", "AL32UTF8" } }));
    Server.AnswerQuery(QStringLiteral("PARAMETER = 'NLS_NCHAR_CHARACTERSET'"),
        Texts({ "PARAMETER", "VALUE" }, { { "NLS_NCHAR_CHARACTERSET", "AL16UTF16" } }));
    Server.AnswerQuery(OracleAdminSql::Containers,
        Texts(
            { "NAME", "CON_ID", "DBID", "CON_UID", "OPEN_MODE", "RESTRICTED", "OPEN_TIME", "CREATE_SCN", "TOTAL_SIZE" },
            { { "CDB$ROOT", "1", "100", "1", "READ WRITE", "NO", "", "1", "0" },
                { "ORCLPDB1", "3", "200", "200", "READ WRITE", "NO", "", "2", "1024" } }));
    Server.AnswerQuery(OracleAdminSql::NlsParameters,
        Texts({ "PARAMETER", "VALUE" }, { { "NLS_LANGUAGE", "JAPANESE" }, { "NLS_TERRITORY", "JAPAN" } }));
    AnswerParameters(Server, QStringLiteral("/u01/spfileorcl.ora"));
}

// The window opened on a fake server of a chosen version.
class frmControlPanel_Oracle : public OracleFakeTest
{
protected:
    // A server of that version answering the multitenant question so.
    void Serve(const char *sVersion, const QString &sPluggable)
    {
        Oracle(sVersion);
        Conn().SetDatabaseName(QStringLiteral("orcl"));
        AnswerAdministration(Server(), sVersion, sPluggable);
    }
    TfrmControlPanel_Oracle &Open()
    {
        m_Panel = std::make_unique<TfrmControlPanel_Oracle>();
        m_Panel->resize(1000, 640);
        m_Panel->ShowNew(&Conn(), QString());
        return *m_Panel;
    }
    void ShowPage(QWidget *pPage)
    {
        m_Panel->PageControl->setCurrentWidget(pPage);
        QApplication::processEvents();
    }
    // The statements sent, without the fixture's session questions.
    QStringList Sent() const
    {
        QStringList ss;
        for (const QString &sSql : Server().Sqls())
            if (!sSql.contains(QLatin1String("v$version")) && !sSql.contains(QLatin1String("CURRENT_SCHEMA')"))
                && !sSql.contains(QLatin1String("NLS_LENGTH_SEMANTICS"))
                && !sSql.startsWith(QLatin1String("alter session")))
                ss << sSql;
        return ss;
    }
    // The changing statements sent, without the queries of the reloads.
    QStringList Changes() const
    {
        QStringList ss;
        for (const QString &sSql : Sent())
            if (!sSql.startsWith(QLatin1String("select")))
                ss << sSql;
        return ss;
    }
    // Under VELQ_SCREENSHOT_DIR: the widget saved as "<name>.png".
    static void Shoot(QWidget &Widget, const QString &sName)
    {
        if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty())
            Widget.grab().save(QDir(sDir).filePath(sName + QStringLiteral(".png")));
    }
    TFakeVendorServer &Server() const { return m_Fake->Server(); }

    TOptionRestorer m_Options;
    TFakeShellServices m_Shell;
    std::unique_ptr<TfrmControlPanel_Oracle> m_Panel;
};
