/*
 * Builds the option pages of the table design window for Oracle, Db2, PostgreSQL and MySQL on one
 * base frame. Each product frame hands its own model type to the base constructor and lays its
 * controls out in the shared body. Init loads the model on a worker and then calls ShowModel to
 * fill the controls; GetOuterOption goes the other way, calling ReadControls before it asks the
 * model for its text. The model is the only state that both directions share, and it sits in a
 * shared pointer because a worker may outlive the wait.
 */
#include "dbtools/frDesignTableOption.h"

#include "shell/CatalogWait.h"
#include "ui/components/GradationBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The forms keep fields at their size hint, so the minimum width is what keeps a combo with short
// or no entries wide enough.
QComboBox *PickCombo(QWidget *pParent, const char *pName, bool bEditable = false)
{
    auto *pCombo = new QComboBox(pParent);
    pCombo->setObjectName(QLatin1String(pName));
    pCombo->setEditable(bEditable);
    pCombo->setMinimumWidth(200);
    return pCombo;
}

QLineEdit *Edit(QWidget *pParent, const char *pName)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pName));
    pEdit->setMaximumWidth(160);
    return pEdit;
}

// The list replaces the combo's entries; the text selects its entry, or is
// the edit text of an editable combo.
void Fill(QComboBox *pCombo, const QStringList &ssItems, const QString &sText)
{
    pCombo->clear();
    pCombo->addItems(ssItems);
    // MatchFixedString ignores case: a model text "users" selects an entry "USERS", and
    // ReadControls later stores the entry's spelling.
    const int nIndex = pCombo->findText(sText, Qt::MatchFixedString);
    // Adding entries to an empty combo selects the first one by itself. A text that is not in the
    // list therefore has to clear the selection, or ReadControls would store an option the table
    // does not have.
    if (nIndex >= 0)
        pCombo->setCurrentIndex(nIndex);
    else if (pCombo->isEditable())
        pCombo->setEditText(sText);
    else
        pCombo->setCurrentIndex(-1);
}

QFormLayout *Form(QWidget *pBody)
{
    auto *pForm = new QFormLayout;
    pForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Index 0 puts the form above the stretch that the base constructor added, so the rows stay at
    // the top. The cast relies on the body's layout being the QVBoxLayout made there.
    static_cast<QVBoxLayout *>(pBody->layout())->insertLayout(0, pForm);
    return pForm;
}

} // namespace

// ---- Base

TfrDesignTableOption_Base::TfrDesignTableOption_Base(QWidget *pOwner)
    : TfrDesignTableOption_Base(pOwner, std::make_shared<TDesignOptionModel>())
{
    // This constructor serves the plain frame with the common model. The product frames use the
    // protected constructor and set their own object name.
    setObjectName(QStringLiteral("frDesignTableOption_Base"));
}

TfrDesignTableOption_Base::TfrDesignTableOption_Base(QWidget *pOwner, std::shared_ptr<TDesignOptionModel> Model)
    : QWidget(pOwner)
    , m_Model(std::move(Model))
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_Background = new TGradationBox(this);
    m_Background->setObjectName(QStringLiteral("GradationBox1"));
    auto *pBodyLayout = new QVBoxLayout(m_Background);
    // The stretch takes the spare height below whatever Form inserts before it.
    pBodyLayout->addStretch(1);
    pLayout->addWidget(m_Background);
}

QWidget *TfrDesignTableOption_Base::Body() const
{
    return m_Background;
}

void TfrDesignTableOption_Base::Init(QWidget *Parent, TKqExConnection &Connection, const QString &sFullTableName)
{
    // setParent hides a widget, which is why Init has to end with show().
    setParent(Parent);
    // A parent that already has a layout keeps it and its margins; the frame is just added to it.
    if (!Parent->layout()) {
        auto *pLayout = new QVBoxLayout(Parent);
        pLayout->setContentsMargins(0, 0, 0, 0);
    }
    Parent->layout()->addWidget(this);
    // After an Esc the worker finishes on its own: it keeps the model.
    const std::shared_ptr<TDesignOptionModel> model = m_Model;
    // The model and the table name are captured by value, but the connection by reference, so the
    // connection must live until the worker is done. If the wait raises, neither ShowModel nor
    // show() runs and the frame stays hidden.
    WaitForCatalogWork(Connection, [model, &Connection, sFullTableName] { model->Init(Connection, sFullTableName); });
    ShowModel();
    show();
}

