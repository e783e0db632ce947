#pragma once

#include "dbtools/DesignTableOption.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TGradationBox;
class TKqExConnection;

// The option page's frame of the table design window: placed on its parent
// and loaded by Init, it gives the CREATE TABLE option texts.
class IDesignTableOption
{
public:
    virtual ~IDesignTableOption() = default;
    // Fills the parent and loads the product's lists and, for an existing
    // table (a full name), its options. Raises what the catalog raises.
    virtual void Init(QWidget *Parent, TKqExConnection &Connection, const QString &sFullTableName) = 0;
    virtual QString GetInnerOption() const = 0;
    virtual QString GetOuterOption() const = 0;
};

// The base frame (the gradient background only) and what every product
// frame shares: the catalog reads of its model run on a worker while the
// window waits, then the model is shown in the controls.
class TfrDesignTableOption_Base : public QWidget, public IDesignTableOption
{
    Q_OBJECT
public:
    explicit TfrDesignTableOption_Base(QWidget *pOwner);
    void Init(QWidget *Parent, TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetInnerOption() const override { return QString(); }
    QString GetOuterOption() const override;

protected:
    TfrDesignTableOption_Base(QWidget *pOwner, std::shared_ptr<TDesignOptionModel> Model);
    // The model into the controls, and the controls into the model.
    virtual void ShowModel() { }
    virtual void ReadControls() const { }
    template <class T> T &ModelAs() const { return static_cast<T &>(*m_Model); }
    QWidget *Body() const;

private:
    std::shared_ptr<TDesignOptionModel> m_Model;
    TGradationBox *m_Background = nullptr;
};

class TfrDesignTableOption_Oracle : public TfrDesignTableOption_Base
{
    Q_OBJECT
public:
    explicit TfrDesignTableOption_Oracle(QWidget *pOwner);
    TDesignOptionOracle &Model() const { return ModelAs<TDesignOptionOracle>(); }

    QComboBox *cmbTablespace = nullptr;
    QLineEdit *txPctfree = nullptr, *txPctused = nullptr, *txInitrans = nullptr, *txMaxtrans = nullptr;
    QCheckBox *ckLogging = nullptr;
    QLineEdit *txStorageInitial = nullptr, *txStorageNext = nullptr, *txStorageMinextents = nullptr,
              *txStorageMaxExtents = nullptr, *txStoragePctincrease = nullptr, *txStorageFreelist = nullptr,
              *txStorageFreelistGroups = nullptr;
    QComboBox *cmbStorageBufferPool = nullptr;

protected:
    void ShowModel() override;
    void ReadControls() const override;

private:
    QList<QLineEdit *> Edits() const;
};

class TfrDesignTableOption_DB2 : public TfrDesignTableOption_Base
{
    Q_OBJECT
public:
    explicit TfrDesignTableOption_DB2(QWidget *pOwner);
    TDesignOptionDB2 &Model() const { return ModelAs<TDesignOptionDB2>(); }

    QComboBox *cmbTableSpace = nullptr, *cmbIndexTableSpace = nullptr, *cmbLongTableSpace = nullptr;
    QCheckBox *ckCompress = nullptr, *ckValueCompression = nullptr;

protected:
    void ShowModel() override;
    void ReadControls() const override;
};

class TfrDesignTableOption_PostgreSQL : public TfrDesignTableOption_Base
{
    Q_OBJECT
public:
    explicit TfrDesignTableOption_PostgreSQL(QWidget *pOwner);
    TDesignOptionPostgreSQL &Model() const { return ModelAs<TDesignOptionPostgreSQL>(); }

    QComboBox *cmbTableSpace = nullptr;
    QLineEdit *txFillfactor = nullptr;
    QComboBox *cmbAutovacuumEnabled = nullptr;
    // The other storage parameters, in the model's order after fillfactor
    // (txAutovacuumVacuumThreshold ... txAutovacuumFreezeTableAge).
    QList<QLineEdit *> m_lstParameterEdits;

protected:
    void ShowModel() override;
    void ReadControls() const override;
};

class TfrDesignTableOption_MySQL : public TfrDesignTableOption_Base
{
    Q_OBJECT
public:
    explicit TfrDesignTableOption_MySQL(QWidget *pOwner);
    TDesignOptionMySQL &Model() const { return ModelAs<TDesignOptionMySQL>(); }

    QComboBox *cmbEngine = nullptr, *cmbRowFormat = nullptr, *cmbCollate = nullptr;
    QLineEdit *txAutoIncrement = nullptr;

protected:
    void ShowModel() override;
    void ReadControls() const override;
};
