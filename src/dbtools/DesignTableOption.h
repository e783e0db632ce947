#pragma once

#include <QString>
#include <QStringList>

class TKqExConnection;

// The physical table options of one product, read from the catalog and
// written as the texts that go inside (inner) and after (outer) the column
// parentheses of CREATE TABLE. Outer texts are lines each ended by a CR.
// Init and Load read the catalog and raise what the catalog raises, except
// where a reading says it absorbs its failure.
class TDesignOptionModel
{
public:
    virtual ~TDesignOptionModel() = default;
    // The lists of the product, then Load when a table is named.
    virtual void Init(TKqExConnection &, const QString &) { }
    virtual void Load(TKqExConnection &, const QString &) { }
    QString GetInnerOption() const { return QString(); }
    virtual QString GetOuterOption() const { return QString(); }
};

class TDesignOptionOracle : public TDesignOptionModel
{
public:
    void Init(TKqExConnection &Connection, const QString &sFullTableName) override;
    void Load(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetOuterOption() const override;

    QStringList ssTablespaces;
    QString sTablespace;
    QString sPctfree, sPctused, sInitrans, sMaxtrans;
    bool bLogging = true;
    QString sStorageInitial, sStorageNext, sStorageMinextents, sStorageMaxExtents, sStoragePctincrease,
        sStorageFreelist, sStorageFreelistGroups, sStorageBufferPool;
    // The loaded table is a temporary table: its storage controls are off.
    bool m_bTemporary = false;
    static const QStringList &BufferPools();
};

class TDesignOptionDB2 : public TDesignOptionModel
{
public:
    void Init(TKqExConnection &Connection, const QString &sFullTableName) override;
    void Load(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetOuterOption() const override;

    // An empty first entry, then every tablespace.
    QStringList ssTablespaces;
    QString sTableSpace, sIndexTableSpace, sLongTableSpace;
    bool bCompress = false;
    bool bValueCompression = false;
};

class TDesignOptionPostgreSQL : public TDesignOptionModel
{
public:
    void Init(TKqExConnection &Connection, const QString &sFullTableName) override;
    void Load(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetOuterOption() const override;
    // The reloptions text of pg_class into the storage values.
    void ReadRelOptions(const QString &sRelOptions);

    // An empty first entry, then every tablespace.
    QStringList ssTablespaces;
    QString sTableSpace;
    // "", "False" or "True".
    QString sAutovacuumEnabled;
    // The storage parameters other than autovacuum_enabled, in clause order.
    static const QStringList &ParameterNames();
    // One value per parameter name.
    QStringList ssValues = QStringList(ParameterNames().size());
};

class TDesignOptionMySQL : public TDesignOptionModel
{
public:
    void Init(TKqExConnection &Connection, const QString &sFullTableName) override;
    void Load(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetOuterOption() const override;

    // Each list: an empty first entry, then the server's or the fixed values.
    QStringList ssEngines, ssCollations;
    static const QStringList &RowFormats();
    QString sEngine, sRowFormat, sCollate, sAutoIncrement;
};
