/*
 * Turns the values of one procedure or function into a TProcInfo appended under its full name;
 * overloads may share that key, and a new entry goes last even after Sort.
 */
#include "db/connection/ProcList.h"

void TProcList::AddProcInfo(const QString &sFullProcName, const QString &sSchemaName, const QString &sProcName,
    const QString &sOverloadId, TProcType ProcType, bool bValid, const QString &sReturnTypeName, const QString &sArgs)
{
    auto info = std::make_shared<TProcInfo>();
    info->SetSchemaName(sSchemaName);
    info->SetProcName(sProcName);
    info->SetOverloadId(sOverloadId);
    info->SetProcType(ProcType);
    info->SetValid(bValid);
    info->SetReturnTypeName(sReturnTypeName);
    info->SetArgs(sArgs);
    m_ssList.AddObject(sFullProcName, std::move(info));
}
