/*
 * Builds two schemas, databases or files on a live server that differ in chosen ways, runs
 * TSchemaComparer::Compare over them and checks the text and order of the whole report. Each side
 * is a TSchemaSide made of a connection, a display name and a schema name. The PostgreSQL test
 * goes on to cancel a run and to compare a schema with itself.
 */
#include "dbtools/SchemaComparer.h"
#include "support/FirebirdTestDatabase.h"
#include "support/LiveConnectionFixture.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QRandomGenerator>

// Schema comparison over live databases: exactly the lines of each kind of
// difference, in walk order.

namespace {

class SchemaComparerLive : public velqtest::LiveConnectionTest
{
protected:
    // Gathers the lines in the order the callback receives them. The comparer's own result, true
    // for a run to the end and false for a cancelled one, goes to pFinished when the caller gives
    // it.
    QStringList Compare(const TSchemaSide &Side1, const TSchemaSide &Side2, bool *pFinished = nullptr)
    {
        QStringList ssLines;
        const bool bFinished
            = TSchemaComparer::Compare(Side1, Side2, [&ssLines](const QString &sLine) { ssLines << sLine; });
        if (pFinished)
            *pFinished = bFinished;
        return ssLines;
    }
    // bounded() leaves out its upper limit, so the suffix has seven digits, from 1000000 to
    // 9999998, which makes a name clash on a shared server unlikely.
    static QString Suffix() { return QString::number(QRandomGenerator::global()->bounded(1000000, 9999999)); }
};

} // namespace

