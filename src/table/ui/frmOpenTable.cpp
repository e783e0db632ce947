/*
 * Lets the user pick a schema, type or choose a table, and get its quoted full name. Prepare reads
 * the schemas and tables of a connection into the two boxes, and a later change of schema refills
 * the tables through EnumTableList. The names read last stay in m_ssTables, and FullTableName
 * accepts just text that matches one of them. Prepare has to come first: until it has run there is
 * no connection and the name is empty.
 */
#include "table/ui/frmOpenTable.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/connection/TableList.h"
#include "table/ui/TableDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOpenTable::TfrmOpenTable(QWidget *pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("frmOpenTable"));
    setWindowTitle(QStringLiteral("テーブルを指定して開く"));
    auto *pLayout = new QVBoxLayout(this);
    auto *pForm = new QFormLayout;
    cbSchema = new QComboBox(this);
    cbSchema->setObjectName(QStringLiteral("cbSchema"));
    cbSchema->setMinimumWidth(280);
    pForm->addRow(QStringLiteral("スキーマ"), cbSchema);
    cbTableList = new QComboBox(this);
    cbTableList->setObjectName(QStringLiteral("cbTableList"));
    cbTableList->setEditable(true);
    // The box is editable for typing a name; NoInsert keeps Enter from adding that text to the
    // list as if it were a table.
    cbTableList->setInsertPolicy(QComboBox::NoInsert);
    pForm->addRow(QStringLiteral("テーブル"), cbTableList);
    pLayout->addLayout(pForm);

    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbSchema, &QComboBox::currentIndexChanged, this, [this] {
        if (m_Connection)
            GuardHandler([this] { EnumTableList(); });
    });

    IMainWindowService &MainWindow = ShellServices().MainWindow();
    MainWindow.LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    MainWindow.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
}

void TfrmOpenTable::Prepare(TKqExConnection &Connection, const QString &sSchemaName)
{
    IFormAppearanceService &Appearance = ShellServices().FormAppearance();
    Appearance.ApplyForm(this);
    // With no connection set, the index changes caused below are ignored by the handler, so
    // filling the schema box does not read the tables several times over.
    m_Connection = nullptr;
    const QStringList ssSchemas = WaitCatalogRead<QStringList>(
        Connection, [](TKqExConnection &C) { return C.CreateSchemaList(); });
    cbSchema->clear();
    cbSchema->addItems(ssSchemas);
    int nSelect = -1;
    for (int i = 0; i < ssSchemas.size() && nSelect < 0; ++i)
        if (ssSchemas[i].compare(sSchemaName, Qt::CaseInsensitive) == 0)
            nSelect = i;
    // -1 undoes the selection addItems made; the schema text is then empty.
    cbSchema->setCurrentIndex(nSelect);
    m_Connection = &Connection;
    EnumTableList();
    if (cbTableList->count() > 0)
        cbTableList->setCurrentIndex(0);
    cbTableList->setFocus();
}

int TfrmOpenTable::ShowModalEx(TKqExConnection &Connection, const QString &sSchemaName)
{
    Prepare(Connection, sSchemaName);
    return exec();
}

void TfrmOpenTable::EnumTableList()
{
    const QString sSchema = cbSchema->currentText();
    const auto Tables = WaitCatalogRead<std::shared_ptr<TTableList>>(*m_Connection,
        [sSchema](TKqExConnection &C) { return std::shared_ptr<TTableList>(C.CreateTableList(sSchema, true, true)); });
    m_ssTables.clear();
    for (qsizetype i = 0; Tables && i < Tables->Count(); ++i)
        m_ssTables << Tables->GetTableInfo(i)->TableName;
    // Refilling the box overwrites its text, so a typed name is saved and put back, surviving a
    // change of schema.
    const QString sTyped = cbTableList->currentText();
    cbTableList->clear();
    cbTableList->addItems(m_ssTables);
    cbTableList->setEditText(sTyped);
}

QString TfrmOpenTable::FullTableName() const
{
    if (!m_Connection)
        return QString();
    const QString sTyped = cbTableList->currentText();
    QString sTable;
    // The exact match goes first: with "Item" and "ITEM" listed, typing "ITEM" gives that one,
    // while "item" gives whichever is listed first.
    if (m_ssTables.contains(sTyped, Qt::CaseSensitive)) {
        sTable = sTyped;
    } else {
        for (const QString &sListed : m_ssTables) {
            if (sListed.compare(sTyped, Qt::CaseInsensitive) == 0) {
                sTable = sListed;
                break;
            }
        }
    }
    if (sTable.isEmpty())
        return QString();
    return m_Connection->SafedFullObjectName(cbSchema->currentText(), sTable);
}
