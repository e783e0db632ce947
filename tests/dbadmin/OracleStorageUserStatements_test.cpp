/*
 * Checks the SQL text built for Oracle tablespaces, data files, users, roles, privileges and
 * sessions, together with the short notes and usage figures of the storage tree. No server is
 * involved: a test fills a spec or passes plain strings and compares the returned text. Tests set
 * just the fields they are about and rely on the defaults of the spec for the rest, so a changed
 * default shows up here as a changed statement. Refused input is expected to throw EVelqError,
 * whose message ErrorOf hands back for comparison.
 */
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "dbadmin/panel/OracleStorageStatements.h"
#include "dbadmin/panel/OracleUserStatements.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the message of the EVelqError thrown by Build, or a null string when nothing is thrown. As
// the expected texts are not empty, input accepted by mistake fails the comparison. Exceptions of
// other types pass through to the test framework.
QString ErrorOf(const std::function<void()> &Build)
{
    try {
        Build();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(OracleStorageStatements, CreateTableSpaceByTypeAndChoice)
{
    // Sets the type, name and file alone. The 100M size, the 1M increment, the unlimited maximum,
    // automatic extents and segments and the online state in the expected texts come from the
    // defaults of the spec.
    const auto spec = [](int nType) {
        TOracleTableSpaceSpec Spec;
        Spec.nType = nType;
        Spec.sName = QStringLiteral("TS1");
        Spec.File.sFileName = QStringLiteral("/u01/ts1.dbf");
        return Spec;
    };
    // The file name from spec stays set here, but with bUsingOMF the whole datafile clause is left
    // out, sizes and autoextend included.
    TOracleTableSpaceSpec Omf = spec(0);
    Omf.File.bUsingOMF = true;
    // Type 1 is a bigfile tablespace. Clearing the increment drops the "next" part while
    // autoextend stays, and switching automatic extents off brings in the default extent size as
    // "uniform size 1M".
    TOracleTableSpaceSpec Manual = spec(1);
    Manual.bExtentAuto = false;
    Manual.sBlockSize = QStringLiteral("16K");
    Manual.bSegmentAuto = false;
    Manual.bOnline = false;
    Manual.File.sMaxSize = QStringLiteral("2G");
    Manual.File.sNextSize.clear();
    // Type 2 is a temporary tablespace. The block size is set to show that it is ignored: the
    // expected text has no blocksize, extent, segment or online part, just the tempfile and the
    // group.
    TOracleTableSpaceSpec Temporary = spec(2);
    Temporary.File.bAutoExtend = false;
    Temporary.sBlockSize = QStringLiteral("8K");
    Temporary.sGroupName = QStringLiteral("tg1");
    // Type 3 is an undo tablespace. It ignores the block size as well, keeps the extent clause and
    // has no segment or online part. An empty initial size drops "size" but not "reuse".
    TOracleTableSpaceSpec Undo = spec(3);
    Undo.sBlockSize = QStringLiteral("8K");
    Undo.File.sInitSize.clear();
    // The space forces quotes around the name, and the apostrophe in the file name is doubled
    // within its literal. Uniform extents with an empty size give "uniform" alone.
    TOracleTableSpaceSpec Quoted = spec(0);
    Quoted.sName = QStringLiteral("my ts");
    Quoted.File.sFileName = QStringLiteral("/u01/it's.dbf");
    Quoted.bExtentAuto = false;
    Quoted.sExtentSize.clear();

    const struct
    {
        TOracleTableSpaceSpec Spec;
        const char *sSql;
    } Cases[] = {
        { spec(0),
            "create tablespace TS1 datafile '/u01/ts1.dbf' size 100M reuse autoextend on next 1M maxsize unlimited "
            "extent management local autoallocate segment space management auto online" },
        { Omf, "create tablespace TS1 extent management local autoallocate segment space management auto online" },
        { Manual,
            "create bigfile tablespace TS1 datafile '/u01/ts1.dbf' size 100M reuse autoextend on maxsize 2G "
            "blocksize 16K extent management local uniform size 1M segment space management manual offline" },
        { Temporary, "create temporary tablespace TS1 tempfile '/u01/ts1.dbf' size 100M reuse tablespace group tg1" },
        { Undo,
            "create undo tablespace TS1 datafile '/u01/ts1.dbf' reuse autoextend on next 1M maxsize unlimited extent "
            "management local autoallocate" },
        { Quoted,
            "create tablespace \"my ts\" datafile '/u01/it''s.dbf' size 100M reuse autoextend on next 1M maxsize "
            "unlimited extent management local uniform segment space management auto online" },
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(OracleCreateTableSpaceStatement(Case.Spec), QString::fromUtf8(Case.sSql)) << Case.sSql;
}

// A reserved word typed as a name stands quoted, in the case a bare name
// would fold to; other names keep their rules.
TEST(OracleStorageStatements, TypedNamesThatAreReservedWordsAreQuoted)
{
    // Reserved words are recognised in any letter case: "Group" becomes "GROUP" in quotes.
    // "ts_order" merely contains such a word and stays bare as typed, and "my ts" is quoted for
    // its space without a change of case.
    const struct
    {
        const char *sTyped;
        const char *sName;
    } Cases[]
        = { { "order", "\"ORDER\"" }, { "Group", "\"GROUP\"" }, { "ts_order", "ts_order" }, { "my ts", "\"my ts\"" } };
    for (const auto &Case : Cases)
        EXPECT_EQ(OracleTypedName(QString::fromUtf8(Case.sTyped), QStringLiteral("x")), QString::fromUtf8(Case.sName))
            << Case.sTyped;
    // The group name inside the full statement follows the same rule, so typing "group" does not
    // break the tablespace group clause.
    TOracleTableSpaceSpec Spec;
    Spec.nType = 2;
    Spec.sName = QStringLiteral("temp2");
    Spec.sGroupName = QStringLiteral("group");
    Spec.File.sFileName = QStringLiteral("/u01/temp2.dbf");
    EXPECT_TRUE(OracleCreateTableSpaceStatement(Spec).endsWith(QStringLiteral(" tablespace group \"GROUP\"")))
        << OracleCreateTableSpaceStatement(Spec).toStdString();
}

TEST(OracleStorageStatements, BadNamesAndSizesAreRefusedBeforeAnythingIsBuilt)
{
    // Each row spoils one field of an otherwise valid spec and names a part of the message that
    // identifies the field. Sizes go into the statement without quotes, so "100M reuse; drop"
    // would add text of its own; "1.5G" has a fraction, "M" has no digits and "1X" has an unknown
    // unit.
    const struct
    {
        std::function<void(TOracleTableSpaceSpec &)> Change;
        const char *sPart;
    } Cases[] = {
        { [](TOracleTableSpaceSpec &Spec) { Spec.sName.clear(); }, "表領域の名前が入力されていません" },
        { [](TOracleTableSpaceSpec &Spec) { Spec.sName = QStringLiteral("a\"b"); }, "表領域の名前に「\"」" },
        { [](TOracleTableSpaceSpec &Spec) { Spec.File.sInitSize = QStringLiteral("100M reuse; drop"); }, "初期サイズ" },
        { [](TOracleTableSpaceSpec &Spec) { Spec.File.sMaxSize = QStringLiteral("1.5G"); }, "最大サイズ" },
        { [](TOracleTableSpaceSpec &Spec) { Spec.File.sNextSize = QStringLiteral("M"); }, "増分" },
        { [](TOracleTableSpaceSpec &Spec) {
             // Automatic extents are switched off first, because the extent size is written just
             // in that mode.
             Spec.bExtentAuto = false;
             Spec.sExtentSize = QStringLiteral("1X");
         },
            "エクステントサイズ" },
        { [](TOracleTableSpaceSpec &Spec) {
             // The type is set to temporary because the group clause belongs to that kind of
             // tablespace.
             Spec.nType = 2;
             Spec.sGroupName = QStringLiteral("g\"1");
         },
            "テーブルスペースグループ名" },
    };
    for (const auto &Case : Cases) {
        // A new spec for each row keeps one row's change from causing the error of the next.
        TOracleTableSpaceSpec Spec;
        Spec.sName = QStringLiteral("TS1");
        Case.Change(Spec);
        EXPECT_TRUE(ErrorOf([&] { OracleCreateTableSpaceStatement(Spec); }).contains(QString::fromUtf8(Case.sPart)))
            << Case.sPart;
    }
    // Sizes Oracle reads pass, in either case of the letter.
    for (const char *sSize : { "100M", "1g", "512", " 2T ", "" })
        EXPECT_NO_THROW(CheckOracleSizeText(QString::fromLatin1(sSize), QStringLiteral("x"))) << sSize;
}

TEST(OracleStorageStatements, AddedFilesResizesAndStateChanges)
{
    TOracleDataFileSpec File;
    File.sFileName = QStringLiteral("/u01/t2.dbf");
    // The name is placed as given: callers pass it already quoted where needed, as "my ts" shows
    // below, whereas the create statement takes the raw name. The flag chooses between tempfile
    // and datafile.
    EXPECT_EQ(OracleAddDataFileStatement(QStringLiteral("TEMP"), true, File),
        QStringLiteral("alter tablespace TEMP add tempfile '/u01/t2.dbf' size 100M reuse autoextend on next 1M maxsize "
                       "unlimited"));
    // The same File is altered step by step, so each expectation builds on the changes before it.
    File.bAutoExtend = false;
    EXPECT_EQ(OracleAddDataFileStatement(QStringLiteral("\"my ts\""), false, File),
        QStringLiteral("alter tablespace \"my ts\" add datafile '/u01/t2.dbf' size 100M reuse"));
    // File name and size are still set but no longer written, and the statement ends after "add
    // datafile".
    File.bUsingOMF = true;
    EXPECT_EQ(OracleAddDataFileStatement(QStringLiteral("USERS"), false, File),
        QStringLiteral("alter tablespace USERS add datafile"));

    EXPECT_EQ(OracleResizeStatement(QStringLiteral("/u01/t'1.dbf"), true, QStringLiteral("200M")),
        QStringLiteral("alter database tempfile '/u01/t''1.dbf' resize 200M"));
    EXPECT_EQ(OracleResizeStatement(QStringLiteral("/u01/a.dbf"), false, QStringLiteral("1G")),
        QStringLiteral("alter database datafile '/u01/a.dbf' resize 1G"));
    // A resize needs a size, so the empty answer is refused here although CheckOracleSizeText
    // accepts an empty text.
    for (const char *sAnswer : { "", "200M; drop", "lots" })
        EXPECT_THROW(
            OracleResizeStatement(QStringLiteral("/u01/a.dbf"), false, QString::fromLatin1(sAnswer)), EVelqError)
            << sAnswer;

    EXPECT_EQ(OracleTableSpaceStatement(tsoReadOnly, QStringLiteral("USERS")),
        QStringLiteral("alter tablespace USERS read only"));
    EXPECT_EQ(OracleTableSpaceStatement(tsoDrop, QStringLiteral("\"my ts\"")),
        QStringLiteral("drop tablespace \"my ts\" including contents and datafiles"));
    // Dropping also removes contents and data files, and it has two questions to ask.
    EXPECT_EQ(OracleTableSpaceQuestions(tsoDrop, QStringLiteral("X")).size(), 2);
    // The name occurs twice in the query, and both places must double the apostrophe.
    EXPECT_EQ(OracleStorageSql::TableSpaceFiles(QStringLiteral("O'X")).count(QStringLiteral("= 'O''X'")), 2);
    EXPECT_EQ(
        OracleStorageSql::LogGroup(QStringLiteral("1")), QStringLiteral("select * from V$LOG where \"GROUP#\" = 1"));
    // A group number made of digits is written bare. Anything else becomes a string literal, so "1
    // or 1=1" cannot widen the condition.
    EXPECT_EQ(OracleStorageSql::LogGroup(QStringLiteral("1 or 1=1")),
        QStringLiteral("select * from V$LOG where \"GROUP#\" = '1 or 1=1'"));
}

TEST(OracleStorageStatements, NotesAndUsageOfTheTreeNodes)
{
    // A type other than PERMANENT wins over the status: an offline undo tablespace shows <UNDO>.
    // The status appears just for permanent ones, and ONLINE leaves the note empty.
    EXPECT_EQ(OracleTableSpaceComment(QStringLiteral("UNDO"), QStringLiteral("OFFLINE")), QStringLiteral("<UNDO>"));
    EXPECT_EQ(
        OracleTableSpaceComment(QStringLiteral("TEMPORARY"), QStringLiteral("ONLINE")), QStringLiteral("<TEMPORARY>"));
    EXPECT_EQ(
        OracleTableSpaceComment(QStringLiteral("PERMANENT"), QStringLiteral("OFFLINE")), QStringLiteral("<OFFLINE>"));
    EXPECT_EQ(OracleTableSpaceComment(QStringLiteral("PERMANENT"), QStringLiteral("READ ONLY")),
        QStringLiteral("<READ ONLY>"));
    EXPECT_EQ(OracleTableSpaceComment(QStringLiteral("PERMANENT"), QStringLiteral("ONLINE")), QString());
    // Bytes are shown in units of 1048576: 52428800 / 1048576 is exactly 50. The status is
    // compared without regard to case, as "current" gives <CURRENT>.
    EXPECT_EQ(
        OracleLogGroupComment(QStringLiteral("52428800"), QStringLiteral("current")), QStringLiteral("50MB <CURRENT>"));
    // 53000000 / 1048576 is about 50.54 and shows as 51MB, so the fraction is not simply cut off.
    // INACTIVE adds no note.
    EXPECT_EQ(OracleLogGroupComment(QStringLiteral("53000000"), QStringLiteral("INACTIVE")), QStringLiteral("51MB"));

    double dFraction = 0;
    // The text is a percentage and the result a share of one: 52.5 becomes 0.525.
    EXPECT_TRUE(OracleUsageFraction(QStringLiteral("52.5"), dFraction));
    EXPECT_DOUBLE_EQ(dFraction, 0.525);
    // The default format settings are shared state, so they are saved and put back right after the
    // one call that needs the comma. The percentage is thus read with the current decimal
    // separator, not a fixed point.
    TFormatSettings Saved = DefaultFormatSettings();
    TFormatSettings Comma = Saved;
    Comma.DecimalSeparator = u',';
    SetDefaultFormatSettings(Comma);
    EXPECT_TRUE(OracleUsageFraction(QStringLiteral("25,5"), dFraction));
    SetDefaultFormatSettings(Saved);
    EXPECT_DOUBLE_EQ(dFraction, 0.255);
    // Text that is no number, and an empty value, return false, so the caller has to check the
    // result before using the fraction.
    EXPECT_FALSE(OracleUsageFraction(QStringLiteral("n/a"), dFraction));
    EXPECT_FALSE(OracleUsageFraction(QString(), dFraction));
    QString sUsed;
    // The arguments are the total and the free size: 100 - 30 leaves 70 used. With the free size
    // missing, no text can be formed and the call returns false.
    EXPECT_TRUE(OracleUsedSizeText(QStringLiteral("100"), QStringLiteral("30"), sUsed));
    EXPECT_EQ(sUsed, QStringLiteral("70MB/100MB"));
    EXPECT_FALSE(OracleUsedSizeText(QStringLiteral("100"), QString(), sUsed));
}

TEST(OracleUserStatements, UsersAndRolesWithTheirPasswordsAsSecrets)
{
    TOracleUserSpec User;
    User.sName = QStringLiteral("SCOTT");
    User.sPassword = User.sPasswordConfirm = QStringLiteral("tiger");
    User.sDefaultTableSpace = QStringLiteral("USERS");
    User.sTemporaryTableSpace = QStringLiteral("TEMP");
    TOracleSecretStatement Statement = OracleUserStatement(User);
    EXPECT_EQ(Statement.sSql,
        QStringLiteral(
            "create user \"SCOTT\" identified by \"tiger\" default tablespace USERS temporary tablespace TEMP"));
    // The password stands in the SQL in clear and is listed again in ssSecrets, which must hold
    // exactly the values that occur there.
    EXPECT_EQ(Statement.ssSecrets, QStringList { QStringLiteral("tiger") });
    // For an existing user, empty fields mean "leave as it is": each drops its clause, and an
    // empty password is no error. Creating a user without one is refused further down.
    User.bAlter = true;
    User.sPassword = User.sPasswordConfirm = QString();
    User.sDefaultTableSpace = User.sTemporaryTableSpace = QString();
    Statement = OracleUserStatement(User);
    EXPECT_EQ(Statement.sSql, QStringLiteral("alter user \"SCOTT\""));
    EXPECT_TRUE(Statement.ssSecrets.isEmpty());

    TOracleRoleSpec Role;
    Role.sName = QStringLiteral("R1");
    EXPECT_EQ(OracleRoleStatement(Role).sSql, QStringLiteral("create role \"R1\" not identified"));
    // An apostrophe needs no doubling here because the password stands in double quotes, where
    // just a double quote would end it.
    Role.bAlter = Role.bPasswordRequired = true;
    Role.sPassword = Role.sPasswordConfirm = QStringLiteral("p'w");
    EXPECT_EQ(OracleRoleStatement(Role).sSql, QStringLiteral("alter role \"R1\" identified by \"p'w\""));

    const struct
    {
        std::function<TOracleSecretStatement()> Build;
        // Whole messages are compared in this table, not parts as in the storage test. User and
        // role specs share it because both builders return TOracleSecretStatement.
        const char *sError;
    } Refused[] = {
        { [] {
             TOracleUserSpec Spec;
             Spec.sName = QStringLiteral("U");
             return OracleUserStatement(Spec);
         },
            "パスワードが入力されていません" },
        { [] {
             TOracleUserSpec Spec;
             Spec.sName = QStringLiteral("U");
             Spec.sPassword = QStringLiteral("a");
             Spec.sPasswordConfirm = QStringLiteral("b");
             return OracleUserStatement(Spec);
         },
            "パスワードとパスワード確認が一致していません" },
        { [] {
             TOracleUserSpec Spec;
             // A double quote would end the quoted name and turn the rest into SQL. User names and
             // passwords containing one are refused, not escaped.
             Spec.sName = QStringLiteral("U\" identified by x --");
             Spec.sPassword = Spec.sPasswordConfirm = QStringLiteral("a");
             return OracleUserStatement(Spec);
         },
            "ユーザー名に「\"」は使用できません" },
        { [] {
             TOracleUserSpec Spec;
             Spec.sName = QStringLiteral("U");
             Spec.sPassword = Spec.sPasswordConfirm = QStringLiteral("a\"b");
             return OracleUserStatement(Spec);
         },
            "パスワードに「\"」は使用できません" },
        { [] {
             TOracleRoleSpec Spec;
             Spec.sName = QStringLiteral("R1");
             // Unlike altering a user, altering a role with a required password does not accept an
             // empty one.
             Spec.bAlter = Spec.bPasswordRequired = true;
             return OracleRoleStatement(Spec);
         },
            "パスワードが入力されていません" },
    };
    for (const auto &Case : Refused)
        EXPECT_EQ(ErrorOf([&] { Case.Build(); }), QString::fromUtf8(Case.sError));
}

TEST(OracleUserStatements, PrivilegesSessionsAndSorting)
{
    // Grantee and object are placed as given, so the caller does the quoting. OracleDropUser and
    // OracleDropRole below take the raw name and add the quotes themselves.
    EXPECT_EQ(OracleGrantSysPriv(QStringLiteral("CREATE SESSION"), QStringLiteral("\"o'x\""), true),
        QStringLiteral("grant CREATE SESSION to \"o'x\" with admin option"));
    EXPECT_EQ(OracleGrantTabPriv(
                  QStringLiteral("ON COMMIT REFRESH"), QStringLiteral("SCOTT.MV"), QStringLiteral("R1"), false),
        QStringLiteral("grant ON COMMIT REFRESH on SCOTT.MV to R1"));
    // Privileges stand unquoted in the statement. Words separated by spaces pass, as ON COMMIT
    // REFRESH does, while semicolons, dashes and brackets are refused.
    for (const char *sPrivilege : { "SELECT; drop", "SELECT--", "A(1)" })
        EXPECT_THROW(OraclePrivilegeWord(QString::fromLatin1(sPrivilege)), EVelqError) << sPrivilege;
    EXPECT_EQ(OracleDropUser(QStringLiteral("SCOTT")), QStringLiteral("drop user \"SCOTT\" cascade"));
    EXPECT_EQ(OracleDropRole(QStringLiteral("R1")), QStringLiteral("drop role \"R1\""));

    // The number is the server's major version. USER_CLASS is queried from 12 but not at 11, and
    // version 8 gets an empty HIERARCHY column, so the result keeps that column.
    EXPECT_TRUE(OracleUserSql::Users(12).contains(QLatin1String("as USER_CLASS")));
    EXPECT_FALSE(OracleUserSql::Users(11).contains(QLatin1String("USER_CLASS")));
    EXPECT_TRUE(OracleUserSql::TabPrivs(8).contains(QLatin1String("'' as HIERARCHY")));
    // With true and an empty sort key, the query has neither a filter nor an order. The next check
    // passes false, which leaves out background sessions, and adds the sort key at the end.
    EXPECT_EQ(OracleUserSql::Sessions(9, true, QString()),
        QStringLiteral("select distinct \r\n  S.SID\r\n  , S.SERIAL#\r\n  , S.USERNAME\r\n  , S.MACHINE\r\n  , "
                       "S.STATUS\r\n  , S.SERVER\r\n  , S.SCHEMANAME\r\n  , S.OSUSER\r\n  , S.PROGRAM\r\n  , "
                       "S.TYPE\r\n  , S.LOGON_TIME\r\nfrom\r\n  v$session S"));
    EXPECT_TRUE(OracleUserSql::Sessions(10, false, QStringLiteral("SID, SERIAL#"))
                    .endsWith(QLatin1String(
                        "on Q2.SQL_ID = S.PREV_SQL_ID\r\n where TYPE <> 'BACKGROUND'  order by SID, SERIAL#")));
    EXPECT_EQ(OracleUserSql::KillSession(12, 345), QStringLiteral("alter system kill session '12,345'"));
    EXPECT_EQ(OracleUserSql::UserTableSpaces(QStringLiteral("O'X")),
        QStringLiteral("select DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE from DBA_USERS where USERNAME='O''X'"));

    QString sKey = QStringLiteral("SID, SERIAL#");
    QStringList ssKeys;
    // Each round feeds the previous key back in. A new column replaces the old key in ascending
    // order, then the same column switches between descending and ascending: STATUS, STATUS desc,
    // STATUS.
    for (int i = 0; i < 3; ++i)
        ssKeys << (sKey = OracleNextSortKey(sKey, QStringLiteral("STATUS")));
    EXPECT_EQ(
        ssKeys, (QStringList { QStringLiteral("STATUS"), QStringLiteral("STATUS desc"), QStringLiteral("STATUS") }));
}
