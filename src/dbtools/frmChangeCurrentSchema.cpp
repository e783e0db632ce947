/*
 * Offers a connection's schemas in a fixed-size combo box dialog and applies the one picked. The
 * constructor only builds the controls; ShowModalEx fills them from the connection, so one form
 * can serve several calls and connections. Catalog reads and the schema change both go through
 * WaitForCatalogWork.
 */
#include "dbtools/frmChangeCurrentSchema.h"

#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

TfrmChangeCurrentSchema::TfrmChangeCurrentSchema(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmChangeCurrentSchema"));
    GradationBox1 = CreateDialogBackground(*this);
    cmbSchema = new QComboBox(GradationBox1);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    cmbSchema->setEditable(false);
    cmbSchema->setMinimumWidth(320);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(12, 12, 12, 10);
    pLayout->addWidget(cmbSchema);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    setFixedSize(sizeHint());
    SetupOkCancelButtons(*btOk, *btCancel);
}

int TfrmChangeCurrentSchema::ShowModalEx(TKqExConnection &Connection)
{
    setWindowTitle(QStringLiteral("カレントスキーマを変更します - %1").arg(Connection.DatabaseName()));
    auto schemas = std::make_shared<QStringList>();
    auto current = std::make_shared<QString>();
    // The results live in shared strings captured by value, so the work holds them itself; the
    // combo box is filled only after the wait.
    WaitForCatalogWork(Connection, [&Connection, schemas, current] {
        *current = Connection.GetCurrentSchema();
        *schemas = Connection.CreateSchemaList();
    });
    cmbSchema->clear();
    cmbSchema->addItems(*schemas);
    // An unlisted schema gives index -1, which leaves the combo box without a selection and its
    // text empty.
    cmbSchema->setCurrentIndex(int(schemas->indexOf(*current)));
    CenterDialog(*this, nullptr, true);
    const int nResult = exec();
    const QString sSchema = cmbSchema->currentText();
    // With nothing selected, OK changes no schema, yet the caller still gets mrOk.
    if (nResult == mrOk && !sSchema.isEmpty())
        WaitForCatalogWork(Connection, [&Connection, sSchema] { Connection.SetCurrentSchema(sSchema); });
    return nResult;
}
