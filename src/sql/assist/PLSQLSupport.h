#pragma once

#include "db/connection/ColumnList.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// One name declared in a PL/SQL block. The scopes keep the three free fields
// for the analyser without reading them.
struct TPLSQLVar
{
    QString VariableName;
    QString VariableType;
    QString OptionalText;
    int OptionalInt = 0;
};

// A record type: its fields as a column list.
class TRecordType : public TColumnList
{
public:
    // A field with its type text; a size written in it (VARCHAR2(20)) is read
    // from there.
    void AddMember(const QString &sMemberName, const QString &sTypeName);
};

// The names visible at one point of a PL/SQL block: a stack of scopes, one
// per nested block, plus the record types, which outlive their block.
class TPLSQLVarScopes
{
public:
    TPLSQLVarScopes() = default;
    TPLSQLVarScopes(const TPLSQLVarScopes &) = delete;
    TPLSQLVarScopes &operator=(const TPLSQLVarScopes &) = delete;

    void AddScope();
    // Drops the innermost scope with its names; nothing without a scope.
    void DelScope();
    int Count() const { return int(m_List.size()); }

    // Into the innermost scope; EListError when there is none.
    void AddVariable(
        const QString &sVariableName, const QString &sVariableType, const QString &sOptionalText, int nOptionalInt);
    // The innermost declaration of the name, ignoring case, or null.
    TPLSQLVar *GetVariable(const QString &sVariableName) const;
    // Every visible name, innermost scope first, each name once. The list is
    // this object's and is refilled by the next call.
    const std::vector<TPLSQLVar *> &GetVariableList();

    // Takes ownership of the record type.
    void AddRecordType(const QString &sRecordTypeName, std::unique_ptr<TRecordType> RecordType);
    // The first record type of the name, ignoring case, or null.
    TRecordType *GetRecordType(const QString &sRecordTypeName) const;

private:
    using TScope = std::vector<std::pair<QString, std::unique_ptr<TPLSQLVar>>>;

    std::vector<TScope> m_List;
    std::vector<std::pair<QString, std::unique_ptr<TRecordType>>> m_RecordTypes;
    std::vector<TPLSQLVar *> m_WorkVarList;
};
