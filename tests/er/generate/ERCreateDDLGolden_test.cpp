/*
 * Loads one model document, sets it to each of the eight listed database types in turn and checks
 * that the script, encoded as UTF-8, equals a stored file. The parameter carries both the type and
 * the name part that picks the file, so a further type needs an entry in the list and a matching
 * ddl_ file.
 */
#include "ERGenerateTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The fixture holds the naming, quoting, index, view, foreign-key and comment
// cases; each database type's script is compared byte for byte.

namespace {

struct TGoldenCase
{
    TRDBMSType Type;
    const char *pszName;
};

class ERCreateDDLGoldenTest : public ::testing::TestWithParam<TGoldenCase>
{
};

TEST_P(ERCreateDDLGoldenTest, ScriptEqualsGolden)
{
    const TGoldenCase &Case = GetParam();
    auto Doc = ERGenerateTest::LoadDocument(QStringLiteral("ddl.kqer"));
    Doc->SetRDBMSType(Case.Type);
    const QByteArray actual = ERGenerateTest::CreateDDL(*Doc).toUtf8();
    const QString sGolden = QStringLiteral("ddl_%1.sql").arg(QLatin1String(Case.pszName));
    QFile file(ERGenerateTest::DataFile(sGolden));
    // A file that cannot be opened counts as empty, so it fails like any other difference and the
    // new script is still written out.
    const QByteArray expected = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (actual != expected) {
        // Kept beside the build for a look at the difference.
        QFile out(QDir::current().filePath(sGolden + QStringLiteral(".actual")));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
        ADD_FAILURE() << sGolden.toStdString() << " differs; the script is in "
                      << out.fileName().toStdString();
    }
}

// The lambda turns pszName into the case's name, so it must be unique and hold only letters,
// digits and underscores, as googletest demands.
INSTANTIATE_TEST_SUITE_P(Types, ERCreateDDLGoldenTest,
    ::testing::Values(TGoldenCase {rtOracle, "oracle"}, TGoldenCase {rtDB2, "db2"},
        TGoldenCase {rtSQLServer2000, "sqlserver2000"}, TGoldenCase {rtSQLServer2005, "sqlserver2005"},
        TGoldenCase {rtSQLServer2008, "sqlserver2008"}, TGoldenCase {rtSQLServer2016, "sqlserver2016"},
        TGoldenCase {rtMySQL, "mysql"}, TGoldenCase {rtPostgreSQL, "postgresql"}),
    [](const ::testing::TestParamInfo<TGoldenCase> &info) { return std::string(info.param.pszName); });

} // namespace
