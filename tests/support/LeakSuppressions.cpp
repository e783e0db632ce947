// Under the leak sanitizer, leaks from inside client libraries that are not
// ours are not the tests' failures: the Firebird client keeps its character
// converters, the SQLite ODBC driver its per-environment strings (the test
// set-up keeps that driver loaded so it can be named here).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfbclient.so\n"
           "leak:libsqlite3odbc.so\n";
}

// The SQLite ODBC driver is built without frame pointers: only the slow
// unwinder reaches the frames that name it.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
