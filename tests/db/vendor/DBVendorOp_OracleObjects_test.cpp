/*
 * Runs the Oracle vendor operation against a fake server and checks how catalog rows become lists
 * of indexes, keys, constraints, routines, parameters, triggers, comments and objects. Each
 * scenario calls Oracle() for a fresh connection, scripts answers or errors keyed by a fragment of
 * the SQL, and only then calls a Create method on m_VendorOp. Conn(), CatalogStatements() and
 * CatalogSqls() follow the latest Oracle() call, so a new fake must be made before they are read
 * for it. ProviderCalls records the requests handed on to the driver, which is how fallbacks are
 * told apart from lists built from the catalog. What a failing statement leads to differs by list:
 * an empty or partial result, the driver's list, or an exception.
 */
#include "support/OracleFake.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/ProcList.h"
#include "db/connection/PublicSynonymList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TriggerList.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The fragment starts at the underscore so that it matches whatever dictionary prefix, such as DBA
// or ALL, the statement uses. It singles out the question for the primary key's index, which is
// scripted apart from the index columns.
const QString kPkIndex = QStringLiteral("_CONSTRAINTS where CONSTRAINT_TYPE = 'P'");

// Values are matched to columns by place, so each row must give ten values in this order, ending
// with the delete rule and the position.
TCannedResult FkRows(std::initializer_list<QVariantList> Rows)
{
    return TextRows({ "OWNER", "CONSTRAINT_NAME", "FK_SCHEMA_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "PK_SCHEMA_NAME",
                        "PK_TABLE_NAME", "PK_COLUMN_NAME", "DELETE_RULE", "POSITION" },
        Rows);
}

} // namespace

// The server delivers one row per index column, so the five rows below must fold into four
// indexes. EMP_PK comes last in the rows but first in the list, because the separate key question
// names it as the primary key's index.
TEST_F(OracleFakeTest, IndexesWithExpressionsDescendingColumnsAndThePrimaryKeyFirst)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(kPkIndex, TextRows({ "INDEX_NAME" }, { { "EMP_PK" } }));
    // B_DESC covers two rows to prove that columns of one index are merged. The SYS_NC names are
    // the hidden columns Oracle creates for expressions; they must not reach the list when
    // COLUMN_EXPRESSION is filled.
    fake.Server().AnswerQuery(QStringLiteral("_IND_COLUMNS IC"),
        TextRows({ "INDEX_NAME", "COLUMN_NAME", "COLUMN_EXPRESSION", "DESCEND", "UNIQUENESS", "CONSTRAINT_NAME" },
            { { "A_UPPER", "SYS_NC00005$", "UPPER(\"NAME\")", "ASC", "NONUNIQUE", QVariant() },
                { "B_DESC", "SYS_NC00006$", "\"NAME\"", "DESC", "NONUNIQUE", QVariant() },
                { "B_DESC", "ID", QVariant(), "asc", "NONUNIQUE", QVariant() },
                { "C_UQ", "CODE", QVariant(), "ASC", "UNIQUE", "C_UQ" },
                { "EMP_PK", "ID", QVariant(), "ASC", "UNIQUE", QVariant() } }));
    const auto list = m_VendorOp.CreateIndexList(Conn(), QStringLiteral("EMP"));
    ASSERT_EQ(list->Count(), 4);
    // Apart from the primary key moved to the front, the indexes keep the order of the rows.
    EXPECT_EQ(list->IndexList().Keys(),
        QStringList(
            { QStringLiteral("EMP_PK"), QStringLiteral("A_UPPER"), QStringLiteral("B_DESC"), QStringLiteral("C_UQ") }));
    EXPECT_TRUE(list->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_TRUE(list->GetIndexInfo(0)->IsUnique());
    // A unique index counts as a unique constraint only with a CONSTRAINT_NAME: EMP_PK has none
    // here, while C_UQ at position 3 has one.
    EXPECT_FALSE(list->GetIndexInfo(0)->IsUniqueConstraint());
    EXPECT_EQ(list->GetIndexInfo(1)->ColumnList().Keys(), QStringList { QStringLiteral("UPPER(\"NAME\")") });
    const TNamedList &columns = list->GetIndexInfo(2)->ColumnList();
    // A descending column is stored by Oracle as an expression holding just the quoted column
    // name. It is shown as the plain column, so "NAME" in quotes becomes NAME, whereas
    // UPPER("NAME") above stays as written.
    EXPECT_EQ(columns.Keys(), QStringList({ QStringLiteral("NAME"), QStringLiteral("ID") }));
    EXPECT_TRUE(columns.ItemAs<TIndexColumnProperties>(0)->IsDescending);
    EXPECT_FALSE(columns.ItemAs<TIndexColumnProperties>(1)->IsDescending);
    EXPECT_TRUE(list->GetIndexInfo(3)->IsUniqueConstraint());
    // The table was given without a schema, so SCOTT is filled in. The loop covers the key
    // question as well as the column query, as both must be limited to the same table.
    for (const TFakeStatement &statement : CatalogStatements())
        EXPECT_EQ(
            Binds(statement), QStringList({ QStringLiteral("pSchemaName=SCOTT"), QStringLiteral("pTableName=EMP") }));

    // A failing index statement keeps what was built; the key's question
    // passes its error on; old servers ask the driver.
    TFakeVendorConnection &failing = Oracle();
    failing.Server().FailOn(QStringLiteral("_IND_COLUMNS IC"), QStringLiteral("ORA-00942"));
    EXPECT_EQ(m_VendorOp.CreateIndexList(failing.Connection(), QStringLiteral("EMP"))->Count(), 0);
    // The index failure alone has just been shown to give an empty list, so the exception expected
    // next is due to the key question.
    failing.Server().FailOn(kPkIndex, QStringLiteral("ORA-00942"));
    EXPECT_THROW(m_VendorOp.CreateIndexList(failing.Connection(), QStringLiteral("EMP")), std::exception);
    // On version 8.1.7 the name goes to the driver as one piece, schema included, instead of being
    // split into two binds.
    TFakeVendorConnection &old = Oracle("8.1.7.0.0");
    m_VendorOp.CreateIndexList(old.Connection(), QStringLiteral("SCOTT.EMP"));
    EXPECT_EQ(old.Server().ProviderCalls, QStringList { QStringLiteral("CreateIndexList(SCOTT.EMP)") });
}

