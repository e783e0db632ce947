/*
 * Tests the scope stack that resolves PL/SQL variables: lookups go from the innermost scope
 * outwards and ignore case, and dropping a scope uncovers the names it hid. Record types are kept
 * apart from that stack.
 */
#include "core/ListErrors.h"
#include "sql/assist/PLSQLSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const std::vector<TPLSQLVar *> &vars)
{
    QStringList names;
    for (const TPLSQLVar *var : vars)
        names << var->VariableName + u':' + var->VariableType;
    return names;
}

TEST(PLSQLVarScopes, InnerNamesHideOuterOnesUntilTheirScopeEnds)
{
    TPLSQLVarScopes scopes;
    // A variable needs an open scope, so adding one before AddScope throws.
    EXPECT_THROW(scopes.AddVariable("x", "NUMBER", QString(), 11), EListError);
    scopes.DelScope(); // nothing to drop
    EXPECT_EQ(scopes.Count(), 0);

    scopes.AddScope();
    scopes.AddVariable("total", "NUMBER", QString(), 11);
    scopes.AddVariable("Name", "VARCHAR2", QString(), 11);
    scopes.AddVariable("NAME", "CHAR", QString(), 11); // the first declaration wins
    scopes.AddScope();
    scopes.AddVariable("name", "DATE", "cursor text", 12);
    scopes.AddVariable("i", "PLS_INTEGER", QString(), 11);

    EXPECT_EQ(scopes.GetVariable("NaMe")->VariableType, "DATE");
    EXPECT_EQ(scopes.GetVariable("name")->OptionalText, "cursor text");
    EXPECT_EQ(scopes.GetVariable("missing"), nullptr);
    // A reference to a list that the scopes own; the next call refills it, so copy what must last.
    const std::vector<TPLSQLVar *> &list = scopes.GetVariableList();
    // Inner scope first, each in order of declaration and with its declared spelling. The outer
    // Name is left out because name hides it.
    EXPECT_EQ(Names(list), QStringList({ "name:DATE", "i:PLS_INTEGER", "total:NUMBER" }));

    scopes.DelScope();
    EXPECT_EQ(scopes.GetVariable("NAME")->VariableType, "VARCHAR2");
    EXPECT_EQ(scopes.GetVariable("i"), nullptr);
    // The same list object, refilled.
    EXPECT_EQ(&scopes.GetVariableList(), &list);
    EXPECT_EQ(Names(list), QStringList({ "total:NUMBER", "Name:VARCHAR2" }));
}

TEST(PLSQLVarScopes, RecordTypesOutliveTheirBlock)
{
    TPLSQLVarScopes scopes;
    scopes.AddScope();
    scopes.AddScope();
    auto rec = std::make_unique<TRecordType>();
    rec->AddMember("id", "NUMBER");
    rec->AddMember("label", "VARCHAR2(20)");
    // The record moves into the scopes, so rec is empty from here on.
    scopes.AddRecordType("T_Row", std::move(rec));
    scopes.DelScope();
    scopes.DelScope();

    const TRecordType *found = scopes.GetRecordType("t_row");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Count(), 2);
    EXPECT_EQ(found->GetColumnInfo(1)->Name(), "label");
    // The size is read out of the type text, VARCHAR2(20).
    EXPECT_EQ(found->GetColumnInfo(1)->nSize(), 20);
    EXPECT_EQ(scopes.GetRecordType("other"), nullptr);
}

} // namespace
