#include "db/connection/ColumnList.h"

#include "sql/SqlScanner.h"

namespace {

// Size and scale from the parenthesised part of a catalog type text:
// "NUMBER(10,2)" -> 10, 2; "VARCHAR2(30)" -> 30, 0; "VARCHAR(MAX)" keeps the
// size and gives scale 0. A part that is no integer keeps what was passed.
void ReadSizeFromType(const QString &sType, std::int32_t &nSize, std::int32_t &nScale)
{
    const qsizetype nOpen = sType.indexOf(u'(');
    if (nOpen < 0)
        return;
    // Nested groups and quoted text (enum('a)','b')) are stepped over; an
    // unclosed group runs to the end of the text.
    const int nAfter = SkipBracketGroup(sType, int(nOpen) + 1, false, true, TSqlQuoteRules(), false);
    const qsizetype nEnd = SqlCharAt(sType, nAfter - 1) == u')' ? nAfter - 2 : sType.size();
    const QString sInner = sType.mid(nOpen + 1, nEnd - nOpen - 1);

    const auto readInt = [](const QString &sText, std::int32_t &nValue) {
        bool bOk = false;
        const int n = sText.trimmed().toInt(&bOk);
        if (bOk)
            nValue = n;
    };
    const qsizetype nComma = sInner.indexOf(u',');
    if (nComma < 0) {
        readInt(sInner, nSize);
        nScale = 0;
    } else {
        readInt(sInner.left(nComma), nSize);
        readInt(sInner.mid(nComma + 1), nScale);
    }
}

} // namespace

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
    if (nSize < 0)
        ReadSizeFromType(sType, nSize, nScale);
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