// Rows of one constraint are gathered into one entry whose column names are joined by commas in
// row order. The two rows of FK1 thus give FkColumns A,B and PkColumns PA,PB, and the order by
// POSITION in the statement keeps both sides paired.
TEST_F(OracleFakeTest, ForeignKeysJoinTheirColumnsAndFallBackToTheDriver)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(QStringLiteral("FK.CONSTRAINT_TYPE = 'R'"),
        FkRows({ { "S", "FK1", "S", "T", "A", "P", "PT", "PA", "NO ACTION", 1 },
            { "S", "FK1", "S", "T", "B", "P", "PT", "PB", "NO ACTION", 2 },
            { "S", "FK2", "S", "T", "C", "P", "PT", "PC", "CASCADE", 1 } }));
    // The first name limits the referenced table and the second the referencing one. Leaving the
    // first empty must produce conditions on the FK side only.
    const auto list = m_VendorOp.CreateFkList(Conn(), QString(), QStringLiteral("S.T"));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetFkInfo(0)->PkColumns, QStringLiteral("PA,PB"));
    EXPECT_EQ(list->GetFkInfo(0)->FkColumns, QStringLiteral("A,B"));
    // NO ACTION is reported as an empty rule, while CASCADE is passed through.
    EXPECT_EQ(list->GetFkInfo(0)->DeleteRule, QString());
    EXPECT_EQ(list->GetFkInfo(1)->DeleteRule, QStringLiteral("CASCADE"));
    const TFakeStatement statement = CatalogStatements().back();
    // The owner and table are written into the text as literals here, unlike the index query,
    // which binds them. That is why the parameter list is expected to be empty.
    EXPECT_TRUE(statement.sSql.endsWith(QLatin1String("  FK.CONSTRAINT_TYPE = 'R'\r\n and FK.OWNER = 'S' and "
                                                      "FK.TABLE_NAME = 'T' order by\r\n  FK.OWNER, FK.CONSTRAINT_NAME, "
                                                      "FKC.POSITION\r\n")));
    EXPECT_TRUE(statement.Params.empty());
    // Without this check a list that came from the driver could be mistaken for one built from the
    // scripted rows.
    EXPECT_TRUE(fake.Server().ProviderCalls.isEmpty());

    // A column row before any key, and a failing statement, give the
    // driver's list.
    for (const bool bFail : { false, true }) {
        TFakeVendorConnection &other = Oracle();
        if (bFail)
            other.Server().FailOn(QStringLiteral("FK.CONSTRAINT_TYPE = 'R'"), QStringLiteral("ORA-00942"));
        else
            other.Server().AnswerQuery(QStringLiteral("FK.CONSTRAINT_TYPE = 'R'"),
                FkRows({ { "S", "FK1", "S", "T", "B", "P", "PT", "PB", "NO ACTION", QVariant() } }));
        // In the round without an error the only row has a null POSITION, so it does not open a
        // key the way position 1 does and has no entry to join. Both rounds must therefore end in
        // exactly one driver call, with the empty second name shown after the comma.
        m_VendorOp.CreateFkList(other.Connection(), QStringLiteral("P.PT"), QString());
        EXPECT_EQ(other.Server().ProviderCalls, QStringList { QStringLiteral("CreateFkList(P.PT,)") }) << bFail;
    }
}

