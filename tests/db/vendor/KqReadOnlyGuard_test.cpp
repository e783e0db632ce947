/*
 * Scans SQL texts with FindGuardedCall and compares the name and kind of the call it reports, for
 * PostgreSQL, MySQL, Firebird and a product without listed functions. A table pairs each statement
 * with the expected result, and a loop runs through it. The second test checks that a given kind
 * narrows the search and that Refusal builds its message from the kind and name of the call. Only
 * text is examined, so no server is needed.
 */
#include "db/vendor/KqReadOnlyGuard.h"

#include <gtest/gtest.h>

namespace {

TKqReadOnlyDialect Dialect(TKqReadOnlyFamily Family, bool bBrackets = false)
{
    TKqReadOnlyDialect d;
    d.Family = Family;
    d.bBrackets = bBrackets;
    return d;
}

} // namespace

// A call is found however its name is written, and only where the server
// would run it: never inside a literal or a comment, and wherever a literal
// or comment could make a scanner lose its place.
TEST(KqReadOnlyGuard, FindsListedCallsHoweverWrittenAndOnlyWhereTheyRun)
{
    // A call counts when either reading of a backslash would run it. In '\'', pg_advisory_lock(1),
    // '\'' the standard reading takes the doubled quote as part of one long literal that hides the
    // call, while the escaping reading ends the literal before the comma. The call must be
    // reported.
    const TKqReadOnlyDialect pg = Dialect(rofPostgreSQL);
    const TKqReadOnlyDialect my = Dialect(rofMySQL);
    // NEXT VALUE FOR is found without parentheses, whereas GEN_ID needs them: a bare gen_id is
    // just a column name.
    const TKqReadOnlyDialect fb = Dialect(rofFirebird);
    const struct
    {
        // A reference, so the dialects above must outlive the table. The temporary in the last row
        // lives as long as the table, because it is bound in a brace initializer.
        const TKqReadOnlyDialect &Dialect;
        const char *szSql;
        // The name is expected as the statement spells it, without schema and quotes:
        // PG_Cancel_Backend keeps its capitals. INTO DUMPFILE is reported in capitals even when
        // written in lower case with a comment in between. Where several calls are listed, the
        // first one is expected, such as lo_export before lo_unlink.
        const char *szCall; // empty: none
        // Has no effect in rows with an empty name, since the kind is compared only for a call
        // that was found.
        TKqGuardedCallKind Kind;
    } cases[] = {
        { pg, "SELECT pg_terminate_backend(123)", "pg_terminate_backend", gckOutlives },
        { pg, "select PG_Cancel_Backend(1)", "PG_Cancel_Backend", gckOutlives },
        { pg, "SELECT \"pg_reload_conf\"()", "pg_reload_conf", gckOutlives },
        { pg, "SELECT pg_catalog.pg_switch_wal()", "pg_switch_wal", gckOutlives },
        { pg, "SELECT pg_catalog . \"pg_rotate_logfile\" /* c */ ( )", "pg_rotate_logfile", gckOutlives },
        { pg, "SELECT pg_stat_reset_shared('bgwriter')", "pg_stat_reset_shared", gckOutlives },
        { pg, "SELECT * FROM pg_create_logical_replication_slot('s', 'test_decoding')",
            "pg_create_logical_replication_slot", gckOutlives },
        { pg, "SELECT public.dblink_exec('dbname=x', 'DELETE FROM t')", "dblink_exec", gckOutlives },
        { pg, "SELECT * FROM dblink('dbname=x', 'DELETE FROM t RETURNING 1') AS d(n int)", "dblink", gckOutlives },
        { pg, "SELECT pg_file_write('f', 'x', false)", "pg_file_write", gckOutlives },
        { pg, "SELECT lo_export(1, '/tmp/x'), lo_unlink(1)", "lo_export", gckOutlives },
        { pg, "SELECT pg_notify('c', 'x')", "pg_notify", gckOutlives },
        { pg, "SELECT pg_advisory_lock(1)", "pg_advisory_lock", gckAdvisoryLock },
        { pg, "SELECT pg_try_advisory_xact_lock_shared(1)", "pg_try_advisory_xact_lock_shared", gckAdvisoryLock },
        { pg, "SELECT query_to_xml('select pg_terminate_backend(1)', true, true, '')", "query_to_xml", gckRunsText },
        { pg, "SELECT pg_advisory_lock -- to the end of the line\n(1)", "pg_advisory_lock", gckAdvisoryLock },
        // Literals and comments that look like the start of the other.
        { pg, "SELECT '/*', pg_advisory_lock(1), '*/'", "pg_advisory_lock", gckAdvisoryLock },
        { pg, "SELECT 1 /* ' */, pg_advisory_lock(1) /* ' */", "pg_advisory_lock", gckAdvisoryLock },
        { pg, "SELECT '--', pg_advisory_lock(1)", "pg_advisory_lock", gckAdvisoryLock },
        { pg, "SELECT E'\\'', pg_advisory_lock(1), E'\\''", "pg_advisory_lock", gckAdvisoryLock },
        // With standard_conforming_strings off the backslash escapes too.
        { pg, "SELECT '\\'', pg_advisory_lock(1), '\\''", "pg_advisory_lock", gckAdvisoryLock },
        { pg, "SELECT $q$ pg_advisory_lock(1) $q$, pg_notify('c', '')", "pg_notify", gckOutlives },
        // Names that are no calls.
        { pg, "SELECT 'pg_terminate_backend(1)'", "", gckOutlives },
        { pg, "SELECT 1 /* pg_terminate_backend(1) */", "", gckOutlives },
        { pg, "SELECT 1 -- pg_terminate_backend(1)", "", gckOutlives },
        { pg, "SELECT $$pg_terminate_backend(1)$$", "", gckOutlives },
        { pg, "SELECT pg_notify FROM pg_stat_reset_log", "", gckOutlives },
        { pg, "SELECT pg_stat_get_numscans(1), pg_terminate_backend_count(1)", "", gckOutlives },
        { pg, "SELECT get_lock('a', 1)", "", gckOutlives },
        // MySQL and MariaDB.
        { my, "SELECT GET_LOCK('a', 10)", "GET_LOCK", gckOutlives },
        { my, "SELECT `release_all_locks`()", "release_all_locks", gckOutlives },
        { my, "SELECT * FROM t INTO OUTFILE '/tmp/x'", "INTO OUTFILE", gckOutlives },
        { my, "SELECT 1 INTO /* c */ dumpfile '/tmp/x'", "INTO DUMPFILE", gckOutlives },
        { my, "SELECT 1 /*! , release_lock('a') */", "release_lock", gckOutlives },
        { my, "SELECT 1 /*M!100000 , release_lock('a') */", "release_lock", gckOutlives },
        { my, "SELECT 1 --x, get_lock('a', 1)", "get_lock", gckOutlives },
        { my, "SELECT 1 # it's\n, get_lock('a', 1)", "get_lock", gckOutlives },
        { my, "SELECT 'it\\'s', get_lock('a', 1), 'x\\''", "get_lock", gckOutlives },
        { my, "SELECT \"a\\\"b\", get_lock('a', 1), \"c\"", "get_lock", gckOutlives },
        { my, "SELECT 1 -- get_lock('a', 1)", "", gckOutlives },
        { my, "SELECT 1 # get_lock('a', 1)", "", gckOutlives },
        { my, "SELECT 'get_lock(1)' INTO @v", "", gckOutlives },
        // Firebird: sequences move inside read-only transactions.
        { fb, "SELECT GEN_ID(g, 1) FROM rdb$database", "GEN_ID", gckSequence },
        { fb, "SELECT NEXT VALUE FOR g FROM rdb$database", "NEXT VALUE FOR", gckSequence },
        { fb, "SELECT gen_id FROM t", "", gckSequence },
        // Products without listed functions.
        { Dialect(rofOther, true), "SELECT pg_terminate_backend(1), get_lock('a', 1)", "", gckOutlives },
    };
    for (const auto &c : cases) {
        const TKqGuardedCall call = FindGuardedCall(c.Dialect, QString::fromUtf8(c.szSql));
        // Expectations do not end the test, so one wrong row does not hide the others; the
        // statement is printed to tell which row failed.
        EXPECT_EQ(call.sName, QString::fromUtf8(c.szCall)) << c.szSql;
        if (call.IsFound()) {
            EXPECT_EQ(call.Kind, c.Kind) << c.szSql;
        }
    }
}

