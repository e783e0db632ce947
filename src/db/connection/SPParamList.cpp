/*
 * Wraps the values of one parameter in a TSPParamInfo and appends it under the parameter's name,
 * so positions follow the order of the calls.
 */
#include "db/connection/SPParamList.h"

void TSPParamList::AddParamInfo(const QString &sParamName, TFieldType FieldType, const QString &sFieldTypeName,
    TParamDirection Direction, bool bOptional)
{
    auto info = std::make_shared<TSPParamInfo>();
    info->SetFieldName(sParamName);
    info->SetFieldType(FieldType);
    info->SetFieldTypeName(sFieldTypeName);
    info->SetDirection(Direction);
    info->SetOptional(bOptional);
    m_ssList.AddObject(sParamName, std::move(info));
}
