/*
 * Writes one changed row back to its table. WriteRow reads the primary key on first use, lets
 * RowChangeStatement build the SQL while a callback collects one parameter for each marker, then
 * executes it and checks that a row was hit. The session is held weakly, so the writer does not
 * keep it alive after its owner drops it.
 */
#include "db/connection/odbc/OdbcRowWriter.h"

#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/RowChangeStatement.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "db/connection/odbc/OdbcCursor.h"
#include "db/connection/odbc/OdbcSession.h"
#include "db/connection/odbc/OdbcStatement.h"
#include "sql/KqExParameters.h"

TOdbcRowWriter::TOdbcRowWriter(
    TKqExConnection &Connection, std::weak_ptr<TOdbcSession> Session, const QString &sTableName)
    : m_Connection(Connection)
    , m_Session(std::move(Session))
    , m_sTableName(sTableName)
{
}

void TOdbcRowWriter::WriteRow(TRowChange &Change)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    const std::shared_ptr<TOdbcSession> session = m_Session.lock();
    if (!session || !session->IsConnected())
        throw EVelqError(QStringLiteral("Not connected"));
    if (!m_bKeysRead) {
        auto *provider = dynamic_cast<TKqOdbcConnectionProvider *>(m_Connection.ConnectionProvider());
        if (provider) {
            QString sSchema;
            QString sTable;
            QString sKeyName;
            m_Connection.SepalateFullObjectName(m_sTableName, sSchema, sTable);
            provider->ReadPrimaryKey(sSchema, sTable, m_ssKeys, sKeyName);
        }
        // Set even when no key was found, so the lookup is not repeated for each row; if the
        // lookup throws, the next row tries again.
        m_bKeysRead = true;
    }

    TKqExParameters values;
    std::vector<TKqExParameter *> bound;
    const QString sSql = RowChangeStatement(
        Change, m_sTableName, m_ssKeys, [&session](const QString &sName) { return session->QuoteIdentifier(sName); },
        [&](const QVariant &Value, TFieldType nType) {
            TKqExParameter &parameter = values.AddParam(QString(), nType, 0, Value, pdInput);
            if (Value.typeId() == QMetaType::QByteArray)
                parameter.Bytes = Value.toByteArray();
            // Binding goes by position, so the callback must be called in the order in which the
            // markers stand in the text.
            bound.push_back(&parameter);
            return QStringLiteral("?");
        });
    if (sSql.isEmpty())
        return;
    m_Connection.AddGeneratedStatement(sSql);
    TOdbcStatement statement(*session);
    statement.BindParameters(bound);
    {
        const TCancelRegistration registration(m_Connection, statement);
        statement.ExecDirect(sSql);
    }
    // Only an exact 0 is an error; a driver that cannot count reports -1, which passes.
    if (statement.RowCount() == 0)
        throw EVelqError(
            QStringLiteral("the row to write was not found in %1; it was changed or deleted").arg(m_sTableName));
}
