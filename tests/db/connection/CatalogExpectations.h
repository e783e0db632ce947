#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One catalog fixture, built the same way on PostgreSQL (in its own schema)
// and on MariaDB (in the test database), and what the catalog calls of each
// provider path must answer for it. The native and the ODBC paths agree on
// the table lists, the primary-key text and the index names and columns; they
// differ where their catalog sources differ:
// - foreign keys: the ODBC path reads them, the native provider returns none
//   (its vendor operations answer that question);
// - column details: the ODBC path hands back the vendor's column list
//   unchanged;
// - index flags: the ODBC path marks the primary index from the driver's
//   primary key and flags indexes of unique constraints.
namespace catalogfixture {

enum TProduct
{
    cfPostgreSQL,
    cfMariaDB,
};

// The schema the fixture lives in ("" on MariaDB, whose tables have none).
inline QString Schema(TProduct Product)
{
    return Product == cfPostgreSQL ? QStringLiteral("velq_cat") : QString();
}

// Statements that drop and create the fixture, in order; errors of the
// drops at the start may be ignored. The fixture has fixed names on the
// shared test servers and tests run in parallel, so one test builds it and
// checks every path against it.
inline QStringList SetupStatements(TProduct Product)
{
    if (Product == cfPostgreSQL)
        return {
            QStringLiteral("drop schema if exists velq_cat cascade"),
            QStringLiteral("create schema velq_cat"),
            QStringLiteral("create table velq_cat.cat_parent (id integer primary key, code varchar(10) not null,"
                           " constraint uq_cat_parent_code unique (code))"),
            QStringLiteral(
                "create table velq_cat.cat_child (id integer primary key, parent_id integer not null,"
                " name varchar(20), kind integer,"
                " constraint fk_cat_child_parent foreign key (parent_id) references velq_cat.cat_parent (id))"),
            QStringLiteral("create index ix_cat_child_name_kind on velq_cat.cat_child (name, kind)"),
            QStringLiteral("create view velq_cat.cat_view as select id, code from velq_cat.cat_parent"),
            QStringLiteral("create table velq_cat.\"cat_it's\" (id integer primary key, v integer,"
                           " constraint \"uq_cat_it's\" unique (v))"),
        };
    return {
        QStringLiteral("drop view if exists cat_view"),
        QStringLiteral("drop table if exists cat_child"),
        QStringLiteral("drop table if exists cat_parent"),
        QStringLiteral("drop table if exists `cat_it's`"),
        QStringLiteral("create table cat_parent (id integer primary key, code varchar(10) not null,"
                       " constraint uq_cat_parent_code unique (code)) engine=InnoDB"),
        QStringLiteral("create table cat_child (id integer primary key, parent_id integer not null,"
                       " name varchar(20), kind integer,"
                       " constraint fk_cat_child_parent foreign key (parent_id) references cat_parent (id))"
                       " engine=InnoDB"),
        QStringLiteral("create index ix_cat_child_name_kind on cat_child (name, kind)"),
        QStringLiteral("create view cat_view as select id, code from cat_parent"),
        QStringLiteral("create table `cat_it's` (id integer primary key, v integer,"
                       " constraint `uq_cat_it's` unique (v)) engine=InnoDB"),
    };
}

// Tables of the fixture (views excluded) and its one view.
inline QStringList TableNames()
{
    return { QStringLiteral("cat_child"), QStringLiteral("cat_it's"), QStringLiteral("cat_parent") };
}
inline QString ViewName()
{
    return QStringLiteral("cat_view");
}

struct TIndexExpectation
{
    QString sTable;
    QString sIndex;
    QString sColumns; // comma text in key order
    bool bPrimary;
    bool bUnique;
    bool bUniqueConstraint;
};

// Every index of the fixture's tables, per table in the order the list gives
// them (the primary index first).
inline std::vector<TIndexExpectation> Indexes(TProduct Product)
{
    const bool bPg = Product == cfPostgreSQL;
    const QString sParentPk = bPg ? QStringLiteral("cat_parent_pkey") : QStringLiteral("PRIMARY");
    const QString sChildPk = bPg ? QStringLiteral("cat_child_pkey") : QStringLiteral("PRIMARY");
    const QString sQuotedPk = bPg ? QStringLiteral("cat_it's_pkey") : QStringLiteral("PRIMARY");
    std::vector<TIndexExpectation> indexes = {
        { QStringLiteral("cat_parent"), sParentPk, QStringLiteral("id"), true, true, false },
        { QStringLiteral("cat_parent"), QStringLiteral("uq_cat_parent_code"), QStringLiteral("code"), false, true,
            true },
        { QStringLiteral("cat_child"), sChildPk, QStringLiteral("id"), true, true, false },
        { QStringLiteral("cat_child"), QStringLiteral("ix_cat_child_name_kind"), QStringLiteral("name,kind"), false,
            false, false },
        { QStringLiteral("cat_it's"), sQuotedPk, QStringLiteral("id"), true, true, false },
        { QStringLiteral("cat_it's"), QStringLiteral("uq_cat_it's"), QStringLiteral("v"), false, true, true },
    };
    if (!bPg) {
        // MariaDB keeps an index of its own for the foreign key's columns.
        indexes.push_back({ QStringLiteral("cat_child"), QStringLiteral("fk_cat_child_parent"),
            QStringLiteral("parent_id"), false, false, false });
    }
    return indexes;
}

inline QString PrimaryKey(const QString &)
{
    return QStringLiteral("id");
}

struct TForeignKeyExpectation
{
    QString sName;
    QString sPkTable;
    QString sPkColumns;
    QString sFkTable;
    QString sFkColumns;
};

// What the ODBC path reads for the foreign keys of cat_child; the native
// path returns none.
inline TForeignKeyExpectation ChildForeignKey()
{
    return { QStringLiteral("fk_cat_child_parent"), QStringLiteral("cat_parent"), QStringLiteral("id"),
        QStringLiteral("cat_child"), QStringLiteral("parent_id") };
}

// The column names of cat_child in table order.
inline QStringList ChildColumns()
{
    return { QStringLiteral("id"), QStringLiteral("parent_id"), QStringLiteral("name"), QStringLiteral("kind") };
}

} // namespace catalogfixture