// Five rows make three constraints. For the key and the unique constraint the contents are the
// joined column names, so PK gives A,B. The check constraint also has a row per column, but its
// contents are the condition taken once, not A,B and not the condition twice.
TEST_F(OracleFakeTest, ConstraintsKeyUniqueAndCheck)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(QStringLiteral("C.CONSTRAINT_TYPE in ('P', 'U', 'C')"),
        TextRows(
            { "OWNER", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "POSITION", "COLUMN_NAME", "DEFINITION" },
            { { "S", "T", "PK", "P", 1, "A", QVariant() }, { "S", "T", "PK", "P", 2, "B", QVariant() },
                { "S", "T", "UQ", "U", QVariant(), "C", QVariant() }, { "S", "T", "CK", "C", QVariant(), "A", "A > B" },
                { "S", "T", "CK", "C", QVariant(), "B", "A > B" } }));
    const auto list = m_VendorOp.CreateConstraintList(Conn(), QStringLiteral("S.T"));
    ASSERT_EQ(list->Count(), 3);
    const struct
    {
        const char *sName, *sType, *sContents;
    } expected[] = { { "PK", "PRIMARY KEY", "A,B" }, { "UQ", "UNIQUE", "C" }, { "CK", "CHECK", "A > B" } };
    // The list follows the order in which the constraints first appear in the rows, so the
    // expected entries can be compared by position.
    for (qsizetype i = 0; i < 3; ++i) {
        const auto info = list->GetConstraintInfo(i);
        EXPECT_EQ(info->ConstraintName, QLatin1String(expected[i].sName));
        EXPECT_EQ(info->ConstraintType, QLatin1String(expected[i].sType));
        EXPECT_EQ(info->ConstraintContents, QLatin1String(expected[i].sContents));
    }
    EXPECT_EQ(Binds(CatalogStatements().back()),
        QStringList({ QStringLiteral("pSchemaName=S"), QStringLiteral("pTableName=T") }));

    // Unlike the index list, a failing constraint statement hands the whole request to the driver,
    // with the name unsplit.
    TFakeVendorConnection &failing = Oracle();
    failing.Server().FailOn(QStringLiteral("C.CONSTRAINT_TYPE in"), QStringLiteral("ORA-00942"));
    m_VendorOp.CreateConstraintList(failing.Connection(), QStringLiteral("S.T"));
    EXPECT_EQ(failing.Server().ProviderCalls, QStringList { QStringLiteral("CreateConstraintList(S.T)") });
}

// Several rows may describe one routine, and the first one wins. F keeps the NUMBER result of its
// first row although the second has none, and PKG.P keeps overload 1 while the row for overload 2
// adds nothing, so six rows give four entries.
TEST_F(OracleFakeTest, RoutinesAreListedOnceWithTheirFirstOverload)
{
    // The same rows must give the same list on both servers; only the statement that fetches them
    // differs.
    for (const char *sVersion : { "19.0.0.0.0", "10.2.0.1.0" }) {
        TFakeVendorConnection &fake = Oracle(sVersion);
        fake.Server().AnswerQuery(QStringLiteral("_ARGUMENTS A where"),
            TextRows({ "SCHEMA_NAME", "OBJECT_NAME", "SUB_OBJECT_NAME", "OBJECT_TYPE", "VALID", "RESULT_TYPE",
                         "ORDER_TAG", "OVERLOAD" },
                { { "SCOTT", "F", QVariant(), "FUNCTION", 1, "NUMBER", 0, QVariant() },
                    { "SCOTT", "F", QVariant(), "FUNCTION", 1, QVariant(), 1, QVariant() },
                    { "SCOTT", "PKG", "P", "PROCEDURE", 1, QVariant(), 0, "1" },
                    { "SCOTT", "PKG", "P", "PROCEDURE", 1, QVariant(), 0, "2" },
                    { "SCOTT", "PKG", "Q", "PACKAGE", 1, QVariant(), 2, QVariant() },
                    { "SCOTT", "BROKEN", QVariant(), "PROCEDURE", 0, QVariant(), 1, QVariant() } }));
        const auto list = m_VendorOp.CreateProcedureList(Conn(), QStringLiteral("SCOTT"));
        ASSERT_EQ(list->Count(), 4);
        EXPECT_EQ(list->ProcList().Keys(),
            QStringList({ QStringLiteral("SCOTT.F"), QStringLiteral("SCOTT.PKG.P"), QStringLiteral("SCOTT.PKG.Q"),
                QStringLiteral("SCOTT.BROKEN") }));
        EXPECT_EQ(list->GetProcInfo(0)->ProcType(), ptFunction);
        EXPECT_EQ(list->GetProcInfo(0)->ReturnTypeName(), QStringLiteral("NUMBER"));
        EXPECT_EQ(list->GetProcInfo(1)->OverloadId(), QStringLiteral("1"));
        // The package is part of the routine's name, while the schema appears only in the key
        // SCOTT.PKG.P.
        EXPECT_EQ(list->GetProcInfo(1)->ProcName(), QStringLiteral("PKG.P"));
        // A row typed PACKAGE, as for PKG.Q, is listed as a procedure.
        EXPECT_EQ(list->GetProcInfo(2)->ProcType(), ptProcedure);
        EXPECT_FALSE(list->GetProcInfo(3)->Valid());
        const TFakeStatement statement = CatalogStatements().back();
        // The right side is true for versions that begin with 1 but not with 10. For 19.0.0.0.0
        // the statement must read the _PROCEDURES view, and for 10.2.0.1.0 it must not.
        EXPECT_EQ(statement.sSql.contains(QLatin1String("_PROCEDURES P")),
            QLatin1String(sVersion).startsWith(u'1') && !QLatin1String(sVersion).startsWith(QLatin1String("10")))
            << sVersion;
        EXPECT_EQ(Binds(statement), QStringList { QStringLiteral("pSchemaName=SCOTT") });
    }
    TFakeVendorConnection &failing = Oracle();
    failing.Server().FailOn(QStringLiteral("_ARGUMENTS A where"), QStringLiteral("ORA-00942"));
    m_VendorOp.CreateProcedureList(failing.Connection(), QString());
    EXPECT_EQ(failing.Server().ProviderCalls, QStringList { QStringLiteral("CreateProcedureList()") });
}

