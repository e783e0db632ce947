#pragma once

#include "core/DateTimeUtils.h"

// Program-wide switches of how the providers type fetched values. The main
// window copies them from the options at start-up and after the options
// dialog; the providers read them when they build a result set's fields.
struct TDataTypeSwitches
{
    bool PgSQLTextToString = false;
    bool MySQLTextToString = false;
    bool MySQLDateToString = false;
    bool MySQLTimeToString = false;
    bool MySQLDateTimeToString = false;
    bool MySQLUsingZeroDate = false;
    bool SQLServerDateTimeOffsetToString = false;
    bool OracleTimestampWithTimeZoneToString = false;
    // The value a MySQL zero date is read as.
    TDateTime MySQLZeroDateSubstitute = kMinDateTime;
};

// Written on the main thread only while no statement runs.
TDataTypeSwitches &DataTypeSwitches();