QString TfrDesignTableOption_Base::GetOuterOption() const
{
    // The controls are read anew on each call, so the text follows the latest edits. ReadControls
    // can be const because it writes to the model behind the pointer, not to the frame.
    ReadControls();
    return m_Model->GetOuterOption();
}

// ---- Oracle

TfrDesignTableOption_Oracle::TfrDesignTableOption_Oracle(QWidget *pOwner)
    : TfrDesignTableOption_Base(pOwner, std::make_shared<TDesignOptionOracle>())
{
    setObjectName(QStringLiteral("frDesignTableOption_Oracle"));
    QWidget *p = Body();
    QFormLayout *pForm = Form(p);
    // Editable, so a tablespace missing from the list can still be typed, and Fill shows such a
    // name as edit text instead of dropping it.
    cmbTablespace = PickCombo(p, "cmbTablespace", true);
    pForm->addRow(QStringLiteral("表領域"), cmbTablespace);
    txPctfree = Edit(p, "txPctfree");
    txPctused = Edit(p, "txPctused");
    txInitrans = Edit(p, "txInitrans");
    txMaxtrans = Edit(p, "txMaxtrans");
    pForm->addRow(QStringLiteral("PCTFREE"), txPctfree);
    pForm->addRow(QStringLiteral("PCTUSED"), txPctused);
    pForm->addRow(QStringLiteral("INITRANS"), txInitrans);
    pForm->addRow(QStringLiteral("MAXTRANS"), txMaxtrans);
    ckLogging = new QCheckBox(QStringLiteral("ロギング"), p);
    ckLogging->setObjectName(QStringLiteral("ckLogging"));
    ckLogging->setChecked(true);
    pForm->addRow(QString(), ckLogging);
    auto *pStorage = new QGroupBox(QStringLiteral("記憶域"), p);
    pStorage->setObjectName(QStringLiteral("grpStorage"));
    auto *pStorageForm = new QFormLayout(pStorage);
    pStorageForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    txStorageInitial = Edit(pStorage, "txStorageInitial");
    txStorageNext = Edit(pStorage, "txStorageNext");
    txStorageMinextents = Edit(pStorage, "txStorageMinextents");
    txStorageMaxExtents = Edit(pStorage, "txStorageMaxExtents");
    txStoragePctincrease = Edit(pStorage, "txStoragePctincrease");
    txStorageFreelist = Edit(pStorage, "txStorageFreelist");
    txStorageFreelistGroups = Edit(pStorage, "txStorageFreelistGroups");
    // The labels pair with the edits below by position: index 2 gives "MINEXTENTS" to
    // txStorageMinextents. A new parameter has to go into both lists at the same place.
    const char *const labels[] = { "INITIAL", "NEXT", "MINEXTENTS", "MAXEXTENTS", "PCTINCREASE", "FREELIST",
        "FREELIST GROUPS" };
    const QList<QLineEdit *> edits { txStorageInitial, txStorageNext, txStorageMinextents, txStorageMaxExtents,
        txStoragePctincrease, txStorageFreelist, txStorageFreelistGroups };
    for (int i = 0; i < edits.size(); ++i)
        pStorageForm->addRow(QLatin1String(labels[i]), edits.at(i));
    cmbStorageBufferPool = PickCombo(pStorage, "cmbStorageBufferPool");
    // The pool names are fixed, so they are added once here; ShowModel only selects among them.
    cmbStorageBufferPool->addItems(TDesignOptionOracle::BufferPools());
    pStorageForm->addRow(QStringLiteral("BUFFER_POOL"), cmbStorageBufferPool);
    pForm->addRow(pStorage);
}