// A two-part name is ambiguous: a.b may mean schema A with routine B, or package A with member B.
// The cases steer the lookups that settle this and then read the decision from the condition of
// the final arguments query.
TEST_F(OracleFakeTest, RoutineNamesResolveToOwnerPackageAndMember)
{
    const struct
    {
        const char *sName;
        // This is the answer to the count on DBA_OBJECTS. A count above zero makes the first part
        // an owner, so a.b with 3 gives OWNER A and no package; with 0 the first part is tried as
        // a package.
        const char *sObjectCount;
        bool bInCurrentSchema;
        // When the package is not found in the current schema, a public synonym can supply both
        // owner and real name: pkg.proc turns into LIB, PKG_IMPL and PROC. If that fails too, the
        // owner stays empty.
        bool bPublicSynonym;
        // Names are compared in upper case and written as literals, so a quote has to be doubled:
        // o'x becomes O''X. Without that the statement would break at the quote.
        const char *sRoutine;
    } cases[] = {
        { "x", "0", true, false,
            "Upper(A.OWNER) = 'SCOTT'   and A.PACKAGE_NAME is null   and Upper(A.OBJECT_NAME) = 'X' " },
        { "a.b", "0", true, false,
            "Upper(A.OWNER) = 'SCOTT'   and Upper(A.PACKAGE_NAME) = 'A'   and Upper(A.OBJECT_NAME) = 'B' " },
        { "a.b", "3", false, false,
            "Upper(A.OWNER) = 'A'   and A.PACKAGE_NAME is null   and Upper(A.OBJECT_NAME) = 'B' " },
        { "pkg.proc", "0", false, true,
            "Upper(A.OWNER) = 'LIB'   and Upper(A.PACKAGE_NAME) = 'PKG_IMPL'   and Upper(A.OBJECT_NAME) = 'PROC' " },
        { "nothing", "0", false, false,
            "Upper(A.OWNER) = ''   and A.PACKAGE_NAME is null   and Upper(A.OBJECT_NAME) = 'NOTHING' " },
        { "o'x.y", "0", false, false,
            "Upper(A.OWNER) = ''   and Upper(A.PACKAGE_NAME) = 'O''X'   and Upper(A.OBJECT_NAME) = 'Y' " },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        fake.Server().AnswerQuery(
            QStringLiteral("select count(*) from DBA_OBJECTS"), OneValue(QLatin1String(c.sObjectCount)));
        if (c.bInCurrentSchema)
            fake.Server().AnswerQuery(QStringLiteral("select distinct OBJECT_ID"), OneValue(QStringLiteral("1")));
        if (c.bPublicSynonym)
            fake.Server().AnswerQuery(QStringLiteral("Upper(SYNONYM_NAME)='PKG'"),
                TextRows({ "TABLE_OWNER", "TABLE_NAME" }, { { "lib", "pkg_impl" } }));
        const auto overloads = m_VendorOp.CreateProcedureParameterListAll(Conn(), QString::fromUtf8(c.sName));
        // The lookups run before the arguments query, so the resolved name is found in the last
        // statement.
        EXPECT_TRUE(CatalogSqls().last().contains(QLatin1String(c.sRoutine))) << CatalogSqls().last().toStdString();
        // With no argument rows the result still holds one overload, with no parameters and an
        // empty id, rather than being an empty collection.
        ASSERT_EQ(overloads->Count(), 1);
        EXPECT_EQ(overloads->Items()[0]->Count(), 0);
        EXPECT_EQ(overloads->Items()[0]->OverloadId(), QString());
    }
}

