#pragma once

#include "sql/KqExParameters.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <vector>

class TKqExConnection;

// One input parameter's value in a row of ExecuteArray: Bytes, when not
// empty, is the value instead of Value, as for a parameter.
struct TKqExParamCell
{
    QVariant Value;
    QByteArray Bytes;
};
using TKqExParamRows = std::vector<std::vector<TKqExParamCell>>;

// One statement run on a connection. Each provider derives its own command;
// tools get one from the connection, which sets itself as Connection.
class TKqExSqlCommand
{
public:
    TKqExSqlCommand() = default;
    TKqExSqlCommand(const TKqExSqlCommand &) = delete;
    TKqExSqlCommand &operator=(const TKqExSqlCommand &) = delete;
    virtual ~TKqExSqlCommand() = default;

    // Runs Sql once on Connection with Parameters, binding each by name, type,
    // size, direction and value (or Bytes); returns the affected row count as
    // the driver reports it. When the statement has output parameters, every
    // parameter receives the value the driver holds for it afterwards (into
    // Bytes when its Bytes are not empty, else into Value). Database errors
    // pass to the caller.
    virtual std::int32_t Execute() = 0;
    // Runs Sql once per row, each row's cells standing for the values of
    // the (input) parameters in order, as one call to the driver where it
    // can send many rows at once; the affected rows in all. On a failure
    // nWritten tells how many leading rows stay written (none where the
    // driver writes a batch whole or not at all). Parameters keep their
    // values. The default runs Execute row by row.
    virtual std::int64_t ExecuteArray(const TKqExParamRows &Rows, std::size_t &nWritten);
    // Starts ExecuteArray and, where the driver can, returns before the
    // server has written the rows, so that the caller collects the next rows
    // meanwhile: true then, and the next SendArray or FinishArray tells
    // their outcome (the connection's next command waits for them first).
    // A normal return means the rows sent before are written. When those
    // failed, Rows are not written either and the failure is raised; on any
    // failure nWritten counts the rows that stay written from the oldest
    // rows on their way before the call on, then into Rows. False when the
    // rows ran at once, as ExecuteArray. The default is ExecuteArray.
    virtual bool SendArray(const TKqExParamRows &Rows, std::size_t &nWritten);
    // Waits for the rows on their way: the affected rows, or raises as
    // SendArray.
    virtual std::int64_t FinishArray(std::size_t &nWritten);
    // Asks the driver to stop the statement this command is running.
    virtual void CancelExecute() = 0;

    // The connection the command runs on; not owned.
    TKqExConnection *Connection() const { return m_Connection; }
    void SetConnection(TKqExConnection *Connection) { m_Connection = Connection; }
    TKqExParameters &Parameters() { return m_Parameters; }
    const TKqExParameters &Parameters() const { return m_Parameters; }
    const QString &Sql() const { return m_sSql; }
    void SetSql(const QString &sSql) { m_sSql = sSql; }

private:
    TKqExConnection *m_Connection = nullptr;
    TKqExParameters m_Parameters;
    QString m_sSql;
};