// The order of this list is a contract: ShowModel's values and ReadControls' targets are matched
// to it by index alone. Index 4, for example, is txStorageInitial here and sStorageInitial in both
// of them. An edit added or moved here must be added or moved there too, or values end up in the
// wrong option.
QList<QLineEdit *> TfrDesignTableOption_Oracle::Edits() const
{
    return { txPctfree, txPctused, txInitrans, txMaxtrans, txStorageInitial, txStorageNext, txStorageMinextents,
        txStorageMaxExtents, txStoragePctincrease, txStorageFreelist, txStorageFreelistGroups };
}

void TfrDesignTableOption_Oracle::ShowModel()
{
    const TDesignOptionOracle &m = Model();
    Fill(cmbTablespace, m.ssTablespaces, m.sTablespace);
    const QStringList values { m.sPctfree, m.sPctused, m.sInitrans, m.sMaxtrans, m.sStorageInitial, m.sStorageNext,
        m.sStorageMinextents, m.sStorageMaxExtents, m.sStoragePctincrease, m.sStorageFreelist,
        m.sStorageFreelistGroups };
    const QList<QLineEdit *> edits = Edits();
    for (int i = 0; i < edits.size(); ++i) {
        edits.at(i)->setText(values.at(i));
        // For a temporary table the edits, the logging box and the buffer pool are shown but
        // locked; the tablespace combo stays usable.
        edits.at(i)->setEnabled(!m.m_bTemporary);
    }
    ckLogging->setChecked(m.bLogging);
    ckLogging->setEnabled(!m.m_bTemporary);
    // findText gives -1 for a pool it does not know, and max turns that into 0, the first entry.
    // ReadControls then stores that first entry in place of the unknown name.
    cmbStorageBufferPool->setCurrentIndex(std::max(0, int(cmbStorageBufferPool->findText(m.sStorageBufferPool))));
    cmbStorageBufferPool->setEnabled(!m.m_bTemporary);
}

// Disabled controls are read as well, so what ShowModel put into them for a temporary table goes
// back into the model.
void TfrDesignTableOption_Oracle::ReadControls() const
{
    TDesignOptionOracle &m = Model();
    m.sTablespace = cmbTablespace->currentText();
    // Pointers to the model's fields, in the order of Edits(), so that one loop can store all the
    // texts.
    QString *const targets[] = { &m.sPctfree, &m.sPctused, &m.sInitrans, &m.sMaxtrans, &m.sStorageInitial,
        &m.sStorageNext, &m.sStorageMinextents, &m.sStorageMaxExtents, &m.sStoragePctincrease, &m.sStorageFreelist,
        &m.sStorageFreelistGroups };
    const QList<QLineEdit *> edits = Edits();
    for (int i = 0; i < edits.size(); ++i)
        *targets[i] = edits.at(i)->text();
    m.bLogging = ckLogging->isChecked();
    m.sStorageBufferPool = cmbStorageBufferPool->currentText();
}

// ---- Db2

TfrDesignTableOption_DB2::TfrDesignTableOption_DB2(QWidget *pOwner)
    : TfrDesignTableOption_Base(pOwner, std::make_shared<TDesignOptionDB2>())
{
    setObjectName(QStringLiteral("frDesignTableOption_DB2"));
    QWidget *p = Body();
    QFormLayout *pForm = Form(p);
    // These combos are not editable: only a tablespace from the loaded list can be chosen.
    cmbTableSpace = PickCombo(p, "cmbTableSpace");
    cmbIndexTableSpace = PickCombo(p, "cmbIndexTableSpace");
    cmbLongTableSpace = PickCombo(p, "cmbLongTableSpace");
    pForm->addRow(QStringLiteral("表領域"), cmbTableSpace);
    pForm->addRow(QStringLiteral("インデックス表領域"), cmbIndexTableSpace);
    pForm->addRow(QStringLiteral("LONG 表領域"), cmbLongTableSpace);
    ckCompress = new QCheckBox(QStringLiteral("行圧縮"), p);
    ckCompress->setObjectName(QStringLiteral("ckCompress"));
    ckValueCompression = new QCheckBox(QStringLiteral("値圧縮"), p);
    ckValueCompression->setObjectName(QStringLiteral("ckValueCompression"));
    pForm->addRow(QString(), ckCompress);
    pForm->addRow(QString(), ckValueCompression);
}