TEST_F(SchemaComparerLive, PostgreSQLDifferencesInWalkOrder)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    // PostgreSQL folds unquoted names to lower case, so names written in lower case here are also
    // the ones the catalog returns.
    const QString a = QStringLiteral("cmp_a_") + Suffix();
    const QString b = QStringLiteral("cmp_b_") + Suffix();
    for (const QString &s : { a, b }) {
        CleanUp(QStringLiteral("drop schema if exists %1 cascade").arg(s));
        m_Connection->ExecuteSQL(QStringLiteral("create schema ") + s);
    }
    // %1 stands for side A and %2 for side B. The extra column of t_last is at the end, so only
    // the count differs, while in t_mid it also moves z from third place to second, which adds a
    // line on column 2. The keys of t_key differ a second time as the index t_key_pkey that
    // PostgreSQL makes for them; k is not null on both sides, so no column difference joins in.
    for (const QString &sSql : {
             QStringLiteral("create table %1.only_a (id int)"),
             QStringLiteral("create table %2.only_b (id int)"),
             QStringLiteral("create table %1.\"Emp\" (id int primary key)"),
             QStringLiteral("create table %2.\"EMP\" (id int primary key)"),
             QStringLiteral("create table %1.t_last (id int, x int)"),
             QStringLiteral("create table %2.t_last (id int)"),
             QStringLiteral("create table %1.t_mid (id int, m int, z int)"),
             QStringLiteral("create table %2.t_mid (id int, z int)"),
             QStringLiteral("create table %1.t_type (v int)"),
             QStringLiteral("create table %2.t_type (v bigint)"),
             QStringLiteral("create table %1.t_null (v int not null)"),
             QStringLiteral("create table %2.t_null (v int)"),
             QStringLiteral("create table %1.t_key (id int primary key, k int not null)"),
             QStringLiteral("create table %2.t_key (id int not null, k int not null, primary key (id, k))"),
             QStringLiteral("create table %1.t_idx (p int, q int)"),
             QStringLiteral("create table %2.t_idx (p int, q int)"),
             QStringLiteral("create index ix_cols on %1.t_idx (p)"),
             QStringLiteral("create index ix_cols on %2.t_idx (q)"),
             QStringLiteral("create unique index ix_uni on %1.t_idx (p, q)"),
             QStringLiteral("create index ix_uni on %2.t_idx (p, q)"),
             QStringLiteral("create index ix_only_a on %1.t_idx (q)"),
             QStringLiteral("create index ix_only_b on %2.t_idx (p)"),
             QStringLiteral("create view %1.v_only as select 1 as one"),
         })
        m_Connection->ExecuteSQL(QString(sSql).replace(QStringLiteral("%1"), a).replace(QStringLiteral("%2"), b));

    const TSchemaSide side1 { m_Connection.get(), QStringLiteral("live"), a };
    const TSchemaSide side2 { m_Connection.get(), QStringLiteral("live"), b };
    // (A, B, qualified A and B, bare A and B.)
    const auto lines = [&](const QStringList &ssLines) {
        // Replaces each capital A, then each capital B, so an expected line may hold neither
        // letter for another purpose: VARCHAR would be spoilt. The first pass adds no capital B,
        // as both names are lower case.
        QStringList ssFilled;
        for (const QString &sLine : ssLines)
            ssFilled << QString(sLine).replace(u'A', a).replace(u'B', b);
        return ssFilled.join(u'\n').toStdString();
    };
    // Tables are expected in name order, and so are the indexes of t_idx, with one-sided ones in
    // their place: ix_cols, ix_only_a, ix_only_b, ix_uni. For t_key the key line comes before the
    // index line.
    bool bFinished = false;
    // Emp and EMP are one table; the view is not listed.
    EXPECT_EQ(Compare(side1, side2, &bFinished).join(u'\n').toStdString(),
        lines({
            "スキーマ live.B にテーブル only_a が見つかりません。",
            "スキーマ live.A にテーブル only_b が見つかりません。",
            "テーブル t_idx, インデックス ix_cols でカラムに違いがあります [p], [q]",
            "テーブル live.B.t_idx にインデックス ix_only_a が見つかりません。",
            "テーブル live.A.t_idx にインデックス ix_only_b が見つかりません。",
            "テーブル t_idx, インデックス ix_uni でユニーク指定に違いがあります [UNIQUE], [NOT UNIQUE]",
            "テーブル live.A.t_key とテーブル live.B.t_key で 主キーが異なります。[id], [id,k]",
            "テーブル t_key, インデックス t_key_pkey でカラムに違いがあります [id], [id,k]",
            "テーブル A.t_last とテーブル B.t_last でカラム数が異なります。",
            "テーブル A.t_mid とテーブル B.t_mid でカラム数が異なります。",
            "テーブル live.A.t_mid とテーブル live.B.t_mid で 2番目のカラム名が異なります。[m], [z]",
            "テーブル live.A.t_null とテーブル live.B.t_null で v のNOT NULL指定が異なります。[NULL不可], [NULL可]",
            "テーブル live.A.t_type とテーブル live.B.t_type で v のデータ型が異なります。[integer], [bigint]",
        }));
    EXPECT_TRUE(bFinished);

    // A cancel after the third table step keeps the lines so far.
    std::atomic<bool> bCancel { false };
    // The progress callback raises the flag on its fourth call, as ++nSteps > 3 is false for 1, 2
    // and 3. The two lines reported by then fit only_a and only_b, which head the full report;
    // just their number is checked.
    int nSteps = 0;
    QStringList ssSoFar;
    EXPECT_FALSE(TSchemaComparer::Compare(
        side1, side2, [&ssSoFar](const QString &sLine) { ssSoFar << sLine; }, [&](int, int) { bCancel = ++nSteps > 3; },
        &bCancel));
    EXPECT_EQ(ssSoFar.size(), 2);

    // A schema against itself on a second connection to the same database.
    TKqExConnection second;
    second.SetDatabaseName(QStringLiteral("other"));
    second.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
        + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    second.Connect();
    // Equal sides give one line saying so, not an empty report. A single arg(b) fills both places
    // of %1, and the text must match to the space.
    EXPECT_EQ(Compare(side2, { &second, QStringLiteral("other"), b }),
        QStringList { QStringLiteral("スキーマ %1 と スキーマ  %1 のテーブル構成は同一です。").arg(b) });
}