// The OVERLOAD number splits the four rows into two lists of two parameters each, and OVERLOADID
// supplies the id of each list.
TEST_F(OracleFakeTest, ParametersPerOverloadWithResultAndDefaults)
{
    // The first row has no argument name, which marks a function's result. P_ID has no PLS_TYPE,
    // so its type name has to come from DATA_TYPE. The IN_OUT value appears twice because the
    // statement for the old server selects that column twice.
    const TCannedResult rows = TextRows(
        { "ARGUMENT_NAME", "PLS_TYPE", "DATA_TYPE", "IN_OUT", "IN_OUT_1", "DEFAULTED", "OVERLOAD", "OVERLOADID" },
        { { QVariant(), "NUMBER", "NUMBER", "OUT", "OUT", "N", 1, "1" },
            { "P_ID", QVariant(), "VARCHAR2", "IN", "IN", "Y", 1, "1" },
            { "P_X", "DATE", "DATE", "IN/OUT", "IN/OUT", "N", 2, "2" },
            { "P_Y", "BOOLEAN", "PL/SQL BOOLEAN", "OUT", "OUT", "N", 2, "2" } });
    TFakeVendorConnection &fake = Oracle();
    // A count of 0 together with a found object id makes PKG a package in the current schema and
    // not an owner.
    fake.Server().AnswerQuery(QStringLiteral("select count(*) from DBA_OBJECTS"), OneValue(QStringLiteral("0")));
    fake.Server().AnswerQuery(QStringLiteral("select distinct OBJECT_ID"), OneValue(QStringLiteral("1")));
    fake.Server().AnswerQuery(QStringLiteral("select   ARGUMENT_NAME"), rows);
    const auto overloads = m_VendorOp.CreateProcedureParameterListAll(Conn(), QStringLiteral("PKG.F"));
    ASSERT_EQ(overloads->Count(), 2);
    const auto first = overloads->Items()[0];
    EXPECT_EQ(first->OverloadId(), QStringLiteral("1"));
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->GetParamInfo(0)->FieldName(), QStringLiteral("Result"));
    // The result row is OUT just like P_Y, yet only the row without a name becomes the return
    // value; P_Y stays an ordinary output parameter.
    EXPECT_EQ(first->GetParamInfo(0)->Direction(), pdReturnValue);
    EXPECT_EQ(first->GetParamInfo(0)->FieldType(), ftFloat);
    EXPECT_EQ(first->GetParamInfo(1)->FieldTypeName(), QStringLiteral("VARCHAR2"));
    EXPECT_EQ(first->GetParamInfo(1)->FieldType(), ftString);
    // P_ID is optional because its DEFAULTED value is Y.
    EXPECT_TRUE(first->GetParamInfo(1)->Optional());
    const auto second = overloads->Items()[1];
    EXPECT_EQ(second->OverloadId(), QStringLiteral("2"));
    EXPECT_EQ(second->GetParamInfo(0)->Direction(), pdInputOutput);
    EXPECT_EQ(second->GetParamInfo(0)->FieldType(), ftDateTime);
    EXPECT_EQ(second->GetParamInfo(1)->Direction(), pdOutput);
    EXPECT_EQ(second->GetParamInfo(1)->FieldType(), ftBoolean);
    const QString sAll = CatalogSqls().last();
    EXPECT_TRUE(sAll.startsWith(QLatin1String("select   ARGUMENT_NAME   , PLS_TYPE   , DATA_TYPE   , IN_OUT   , "
                                              "DEFAULTED   , case")));
    EXPECT_TRUE(sAll.contains(QLatin1String("end OVERLOAD   , OVERLOAD as OVERLOADID from")));
    // Asking for all overloads must not narrow the query to one of them.
    EXPECT_FALSE(sAll.contains(QLatin1String("A.OVERLOAD = 1")));

    // One overload: the driver first, then overload 1; before version 11 no
    // parameter is optional.
    TFakeVendorConnection &old = Oracle("10.2.0.1.0");
    // The count of 1 makes SCOTT an owner, so F is looked up as a standalone routine with no
    // package.
    old.Server().AnswerQuery(QStringLiteral("select count(*) from DBA_OBJECTS"), OneValue(QStringLiteral("1")));
    m_VendorOp.CreateProcedureParameterList(old.Connection(), QStringLiteral("SCOTT.F"), QStringLiteral("2"));
    EXPECT_EQ(old.Server().ProviderCalls, QStringList { QStringLiteral("CreateProcedureParameterList(SCOTT.F,2)") });
    // DEFAULTED is the constant N here, which is what keeps each parameter from being optional. A
    // null OVERLOAD is mapped to 1 and also accepted by the filter, so a routine without overloads
    // is still found.
    EXPECT_EQ(CatalogSqls().last(),
        QStringLiteral(
            "select   ARGUMENT_NAME   , PLS_TYPE   , DATA_TYPE   , IN_OUT   , IN_OUT   , 'N' as DEFAULTED "
            "  , case     when OVERLOAD is not null     then TO_NUMBER(OVERLOAD)     else 1     end OVERLOAD "
            "from   DBA_ARGUMENTS A where   Upper(A.OWNER) = 'SCOTT'   and A.PACKAGE_NAME is null   and "
            "Upper(A.OBJECT_NAME) = 'F'   and (A.OVERLOAD is null or A.OVERLOAD = 1)   and A.DATA_TYPE is "
            "not null order by   A.OVERLOAD   , A.POSITION "));
}

