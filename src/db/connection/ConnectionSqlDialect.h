#pragma once

#include "sql/SqlDialect.h"

class TKqExConnection;

// What the SQL text library needs to know of a connection: its product
// family and quoting rules, as its vendor object reports them (the generic
// rules before a vendor is chosen).
TSqlDialect ConnectionSqlDialect(TKqExConnection &Connection);
