#pragma once

#include "settings/OptionTypes.h"
#include "sql/editor/FunctionHintTarget.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TKqExConnection;

// A window whose function hint lists routines of a connection's catalog (the
// SQL editor, the stored-procedure window).
class TConnectionFunctionHintTarget : public TFunctionHintTarget
{
protected:
    // Shows, refreshes or hides the hint for the call around the caret
    // (nPosition, 0-based) of sText, the statements split by Separator: the
    // columns of an INSERT's values, else the parameters of the routine's
    // overload shown, else those of a routine the text declares. The catalog
    // is read on the connection's worker; the overloads are read again only
    // when the routine changes.
    void ShowConnectionFunctionHint(
        TKqExConnection &Connection, const QString &sText, int nPosition, TMultiSqlSeparator Separator);

private:
    // The connection's schemas and current schema, read when the hint was
    // shown and kept while it stays shown and no other statement reaches the
    // connection, so that a refresh on every key asks the catalog nothing
    // unless the routine changes.
    const TKqExConnection *m_pHintSchemaConnection = nullptr;
    std::int64_t m_nHintSchemaStatementCount = 0;
    QStringList m_ssHintSchemas;
    QString m_sHintCurrentSchema;
};