TEST(KqReadOnlyGuard, KindsNarrowTheSearchAndRefusalsNameTheCall)
{
    const TKqReadOnlyDialect pg = Dialect(rofPostgreSQL);
    // Two calls of different kinds, with pg_notify first, so that a narrowed search has to pass
    // over an earlier call.
    const QString sSql = QStringLiteral("SELECT pg_notify('c', ''), pg_advisory_lock(1)");
    EXPECT_EQ(FindGuardedCall(pg, sSql, gckAdvisoryLock).sName, QStringLiteral("pg_advisory_lock"));
    // Neither call runs SQL given as text, so this kind finds nothing although the statement holds
    // two listed calls.
    EXPECT_FALSE(FindGuardedCall(pg, sSql, gckRunsText).IsFound());
    // Without a kind the first call in the text is the one named, and the wording says that its
    // effect outlasts the transaction.
    EXPECT_EQ(FindGuardedCall(pg, sSql).Refusal(),
        QStringLiteral("読み取り専用のトランザクションを終えても効果が残る \"pg_notify\" が含まれています。"));
    // ts_stat runs the SQL it receives as a string, so the refusal has another reason: reading
    // only cannot be confirmed.
    EXPECT_EQ(FindGuardedCall(pg, QStringLiteral("SELECT ts_stat('select 1')")).Refusal(),
        QStringLiteral("文字列で渡した SQL を実行する関数 \"ts_stat\" "
                       "は、読み取りだけに限ることを確認できないため実行できません。"));
}
