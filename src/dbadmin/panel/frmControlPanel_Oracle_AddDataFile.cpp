/*
 * Adds one file to an existing tablespace through a modal dialog. The caller sets the connection,
 * the tablespace name and the temporary flag, then calls ShowModal, which asks the server for its
 * default file destination before the dialog appears. OK turns the inputs into one statement,
 * executes it through Run and closes with mrOk, so that result means the statement went through.
 */
#include "dbadmin/panel/frmControlPanel_Oracle_AddDataFile.h"

#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include <memory>

TfrmControlPanel_Oracle_AddDataFile::TfrmControlPanel_Oracle_AddDataFile(QWidget *pParent)
    : TAdminDialog(
        QStringLiteral("frmControlPanel_Oracle_AddDataFile"), QStringLiteral("データファイルの追加"), false, pParent)
{
    txTableSpaceName = new QLineEdit(GradationBox1);
    txTableSpaceName->setObjectName(QStringLiteral("txTableSpaceName"));
    txTableSpaceName->setReadOnly(true);
    m_pForm->addRow(QStringLiteral("表領域の名前"), txTableSpaceName);
    DataFile = std::make_unique<TOracleDataFileGroup>(GradationBox1, QString());
    m_pForm->addRow(DataFile->Group);
    const auto enable = [this] {
        GuardHandler([this] { EnableSettings(); });
    };
    connect(DataFile->ckDataFileAutoExtend, &QCheckBox::toggled, this, enable);
    connect(DataFile->ckUsingOMF, &QCheckBox::toggled, this, enable);
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    EnableSettings();
    resize(560, 340);
}

TfrmControlPanel_Oracle_AddDataFile::~TfrmControlPanel_Oracle_AddDataFile() = default;

QString TfrmControlPanel_Oracle_AddDataFile::TableSpaceName() const
{
    return txTableSpaceName->text();
}

void TfrmControlPanel_Oracle_AddDataFile::SetTableSpaceName(const QString &sName)
{
    txTableSpaceName->setText(sName);
}

int TfrmControlPanel_Oracle_AddDataFile::ShowModal()
{
    if (m_Connection) {
        // The work captures the shared pointer by value, so the string lives as long as either
        // side holds it. It is read only after Run has returned.
        auto Answer = std::make_shared<QString>();
        Run([Answer](TKqExConnection &Connection) { *Answer = Connection.Query1(OracleStorageSql::DbCreateFileDest); });
        m_sDbCreateFileDest = *Answer;
        if (!m_sDbCreateFileDest.isEmpty())
            DataFile->ckUsingOMF->setChecked(true);
    }
    // Called even though a toggled box leads here too: with an empty destination the box is not
    // touched and no signal comes.
    EnableSettings();
    return exec();
}

void TfrmControlPanel_Oracle_AddDataFile::EnableSettings()
{
    DataFile->EnableSettings();
}

void TfrmControlPanel_Oracle_AddDataFile::btOkClick()
{
    // Without a connection OK does nothing and the dialog stays open.
    if (!m_Connection)
        return;
    // The text is complete before the work starts, so the work holds only a string and touches no
    // control.
    const QString sSql
        = OracleAddDataFileStatement(m_Connection->SafedIdentifier(TableSpaceName()), m_bTemporary, DataFile->Spec());
    Run([sSql](TKqExConnection &Connection) { Connection.ExecuteSQL(sSql); });
    done(mrOk);
}
