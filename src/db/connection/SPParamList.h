#pragma once

#include "core/FieldType.h"
#include "db/connection/NamedList.h"
#include "sql/ParamDirection.h"

#include <QList>

// One stored-procedure parameter.
class TSPParamInfo : public TCatalogItem
{
public:
    const QString &FieldName() const { return m_sFieldName; }
    void SetFieldName(const QString &s) { m_sFieldName = s; }
    TFieldType FieldType() const { return m_FieldType; }
    void SetFieldType(TFieldType t) { m_FieldType = t; }
    // The catalog's type name.
    const QString &FieldTypeName() const { return m_sFieldTypeName; }
    void SetFieldTypeName(const QString &s) { m_sFieldTypeName = s; }
    TParamDirection Direction() const { return m_Direction; }
    void SetDirection(TParamDirection d) { m_Direction = d; }
    // The parameter has a default and may be left out.
    bool Optional() const { return m_bOptional; }
    void SetOptional(bool b) { m_bOptional = b; }

private:
    QString m_sFieldName;
    TFieldType m_FieldType = ftUnknown;
    QString m_sFieldTypeName;
    TParamDirection m_Direction = pdUnknown;
    bool m_bOptional = false;
};

// Parameters of one procedure (one overload), keyed by parameter name.
class TSPParamList : public TCatalogList<TSPParamInfo>
{
public:
    TNamedList &ParamList() { return m_ssList; }
    const TNamedList &ParamList() const { return m_ssList; }
    qsizetype GetCount() const { return Count(); }
    // The overload this list describes.
    const QString &OverloadId() const { return m_sOverloadId; }
    void SetOverloadId(const QString &s) { m_sOverloadId = s; }

    // The parameter at a 0-based position; EListError outside the list.
    std::shared_ptr<TSPParamInfo> GetParamInfo(qsizetype nIdx) const { return Item(nIdx); }
    void AddParamInfo(const QString &sParamName, TFieldType FieldType, const QString &sFieldTypeName,
        TParamDirection Direction, bool bOptional);

private:
    QString m_sOverloadId;
};

// One parameter list per overload of a procedure, in the filler's order.
class TSPParamListOverloads
{
public:
    QList<std::shared_ptr<TSPParamList>> &Items() { return m_List; }
    const QList<std::shared_ptr<TSPParamList>> &Items() const { return m_List; }
    qsizetype Count() const { return m_List.size(); }

private:
    QList<std::shared_ptr<TSPParamList>> m_List;
};