// The timing comes from TRIGGER_TYPE and the three event flags from the words in TRIGGERING_EVENT,
// so INSERT OR UPDATE sets two flags. The lower-case case shows that letter case does not matter,
// and that an AFTER type without a row part counts as a statement trigger.
TEST_F(OracleFakeTest, TriggersWithTimingEventsAndState)
{
    const struct
    {
        const char *sType;
        const char *sEvent;
        const char *sStatus;
        // A type that fits none of the known timings, such as CALL, gives ttUnknown. The trigger
        // stays in the list, and LOGON sets none of the event flags.
        TTriggerTiming Timing;
        bool bInsert, bUpdate, bDelete, bEnabled;
    } cases[] = {
        { "BEFORE EACH ROW", "INSERT OR UPDATE", "ENABLED", ttBeforeRow, true, true, false, true },
        { "after event", "delete", "DISABLED", ttAfterStatement, false, false, true, false },
        { "BEFORE STATEMENT", "UPDATE", "ENABLED", ttBeforeStatement, false, true, false, true },
        { "AFTER EACH ROW", "INSERT", "ENABLED", ttAfterRow, true, false, false, true },
        { "INSTEAD OF", "INSERT", "ENABLED", ttInsteadOf, true, false, false, true },
        { "COMPOUND", "INSERT", "ENABLED", ttCompound, true, false, false, true },
        { "CALL", "LOGON", "ENABLED", ttUnknown, false, false, false, true },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        fake.Server().AnswerQuery(QStringLiteral("_TRIGGERS where"),
            TextRows({ "OWNER", "TRIGGER_NAME", "TRIGGER_TYPE", "TRIGGERING_EVENT", "TABLE_OWNER", "TABLE_NAME",
                         "BASE_OBJECT_TYPE", "COLUMN_NAME", "WHEN_CLAUSE", "STATUS" },
                { { "SCOTT", "TRG", c.sType, c.sEvent, "SCOTT", "EMP", "TABLE", QVariant(), "new.ID > 0",
                    c.sStatus } }));
        const auto list = m_VendorOp.CreateTriggerList(Conn(), QStringLiteral("SCOTT.EMP"));
        ASSERT_EQ(list->Count(), 1);
        const auto trigger = list->GetTriggerInfo(0);
        EXPECT_EQ(trigger->Timing, c.Timing) << c.sType;
        EXPECT_EQ(trigger->UseInsert, c.bInsert) << c.sType;
        EXPECT_EQ(trigger->UseUpdate, c.bUpdate) << c.sType;
        EXPECT_EQ(trigger->UseDelete, c.bDelete) << c.sType;
        EXPECT_EQ(trigger->Enabled, c.bEnabled) << c.sType;
        EXPECT_TRUE(trigger->EnabledSupport);
        EXPECT_EQ(trigger->WhenExpression, QStringLiteral("new.ID > 0"));
    }
    // A failing trigger statement gives an empty list and no exception.
    TFakeVendorConnection &failing = Oracle();
    failing.Server().FailOn(QStringLiteral("_TRIGGERS where"), QStringLiteral("ORA-00942"));
    EXPECT_EQ(m_VendorOp.CreateTriggerList(failing.Connection(), QStringLiteral("SCOTT.EMP"))->Count(), 0);
}

