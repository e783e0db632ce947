#pragma once

#include "core/RowWriter.h"

#include <QString>
#include <QStringList>

#include <memory>

class TKqExConnection;
class TOdbcSession;

// Writes the changes of an ODBC result of one table through generated
// statements with bound values, finding each row by the table's primary key
// (every column that is no large object when the table has none). A row that
// another session changed or deleted is not counted as written.
class TOdbcRowWriter : public IRowWriter
{
public:
    // sTableName as the statement named it (schema-qualified or not).
    TOdbcRowWriter(TKqExConnection &Connection, std::weak_ptr<TOdbcSession> Session, const QString &sTableName);

    void WriteRow(TRowChange &Change) override;

private:
    TKqExConnection &m_Connection;
    std::weak_ptr<TOdbcSession> m_Session;
    QString m_sTableName;
    QStringList m_ssKeys;
    bool m_bKeysRead = false;
};
