#pragma once

#include "sql/assist/SQLCodeAssist.h"

class TERDocument;
class TEREntity;

// The code-assist engine over an ER document instead of a connection: the
// entities, views and subtypes of the diagram are its tables, their
// attributes its columns, so a view's query can be completed while no
// database is connected. It reads the document and never changes it, and
// keeps nothing between requests: every request starts from the document as
// it stands.
class TSQLCodeAssistER : public TSQLCodeAssist
{
public:
    TSQLCodeAssistER() = default;

    // Borrowed; assigned by the owner before every request.
    TERDocument *m_Document = nullptr;

    QString GetCurrentSchema() override { return QString(); }
    bool IsOmittableSchema(const QString &) override { return false; }
    std::unique_ptr<QStringList> CreateParameterList() override;
    // The DDL attributes of the entity (common attributes included), the
    // type as written in the diagram; size and scale from its brackets.
    std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sFullTableName) override;
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sFullTableName) override;
    // The own key attributes in attribute order, joined by ",".
    QString GetTablePrimaryKey(const QString &sFullTableName) override;
    // Own attribute physical name to logical name.
    std::unique_ptr<TCommentDictionary> CreateTableColumnLName(const QString &sFullTableName) override;
    // The entity's name as stored; an unknown name comes back unchanged.
    QString NormalizeTableName(const QString &sFullTableName) override;
    void CacheCheck() override { CodeListCacheClear(); }
    // The schema parts of the entity names, front-most object first,
    // duplicates kept.
    std::unique_ptr<TAssistNameList> CreateSchemaList() override;
    // Every entity, view and subtype, whatever schema is asked for.
    void EnumTable(
        const QString &sSchemaName, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList) override;
    // A diagram has no stored procedures.
    void EnumSP(const QString &, TAssistNameList &, TCommentDictionary &) override { }
    std::unique_ptr<TPublicSynonymList> CreatePublicSynonymList() override;
    void SepalateFullObjectName(const QString &sFullObjectName, QString &sSchemaName, QString &sObjectName) override;
    QString QuoteCharStart() override { return QStringLiteral("\""); }
    QString QuoteCharEnd() override { return QStringLiteral("\""); }

private:
    // The first entity, view or subtype of that name, case ignored.
    TEREntity *FindEntity(const QString &sFullTableName) const;
    // Calls Visit for every entity, view and subtype, front-most first.
    template<typename F> void ForEachEntity(F Visit) const;
};