// Covers public synonyms, table comments merged from two catalog views, and column comments
// reached through a synonym.
TEST_F(OracleFakeTest, SynonymsAndComments)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(QStringLiteral("SYNONYM_NAME, TABLE_OWNER, TABLE_NAME from DBA_SYNONYMS"),
        TextRows({ "SYNONYM_NAME", "TABLE_OWNER", "TABLE_NAME" }, { { "EMP", "SCOTT", "EMP" } }));
    // Each entry has the form name=owner.table, so the synonym can be looked up by the part before
    // the equals sign.
    EXPECT_EQ(m_VendorOp.CreatePublicSynonymList(Conn())->Items(), QStringList { QStringLiteral("EMP=SCOTT.EMP") });

    for (const bool bViewsFail : { false, true }) {
        TFakeVendorConnection &other = Oracle();
        other.Server().AnswerQuery(QStringLiteral("_TAB_COMMENTS"),
            TextRows({ "OWNER", "TABLE_NAME", "COMMENTS" },
                { { "SCOTT", "EMP", "table" }, { "SCOTT", "MV", "table of mv" } }));
        // SCOTT.MV appears in both answers with different texts. The materialized view's own
        // comment must replace the one read from _TAB_COMMENTS, so the two sources have to be
        // applied in that order.
        other.Server().AnswerQuery(QStringLiteral("_MVIEW_COMMENTS"),
            TextRows({ "OWNER", "MVIEW_NAME", "COMMENTS" }, { { "SCOTT", "MV", "mv" } }));
        if (bViewsFail)
            other.Server().FailOn(QStringLiteral("_MVIEW_COMMENTS"), QStringLiteral("ORA-00942"));
        const auto comments = m_VendorOp.CreateTableCommentList(Conn(), QString());
        EXPECT_EQ(comments->Get(QStringLiteral("SCOTT.EMP")), QStringLiteral("table"));
        // If the second statement fails, the comments already read are kept, and MV falls back to
        // the text from the first.
        EXPECT_EQ(comments->Get(QStringLiteral("SCOTT.MV")),
            bViewsFail ? QStringLiteral("table of mv") : QStringLiteral("mv"));
        // An empty schema means no filter at all, so neither statement may carry a bind.
        for (const TFakeStatement &statement : CatalogStatements())
            EXPECT_TRUE(statement.Params.empty()) << statement.sSql.toStdString();
    }

    // Column comments of a synonym: the private synonym, then the public one.
    for (const bool bPrivate : { true, false }) {
        TFakeVendorConnection &other = Oracle();
        other.Server().AnswerQuery(
            QStringLiteral("_COL_COMMENTS"), TextRows({ "COLUMN_NAME", "COMMENTS" }, { { "ID", "key" } }));
        // This empty answer serves the first comment query, made for SYN itself. Finding nothing
        // there is what starts the synonym lookup, and the query repeated for the resolved table
        // then gets the row scripted above.
        other.Server().AnswerQuery(QStringLiteral("_COL_COMMENTS"), TextRows({ "COLUMN_NAME", "COMMENTS" }, {}), true);
        other.Server().AnswerQuery(bPrivate ? QStringLiteral("OWNER = :pSchemaName and SYNONYM_NAME")
                                            : QStringLiteral("OWNER = 'PUBLIC' and SYNONYM_NAME"),
            TextRows({ "TABLE_OWNER", "TABLE_NAME" }, { { "HR", "EMPLOYEES" } }));
        const auto comments = m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("SYN"));
        EXPECT_EQ(comments->Get(QStringLiteral("ID")), QStringLiteral("key"));
        const std::vector<TFakeStatement> statements = CatalogStatements();
        // The private path takes three statements: comments of SYN, private synonym, comments of
        // HR.EMPLOYEES. The public path adds a fourth, as the private lookup is tried first and
        // finds nothing.
        ASSERT_EQ(statements.size(), bPrivate ? 3U : 4U);
        if (!bPrivate) {
            // The public lookup has its owner fixed as PUBLIC in the text, so the name is its only
            // bind.
            EXPECT_EQ(Binds(statements[2]), QStringList { QStringLiteral("pTableName=SYN") });
        }
        EXPECT_EQ(Binds(statements.back()),
            QStringList({ QStringLiteral("pSchemaName=HR"), QStringLiteral("pTableName=EMPLOYEES") }));
    }
}

// The schema's objects and its database links come from separate queries and are merged into one
// list sorted by name: the rows arrive as SEQ_B, PKG, SEQ_A and end up after LNK as PKG, SEQ_A,
// SEQ_B.
TEST_F(OracleFakeTest, ObjectListsOfTheDatabaseTree)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Connection().SetOracleDictionaryType(QStringLiteral("ALL"));
    fake.Server().AnswerQuery(QStringLiteral("from ALL_OBJECTS"),
        TextRows({ "OWNER", "OBJECT_NAME", "OBJECT_TYPE" },
            { { "SCOTT", "SEQ_B", "SEQUENCE" }, { "SCOTT", "PKG", "PACKAGE" }, { "SCOTT", "SEQ_A", "SEQUENCE" } }));
    // Even with the dictionary type set to ALL, links are first sought in the DBA view. Its error
    // is absorbed and the ALL view is asked instead, which accounts for the second and third of
    // the three statements.
    fake.Server().FailOn(QStringLiteral("from DBA_DB_LINKS"), QStringLiteral("ORA-00942"));
    fake.Server().AnswerQuery(QStringLiteral("from ALL_DB_LINKS"),
        TextRows({ "OWNER", "OBJECT_NAME", "OBJECT_TYPE" }, { { "SCOTT", "LNK.EXAMPLE.COM", "DATABASE LINK" } }));
    const auto objects = m_VendorOp.CreateObjectList(Conn(), QStringLiteral("O'K"));
    EXPECT_EQ(objects->ObjectList().Keys(),
        QStringList({ QStringLiteral("SCOTT.LNK.EXAMPLE.COM"), QStringLiteral("SCOTT.PKG"),
            QStringLiteral("SCOTT.SEQ_A"), QStringLiteral("SCOTT.SEQ_B") }));
    // A link name may contain dots itself. The object name must stay whole and not be cut at a dot
    // of the combined key.
    EXPECT_EQ(objects->GetObjectInfo(0)->ObjectName, QStringLiteral("LNK.EXAMPLE.COM"));
    const QStringList ssSqls = CatalogSqls();
    ASSERT_EQ(ssSqls.size(), 3);
    EXPECT_TRUE(ssSqls[1].endsWith(QLatin1String("from DBA_DB_LINKS where OWNER = 'O''K'")));
    EXPECT_TRUE(ssSqls[2].endsWith(QLatin1String("from ALL_DB_LINKS where OWNER = 'O''K'")));

    TFakeVendorConnection &admin = Oracle();
    admin.Server().AnswerQuery(QStringLiteral("from DBA_ROLES"),
        TextRows({ "OBJECT_NAME", "OBJECT_TYPE" }, { { "DBA", "ROLE" }, { "CONNECT", "ROLE" } }));
    const auto adminObjects = m_VendorOp.CreateAdminObjectList(Conn());
    // Administrative objects have no owner in their keys, and the roles keep the order of their
    // rows, with DBA before CONNECT.
    EXPECT_EQ(adminObjects->ObjectList().Keys(), QStringList({ QStringLiteral("DBA"), QStringLiteral("CONNECT") }));
    const QStringList ssAdmin = CatalogSqls();
    // All six queries run even though only the roles query has rows scripted.
    ASSERT_EQ(ssAdmin.size(), 6);
    EXPECT_TRUE(ssAdmin[0].contains(QLatin1String("from DBA_USERS")));
    EXPECT_EQ(ssAdmin[5],
        QStringLiteral("select MEMBER as OBJECT_NAME, 'LOG FILE' as OBJECT_TYPE from V$LOGFILE order by "
                       "\"GROUP#\", MEMBER"));
    admin.Server().FailOn(QStringLiteral("from DBA_USERS"), QStringLiteral("ORA-00942"));
    // Here an error is passed on to the caller, in contrast to the links query above, which has
    // another view to turn to.
    EXPECT_THROW(m_VendorOp.CreateAdminObjectList(Conn()), std::exception);
}