// Two MariaDB databases of one server: a table each side alone, a type, a
// key and a missing index.
TEST_F(SchemaComparerLive, MariaDBDatabasesCompare)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Connect(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    // In MariaDB a schema is a database, so one connection reaches both sides by qualified name.
    const QString a = QStringLiteral("cmp_a_") + Suffix();
    const QString b = QStringLiteral("cmp_b_") + Suffix();
    for (const QString &s : { a, b }) {
        CleanUp(QStringLiteral("drop database if exists ") + s);
        m_Connection->ExecuteSQL(QStringLiteral("create database ") + s);
    }
    // In %2.t the key makes w not null, while w in %1.t stays nullable. The report has no line for
    // that, because the column check stops at its first difference, the type of v. The table named
    // same is equal on both sides and adds nothing.
    for (const QString &sSql : {
             QStringLiteral("create table %1.only_a (id int)"),
             QStringLiteral("create table %2.only_b (id int)"),
             QStringLiteral("create table %1.t (id int not null primary key, v int, w varchar(10))"),
             QStringLiteral("create table %2.t (id int not null, v bigint, w varchar(10), primary key (id, w))"),
             QStringLiteral("create index ix_v on %1.t (v)"),
             QStringLiteral("create table %1.same (id int)"),
             QStringLiteral("create table %2.same (id int)"),
         })
        m_Connection->ExecuteSQL(QString(sSql).replace(QStringLiteral("%1"), a).replace(QStringLiteral("%2"), b));

    // Within a table the column line comes first, then the key, then the indexes. Index order
    // ignores case: ix_v precedes PRIMARY, though by character code P would come before i. The
    // widths in int(11) and bigint(20) are MariaDB's way of reporting these types.
    EXPECT_EQ(Compare({ m_Connection.get(), QStringLiteral("my"), a }, { m_Connection.get(), QStringLiteral("my"), b })
                  .join(u'\n')
                  .toStdString(),
        QStringLiteral("スキーマ my.%2 にテーブル only_a が見つかりません。\n"
                       "スキーマ my.%1 にテーブル only_b が見つかりません。\n"
                       "テーブル my.%1.t とテーブル my.%2.t で v のデータ型が異なります。[int(11)], [bigint(20)]\n"
                       "テーブル my.%1.t とテーブル my.%2.t で 主キーが異なります。[id], [id,w]\n"
                       "テーブル my.%2.t にインデックス ix_v が見つかりません。\n"
                       "テーブル t, インデックス PRIMARY でカラムに違いがあります [id], [id,w]")
            .arg(a, b)
            .toStdString());
}

// Two Firebird files: databases without schemas name their side's default.
TEST_F(SchemaComparerLive, FirebirdFilesNameTheirDefaultSchema)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    const char *const first[] = { "create table T1 (ID integer not null primary key)", "create table T2 (ID integer)" };
    const char *const second[] = { "create table T1 (ID integer not null primary key)", "create table T3 (ID integer)" };
    // Firebird takes the server in front of the file path as host/port:, so host db and port 3050
    // give db/3050:.
    const QString sHost = fb.Host() + u'/' + QString::number(fb.Port()) + u':';
    const velqtest::TFirebirdTestDatabase db1(
        fb.Value(QStringLiteral("dir")), sHost, fb.User(), fb.Password(), std::begin(first), std::end(first));
    const velqtest::TFirebirdTestDatabase db2(
        fb.Value(QStringLiteral("dir")), sHost, fb.User(), fb.Password(), std::begin(second), std::end(second));
    const auto definition = [&fb](const velqtest::TFirebirdTestDatabase &Db) {
        return QLatin1String("ProviderName=Interbase;Database=") + Db.File() + QLatin1String(";UserName=") + fb.User()
            + QLatin1String(";Password=") + fb.Password() + QLatin1String(";ServerName=") + fb.Host()
            + QLatin1String(";Port=") + QString::number(fb.Port());
    };
    // The first connection belongs to the fixture and comes back by reference; the second is a
    // local of this test, set up and disconnected by hand.
    TKqExConnection &one = Connect(definition(db1));
    TKqExConnection two;
    two.SetDatabaseName(QStringLiteral("fb2"));
    two.SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + definition(db2));
    two.Connect();
    // Both schema names are empty, which the report prints as <default>. T1 is the same in both
    // files, so only T2 and T3 are listed.
    EXPECT_EQ(Compare({ &one, QStringLiteral("fb1"), QString() }, { &two, QStringLiteral("fb2"), QString() })
                  .join(u'\n')
                  .toStdString(),
        QStringLiteral("スキーマ fb2.<default> にテーブル T2 が見つかりません。\n"
                       "スキーマ fb1.<default> にテーブル T3 が見つかりません。")
            .toStdString());
    two.Disconnect();
}
