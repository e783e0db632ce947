#include "db/connection/ColumnList.h"

std::shared_ptr<TColumnInfo> TColumnList::GetColumnInfo(const QString &sFieldName) const
{
    const qsizetype nIdx = m_ssList.IndexOf(sFieldName);
    if (nIdx < 0)
        throw EVelqError(QStringLiteral("Field name not found : ") + sFieldName);
    return GetColumnInfo(nIdx);
}

void TColumnList::AddColumnInfo(const QString &sColumnName, const QString &sType, TFieldType NDataType,
    const QString &sSize, std::int32_t nSize, std::int32_t nScale, bool bNotNull, const QString &sDefaultValue,
    bool bIsVirtualColumn, const QString &sVirtualColumnDef, const QString &sDBComment)
{
    auto info = std::make_shared<TColumnInfo>();
    info->SetName(sColumnName);
    info->SetDataType(sType);
    info->SetNDataType(NDataType);
    info->SetSize(sSize);
    info->SetnSize(nSize);
    info->SetnScale(nScale);
    info->SetIsNotNull(bNotNull);
    info->SetDefalutValue(sDefaultValue);
    info->SetIsVirtualColumn(bIsVirtualColumn);
    info->SetVirtualColumnDef(sVirtualColumnDef);
    info->SetDBComment(sDBComment);
    m_ssList.AddObject(sColumnName, std::move(info));
}