TEST_F(OracleFakeTest, PropertyListsOfOneObject)
{
    const struct
    {
        const char *sVersion;
        const char *sName;
        const char *sType;
        const char *sSql;
    } cases[] = {
        { "19.0.0.0.0", "SCOTT.PKG.PROC", "PROCEDURE",
            "select * from DBA_PROCEDURES where OWNER='SCOTT' and OBJECT_NAME='PKG' and PROCEDURE_NAME ='PROC' " },
        { "19.0.0.0.0", "PROC", "PROCEDURE",
            "select * from DBA_PROCEDURES where OWNER='SCOTT' and OBJECT_NAME='PROC' and PROCEDURE_NAME is null" },
        { "19.0.0.0.0", "LNK", "DATABASE LINK", "select * from DBA_DB_LINKS where OWNER='PUBLIC' and DB_LINK='LNK'" },
        { "19.0.0.0.0", "O'X", "USER", "select * from DBA_USERS where USERNAME='O''X'" },
        { "9.2.0.1.0", "SCOTT.J", "JOB", "select * from DBA_OBJECTS where OWNER='SCOTT' and OBJECT_NAME='J'" },
        { "19.0.0.0.0", "SYS.W", "WINDOW", "where   WINDOW_NAME = 'W'" },
        { "19.0.0.0.0", "SCOTT.W", "WINDOW", "select * from DBA_OBJECTS where OWNER='SCOTT' and OBJECT_NAME='W'" },
        { "19.0.0.0.0", "SCOTT.S", "SEQUENCE",
            "select * from DBA_SEQUENCES where SEQUENCE_OWNER='SCOTT' and SEQUENCE_NAME='S'" },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle(c.sVersion);
        m_VendorOp.CreateExtendPropertyList(Conn(), QString::fromUtf8(c.sName), QLatin1String(c.sType));
        // Only the end of the statement is compared, so the WINDOW case can give just its closing
        // condition.
        EXPECT_TRUE(CatalogSqls().last().endsWith(QLatin1String(c.sSql))) << CatalogSqls().last().toStdString();
        EXPECT_TRUE(fake.Server().ProviderCalls.isEmpty());
    }

    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(QStringLiteral("from DBA_USERS"),
        TextRows({ "USERNAME", "PASSWORD", "ACCOUNT_STATUS" }, { { "SCOTT", "F80092FBCFFD6A10", "OPEN" } }));
    // Each column turns into a name=value line, but the value of PASSWORD is replaced by asterisks
    // so that the stored one does not show up in the list.
    EXPECT_EQ(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("SCOTT"), QStringLiteral("USER")),
        QStringList({ QStringLiteral("USERNAME=SCOTT"), QStringLiteral("PASSWORD=********"),
            QStringLiteral("ACCOUNT_STATUS=OPEN") }));
    fake.Server().AnswerQuery(QStringLiteral("from DBA_TABLES"), TextRows({ "OWNER", "TABLE_NAME" }, {}));
    // With no row the column names are still listed with empty values, which differs from the
    // failing statement below, where the list itself is empty.
    EXPECT_EQ(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("SCOTT.T"), QStringLiteral("TABLE")),
        QStringList({ QStringLiteral("OWNER="), QStringLiteral("TABLE_NAME=") }));
    fake.Server().FailOn(QStringLiteral("from DBA_VIEWS"), QStringLiteral("ORA-00942"));
    EXPECT_TRUE(
        m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("SCOTT.V"), QStringLiteral("VIEW")).isEmpty());
}