// The three combos offer the same list of tablespaces. A name that is not in it, or an empty one,
// leaves its combo without a selection.
void TfrDesignTableOption_DB2::ShowModel()
{
    const TDesignOptionDB2 &m = Model();
    Fill(cmbTableSpace, m.ssTablespaces, m.sTableSpace);
    Fill(cmbIndexTableSpace, m.ssTablespaces, m.sIndexTableSpace);
    Fill(cmbLongTableSpace, m.ssTablespaces, m.sLongTableSpace);
    ckCompress->setChecked(m.bCompress);
    ckValueCompression->setChecked(m.bValueCompression);
}

// A combo without a selection gives an empty text, so a tablespace that was not found is stored as
// empty.
void TfrDesignTableOption_DB2::ReadControls() const
{
    TDesignOptionDB2 &m = Model();
    m.sTableSpace = cmbTableSpace->currentText();
    m.sIndexTableSpace = cmbIndexTableSpace->currentText();
    m.sLongTableSpace = cmbLongTableSpace->currentText();
    m.bCompress = ckCompress->isChecked();
    m.bValueCompression = ckValueCompression->isChecked();
}

// ---- PostgreSQL

TfrDesignTableOption_PostgreSQL::TfrDesignTableOption_PostgreSQL(QWidget *pOwner)
    : TfrDesignTableOption_Base(pOwner, std::make_shared<TDesignOptionPostgreSQL>())
{
    setObjectName(QStringLiteral("frDesignTableOption_PostgreSQL"));
    QWidget *p = Body();
    QFormLayout *pForm = Form(p);
    cmbTableSpace = PickCombo(p, "cmbTableSpace");
    pForm->addRow(QStringLiteral("表領域"), cmbTableSpace);
    auto *pGroup = new QGroupBox(QStringLiteral("格納パラメータ"), p);
    pGroup->setObjectName(QStringLiteral("grpStorageParameters"));
    auto *pGroupForm = new QFormLayout(pGroup);
    pGroupForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    txFillfactor = Edit(pGroup, "txFillfactor");
    pGroupForm->addRow(QStringLiteral("fillfactor (integer 10-100)"), txFillfactor);
    cmbAutovacuumEnabled = PickCombo(pGroup, "cmbAutovacuumEnabled");
    // The empty first entry lets the parameter stay unset, apart from False and True.
    cmbAutovacuumEnabled->addItems({ QString(), QStringLiteral("False"), QStringLiteral("True") });
    pGroupForm->addRow(QStringLiteral("autovacuum_enabled"), cmbAutovacuumEnabled);
    // The object names and the value kinds run in parallel, nine of each, and follow the model's
    // parameter order after fillfactor.
    const char *const names[] = { "txAutovacuumVacuumThreshold", "txAutovacuumVacuumScaleFactor",
        "txAutovacuumAnalyzeThreshold", "txAutovacuumAnalyzeScaleFactor", "txAutovacuumVacuumCostDelay",
        "txAutovacuumVacuumCostLimit", "txAutovacuumFreezeMinAge", "txAutovacuumFreezeMaxAge",
        "txAutovacuumFreezeTableAge" };
    const char *const kinds[] = { "integer", "float4", "integer", "float4", "integer", "integer", "integer", "integer",
        "integer" };
    for (int i = 0; i < int(std::size(names)); ++i) {
        QLineEdit *pEdit = Edit(pGroup, names[i]);
        m_lstParameterEdits << pEdit;
        // Place 0 of the model's names belongs to fillfactor, hence i + 1: the first edit (i = 0)
        // takes name 1 and the last (i = 8) name 9. ShowModel and ReadControls shift ssValues by
        // the same one.
        pGroupForm->addRow(TDesignOptionPostgreSQL::ParameterNames().at(i + 1) + QStringLiteral(" (")
                + QLatin1String(kinds[i]) + u')',
            pEdit);
    }
    pForm->addRow(pGroup);
}

