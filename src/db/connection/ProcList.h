#pragma once

#include "db/connection/NamedList.h"

enum TProcType
{
    ptProcedure,
    ptFunction
};

// One stored procedure or function.
class TProcInfo : public TCatalogItem
{
public:
    const QString &SchemaName() const { return m_sSchemaName; }
    void SetSchemaName(const QString &s) { m_sSchemaName = s; }
    const QString &ProcName() const { return m_sProcName; }
    void SetProcName(const QString &s) { m_sProcName = s; }
    TProcType ProcType() const { return m_ProcType; }
    void SetProcType(TProcType t) { m_ProcType = t; }
    // Tells overloads of one name apart; "" when the database has none.
    const QString &OverloadId() const { return m_sOverloadId; }
    void SetOverloadId(const QString &s) { m_sOverloadId = s; }
    const QString &ReturnTypeName() const { return m_sReturnTypeName; }
    void SetReturnTypeName(const QString &s) { m_sReturnTypeName = s; }
    // The argument list as display text.
    const QString &Args() const { return m_sArgs; }
    void SetArgs(const QString &s) { m_sArgs = s; }
    bool Valid() const { return m_bValid; }
    void SetValid(bool b) { m_bValid = b; }

private:
    QString m_sSchemaName;
    QString m_sProcName;
    TProcType m_ProcType = ptProcedure;
    QString m_sOverloadId;
    QString m_sReturnTypeName;
    QString m_sArgs;
    bool m_bValid = false;
};

// Procedures and functions, keyed by their full name.
class TProcList : public TCatalogList<TProcInfo>
{
public:
    TNamedList &ProcList() { return m_ssList; }
    const TNamedList &ProcList() const { return m_ssList; }

    // The entry at a 0-based position; EListError outside the list.
    std::shared_ptr<TProcInfo> GetProcInfo(qsizetype nIdx) const { return Item(nIdx); }
    void AddProcInfo(const QString &sFullProcName, const QString &sSchemaName, const QString &sProcName,
        const QString &sOverloadId, TProcType ProcType, bool bValid, const QString &sReturnTypeName,
        const QString &sArgs);
    // Orders the entries by schema, then name (see SortByQualifiedName).
    void Sort() { SortByQualifiedName(m_ssList); }
};
