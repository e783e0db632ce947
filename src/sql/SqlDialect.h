#pragma once

// What the SQL text library needs to know of a connection, as a value. The
// connection layer fills it from its vendor object; the library itself never
// sees a connection.

// How quoted text is recognised beyond the fixed forms every product shares
// ('...', "...", `...`, [...]).
struct TSqlQuoteRules
{
    // Inside '...' a backslash escapes the next character (MySQL, MariaDB).
    bool bBackSlashEscape = false;
    // $tag$ ... $tag$ is a quoted string (PostgreSQL and its derivatives).
    bool bDollarQuotes = false;

    constexpr TSqlQuoteRules() = default;
    // Implicit from a bool so that a call can pass the backslash flag alone.
    constexpr TSqlQuoteRules(bool backSlashEscape, bool dollarQuotes = false)
        : bBackSlashEscape(backSlashEscape)
        , bDollarQuotes(dollarQuotes)
    {
    }
    // Keeps an int or a pointer from silently turning into the flag.
    template<typename T> TSqlQuoteRules(T) = delete;

    constexpr bool operator==(const TSqlQuoteRules &) const = default;
};

// The product families whose statements the splitter treats specially.
enum TSqlProductFamily
{
    spfOther,
    spfPostgreSQL, // PostgreSQL and the products derived from it (Redshift)
    spfSqlServer,
    spfOracle,
    spfMongoDB,
};

struct TSqlDialect
{
    TSqlProductFamily Family = spfOther;
    TSqlQuoteRules Quoting;

    // The dialect of a product family: dollar quotes on for the PostgreSQL
    // family, the backslash rule as the vendor object reports it.
    static constexpr TSqlDialect ForFamily(TSqlProductFamily family, bool bBackSlashEscape = false)
    {
        TSqlDialect d;
        d.Family = family;
        d.Quoting = TSqlQuoteRules(bBackSlashEscape, family == spfPostgreSQL);
        return d;
    }

    constexpr bool operator==(const TSqlDialect &) const = default;
};