void TfrDesignTableOption_PostgreSQL::ShowModel()
{
    const TDesignOptionPostgreSQL &m = Model();
    Fill(cmbTableSpace, m.ssTablespaces, m.sTableSpace);
    // ssValues has to hold a value for each parameter, ten in all, since at() does not allow an
    // index past the end.
    txFillfactor->setText(m.ssValues.at(0));
    for (int i = 0; i < m_lstParameterEdits.size(); ++i)
        m_lstParameterEdits.at(i)->setText(m.ssValues.at(i + 1));
    // A value other than False or True falls back to index 0, the empty entry.
    cmbAutovacuumEnabled->setCurrentIndex(std::max(0, int(cmbAutovacuumEnabled->findText(m.sAutovacuumEnabled))));
}

// The typed values are trimmed, so an edit holding only spaces counts as empty. autovacuum_enabled
// is kept apart from ssValues, in a field of its own.
void TfrDesignTableOption_PostgreSQL::ReadControls() const
{
    TDesignOptionPostgreSQL &m = Model();
    m.sTableSpace = cmbTableSpace->currentText();
    m.ssValues[0] = txFillfactor->text().trimmed();
    for (int i = 0; i < m_lstParameterEdits.size(); ++i)
        m.ssValues[i + 1] = m_lstParameterEdits.at(i)->text().trimmed();
    m.sAutovacuumEnabled = cmbAutovacuumEnabled->currentText();
}

// ---- MySQL

TfrDesignTableOption_MySQL::TfrDesignTableOption_MySQL(QWidget *pOwner)
    : TfrDesignTableOption_Base(pOwner, std::make_shared<TDesignOptionMySQL>())
{
    setObjectName(QStringLiteral("frDesignTableOption_MySQL"));
    QWidget *p = Body();
    QFormLayout *pForm = Form(p);
    cmbEngine = PickCombo(p, "cmbEngine");
    cmbRowFormat = PickCombo(p, "cmbRowFormat");
    // ShowModel fills this combo again with the same list; Fill clears it first, so the formats do
    // not appear twice.
    cmbRowFormat->addItems(TDesignOptionMySQL::RowFormats());
    cmbCollate = PickCombo(p, "cmbCollate");
    txAutoIncrement = Edit(p, "txAutoIncrement");
    pForm->addRow(QStringLiteral("エンジン"), cmbEngine);
    pForm->addRow(QStringLiteral("行フォーマット"), cmbRowFormat);
    pForm->addRow(QStringLiteral("照合順序"), cmbCollate);
    pForm->addRow(QStringLiteral("自動インクリメント値"), txAutoIncrement);
}

// The engines and collations come from the loaded model, while the row formats are a fixed list.
// An engine, format or collation missing from its list is shown as no selection.
void TfrDesignTableOption_MySQL::ShowModel()
{
    const TDesignOptionMySQL &m = Model();
    Fill(cmbEngine, m.ssEngines, m.sEngine);
    Fill(cmbRowFormat, TDesignOptionMySQL::RowFormats(), m.sRowFormat);
    Fill(cmbCollate, m.ssCollations, m.sCollate);
    txAutoIncrement->setText(m.sAutoIncrement);
}

// The combo texts are stored as listed; only the typed auto-increment value is trimmed.
void TfrDesignTableOption_MySQL::ReadControls() const
{
    TDesignOptionMySQL &m = Model();
    m.sEngine = cmbEngine->currentText();
    m.sRowFormat = cmbRowFormat->currentText();
    m.sCollate = cmbCollate->currentText();
    m.sAutoIncrement = txAutoIncrement->text().trimmed();
}
