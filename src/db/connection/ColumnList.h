#pragma once

#include "core/FieldType.h"
#include "db/connection/NamedList.h"

#include <cstdint>

// The field sub-type of a small-integer column that the product declares as
// its Boolean (MySQL/MariaDB tinyint(1) and BOOLEAN): shown and written as
// the number it holds; an import also reads true and false into it.
inline constexpr int kSubTypeBooleanInteger = 32010;

// One column of a table.
class TColumnInfo : public TCatalogItem
{
public:
    const QString &Name() const { return m_sName; }
    void SetName(const QString &s) { m_sName = s; }
    // The type as the catalog writes it, with any length, precision and scale.
    const QString &DataType() const { return m_sType; }
    void SetDataType(const QString &s) { m_sType = s; }
    TFieldType NDataType() const { return m_nNType; }
    void SetNDataType(TFieldType t) { m_nNType = t; }
    // The size as display text.
    const QString &Size() const { return m_sSize; }
    void SetSize(const QString &s) { m_sSize = s; }
    // Length or precision; negative when unknown.
    std::int32_t nSize() const { return m_nSize; }
    void SetnSize(std::int32_t n) { m_nSize = n; }
    std::int32_t nScale() const { return m_nScale; }
    void SetnScale(std::int32_t n) { m_nScale = n; }
    bool IsNotNull() const { return m_bNotNull; }
    void SetIsNotNull(bool b) { m_bNotNull = b; }
    // The default expression (the name's spelling is kept for its callers).
    const QString &DefalutValue() const { return m_sDefaultValue; }
    void SetDefalutValue(const QString &s) { m_sDefaultValue = s; }
    // A computed column, with its expression.
    bool IsVirtualColumn() const { return m_bIsVirtualColumn; }
    void SetIsVirtualColumn(bool b) { m_bIsVirtualColumn = b; }
    const QString &VirtualColumnDef() const { return m_sVirtualColumnDef; }
    void SetVirtualColumnDef(const QString &s) { m_sVirtualColumnDef = s; }
    const QString &DBComment() const { return m_sDBComment; }
    void SetDBComment(const QString &s) { m_sDBComment = s; }
    // An integer column the product declares as its Boolean
    // (kSubTypeBooleanInteger).
    bool IsBooleanInteger() const { return m_bBooleanInteger; }
    void SetIsBooleanInteger(bool b) { m_bBooleanInteger = b; }

private:
    QString m_sName;
    QString m_sType;
    TFieldType m_nNType = ftUnknown;
    QString m_sSize;
    std::int32_t m_nSize = 0;
    std::int32_t m_nScale = 0;
    bool m_bNotNull = false;
    QString m_sDefaultValue;
    bool m_bIsVirtualColumn = false;
    QString m_sVirtualColumnDef;
    QString m_sDBComment;
    bool m_bBooleanInteger = false;
};

// Columns of one table, keyed by column name.
class TColumnList : public TCatalogList<TColumnInfo>
{
public:
    TNamedList &ColumnList() { return m_ssList; }
    const TNamedList &ColumnList() const { return m_ssList; }

    // The column at a 0-based position; EListError outside the list.
    std::shared_ptr<TColumnInfo> GetColumnInfo(qsizetype nIdx) const { return Item(nIdx); }
    // The first column keyed sFieldName without regard to case; raises
    // "Field name not found : <name>" when there is none.
    std::shared_ptr<TColumnInfo> GetColumnInfo(const QString &sFieldName) const;

    // Stores the column as given. When nSize is negative, size and scale are
    // read from the parenthesised part of sType ("NUMBER(10,2)" gives 10 and
    // 2); an unreadable part keeps what was passed.
    void AddColumnInfo(const QString &sColumnName, const QString &sType, TFieldType NDataType, const QString &sSize,
        std::int32_t nSize, std::int32_t nScale, bool bNotNull, const QString &sDefaultValue, bool bIsVirtualColumn,
        const QString &sVirtualColumnDef, const QString &sDBComment);

    // Set by the filler once it has put the comments into DBComment.
    bool WithComment() const { return m_bWithComment; }
    void SetWithComment(bool b) { m_bWithComment = b; }
    // The primary-key column names as comma text.
    const QString &PrimaryKeys() const { return m_sPrimaryKeys; }
    void SetPrimaryKeys(const QString &s) { m_sPrimaryKeys = s; }

private:
    bool m_bWithComment = false;
    QString m_sPrimaryKeys;
};
