/*
 * Offers a name, a character set and a matching collation for a new database, and creates nothing
 * itself. Initialize fills the character sets and then calls cbCharsetChange, which also runs on
 * each later change of the character set. Both read through Run and log a failed read, so the
 * dialog stays usable for its name.
 */
#include "dbadmin/panel/frmControlPanel_MySQL_CreateDatabase.h"

#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/MySqlAdminStatements.h"
#include "ui/components/GradationBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <memory>

namespace {

// Runs inside the job. The data set is destroyed on return, so only the rows leave the worker's
// call.
TPanelRows ReadRows(TKqExConnection &Connection, const QString &sSql)
{
    const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(sSql, nullptr, true);
    return ReadPanelRows(*DataSet);
}

} // namespace

TfrmControlPanel_MySQL_CreateDatabase::TfrmControlPanel_MySQL_CreateDatabase(QWidget *pParent)
    : TAdminDialog(QStringLiteral("frmControlPanel_MySQL_CreateDatabase"),
        QStringLiteral("frmControlPanel_MySQL_CreateDatabase"), true, pParent)
{
    txDatabaseName = new QLineEdit(QStringLiteral("new_database_name"), GradationBox1);
    txDatabaseName->setObjectName(QStringLiteral("txDatabaseName"));
    cbCharset = NewFreeTextCombo(GradationBox1, QStringLiteral("cbCharset"));
    cbCollation = NewFreeTextCombo(GradationBox1, QStringLiteral("cbCollation"));
    m_pForm->addRow(QStringLiteral("データベース名"), txDatabaseName);
    m_pForm->addRow(QStringLiteral("文字セット"), cbCharset);
    m_pForm->addRow(QStringLiteral("照合"), cbCollation);
    connect(cbCharset, &QComboBox::currentTextChanged, this, [this] { cbCharsetChange(); });
    resize(420, 170);
}

void TfrmControlPanel_MySQL_CreateDatabase::Initialize(TKqExConnection *pConnection)
{
    m_Connection = pConnection;
    // The cached collations belong to the previous connection.
    m_Collations.reset();
    // Clearing and filling the combo would otherwise fire cbCharsetChange for passing values; it
    // is called once at the end instead.
    const QSignalBlocker Block(cbCharset);
    cbCharset->clear();
    cbCollation->clear();
    cbCollation->addItem(QString());
    cbCollation->setCurrentIndex(0);
    try {
        auto Rows = std::make_shared<TPanelRows>();
        Run([Rows](
                TKqExConnection &Connection) { *Rows = ReadRows(Connection, QStringLiteral("show character set")); });
        const QStringList ssCharsets = MySqlCharsetItems(*Rows);
        cbCharset->addItems(ssCharsets);
        cbCharset->setCurrentIndex(MySqlDefaultCharsetIndex(ssCharsets));
    } catch (const EVelqAbort &) {
        // An abort goes to the caller and leaves both lists enabled, unlike a failed read.
        throw;
    } catch (const std::exception &e) {
        GlobalLogger().WriteDebug(QStringLiteral("show character set: ") + ExceptionMessage(e));
        cbCharset->setEnabled(false);
        cbCollation->setEnabled(false);
        return;
    }
    cbCharsetChange();
}

void TfrmControlPanel_MySQL_CreateDatabase::cbCharsetChange()
{
    // The single empty item comes first, so that an empty character set or a failed read still
    // leaves a valid selection.
    cbCollation->clear();
    cbCollation->addItem(QString());
    cbCollation->setCurrentIndex(0);
    if (cbCharset->currentText().isEmpty())
        return;
    try {
        if (!m_Collations) {
            auto Rows = std::make_shared<TPanelRows>();
            Run([Rows](
                    TKqExConnection &Connection) { *Rows = ReadRows(Connection, QStringLiteral("show collation")); });
            // Set only after the read succeeded, so a failure is tried again at the next change,
            // while a success serves every later character set.
            m_Collations = *Rows;
        }
        const TMySqlCollations Of = MySqlCollationItems(*m_Collations, cbCharset->currentText());
        // The empty item is replaced only once the new items are worked out.
        cbCollation->clear();
        cbCollation->addItems(Of.ssItems);
        cbCollation->setCurrentIndex(Of.nSelected);
    } catch (const std::exception &e) {
        GlobalLogger().WriteDebug(QStringLiteral("show collation: ") + ExceptionMessage(e));
    }
}
