/*
 * Keeps variables in a stack of scopes, innermost last, and record types in a separate list that
 * dropping a scope leaves untouched. A scope has to be opened before a variable is added. Lookups
 * walk from the innermost scope outwards, so an inner variable hides an outer one of the same
 * name. Pointers handed out stay owned by these lists, and those to variables end with their
 * scope.
 */
#include "sql/assist/PLSQLSupport.h"

#include "core/FieldType.h"
#include "core/ListErrors.h"

#include <QSet>

void TRecordType::AddMember(const QString &sMemberName, const QString &sTypeName)
{
    AddColumnInfo(sMemberName, sTypeName, ftUnknown, QString(), -1, -1, false, QString(), false, QString(), QString());
}

void TPLSQLVarScopes::AddScope()
{
    m_List.emplace_back();
}

void TPLSQLVarScopes::DelScope()
{
    if (m_List.empty())
        return;
    // The work list may point into the scope that goes.
    m_WorkVarList.clear();
    m_List.pop_back();
}

void TPLSQLVarScopes::AddVariable(
    const QString &sVariableName, const QString &sVariableType, const QString &sOptionalText, int nOptionalInt)
{
    // With no scope open this checks index -1 against size 0, ahead of back(), which is undefined
    // on an empty vector.
    CheckListIndex(qsizetype(m_List.size()) - 1, qsizetype(m_List.size()));
    auto var = std::make_unique<TPLSQLVar>(TPLSQLVar { sVariableName, sVariableType, sOptionalText, nOptionalInt });
    m_List.back().emplace_back(sVariableName.toUpper(), std::move(var));
}

TPLSQLVar *TPLSQLVarScopes::GetVariable(const QString &sVariableName) const
{
    const QString sKey = sVariableName.toUpper();
    for (auto scope = m_List.rbegin(); scope != m_List.rend(); ++scope) {
        for (const auto &[sName, var] : *scope) {
            // Within one scope the variable added first wins.
            if (sName.compare(sKey, Qt::CaseInsensitive) == 0)
                return var.get();
        }
    }
    return nullptr;
}

const std::vector<TPLSQLVar *> &TPLSQLVarScopes::GetVariableList()
{
    // The returned reference is to this one list, so each call replaces what an earlier caller
    // still holds.
    m_WorkVarList.clear();
    QSet<QString> seen;
    for (auto scope = m_List.rbegin(); scope != m_List.rend(); ++scope) {
        for (const auto &[sName, var] : *scope) {
            const QString sFolded = sName.toCaseFolded();
            // An inner x is met before an outer X, so just the inner one is listed.
            if (seen.contains(sFolded))
                continue;
            seen.insert(sFolded);
            m_WorkVarList.push_back(var.get());
        }
    }
    return m_WorkVarList;
}

void TPLSQLVarScopes::AddRecordType(const QString &sRecordTypeName, std::unique_ptr<TRecordType> RecordType)
{
    m_RecordTypes.emplace_back(sRecordTypeName, std::move(RecordType));
}

TRecordType *TPLSQLVarScopes::GetRecordType(const QString &sRecordTypeName) const
{
    for (const auto &[sName, type] : m_RecordTypes) {
        // Of two record types with the same name, the earlier one is found.
        if (sName.compare(sRecordTypeName, Qt::CaseInsensitive) == 0)
            return type.get();
    }
    return nullptr;
}
