// The table specification and the table-definition CSV set from the
// database menu and the database tree's pop-up menu, through the dialogs
// the program's entry registers.
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "tablespec/TableSpecificationCsv.h"

#include <QMenu>

namespace {

// The schema and the filter of the schema node a table node stands under.
QString TreeFilterOf(const TDBTreeNode *pNode)
{
    // Starts at the node itself and climbs until a schema item is found, so the nearest schema
    // decides. A null node, or one without a schema above it, gives an empty filter.
    for (; pNode; pNode = pNode->Parent())
        if (const auto *pSchema = dynamic_cast<const TSqlExItemSC *>(pNode->Data()))
            return pSchema->Filter();
    return QString();
}

} // namespace

// Adds the two entries to the given menu. They differ only in the first argument they pass to
// TableSpecificationCommand, which selects the document or the CSV dialog.
void TfrmSqlEx::SetupTableSpecificationMenu(QMenu *pMenu)
{
    QAction *menuDBTableSpecification = pMenu->addAction(QStringLiteral("テーブル定義書作成(&S)..."));
    menuDBTableSpecification->setObjectName(QStringLiteral("menuDBTableSpecification"));
    QAction *menuDBTableSpecificationCSV = pMenu->addAction(QStringLiteral("テーブル定義CSV出力(&V)..."));
    menuDBTableSpecificationCSV->setObjectName(QStringLiteral("menuDBTableSpecificationCSV"));
    // The state is worked out at each opening, because the selected node and its connection can
    // change between two uses of the menu.
    connect(pMenu, &QMenu::aboutToShow, this, [this, menuDBTableSpecification, menuDBTableSpecificationCSV] {
        TKqExConnection *pConnection = SelectedDatabaseConnection();
        const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
        // Needs a live connection and a selected node that carries an item. The tree model may not
        // exist yet, which counts as no selection.
        const bool bEnabled = pConnection && pConnection->Connected() && pNode && pNode->Data();
        menuDBTableSpecification->setEnabled(bEnabled);
        menuDBTableSpecificationCSV->setEnabled(bEnabled);
    });
    // The menu passes false for bFromTree, so the dialog opens without a preset table even if a
    // table is selected in the tree. The guard wraps the whole command, so an exception from a
    // dialog is handled there.
    connect(menuDBTableSpecification, &QAction::triggered, this,
        [this] { GuardHandler([this] { TableSpecificationCommand(false, false); }); });
    connect(menuDBTableSpecificationCSV, &QAction::triggered, this,
        [this] { GuardHandler([this] { TableSpecificationCommand(true, false); }); });
}

// Collects the presets for the dialog and opens the one that bCsv selects. A call without a
// selected database connection does nothing.
void TfrmSqlEx::TableSpecificationCommand(bool bCsv, bool bFromTree)
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection)
        return;
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    // Stays null for a call that does not come from the tree, for a missing selection and for a
    // node that is not a table. The schema, the filter and the table name are then all passed on
    // empty.
    const auto *pTable = pNode && bFromTree ? dynamic_cast<const TSqlExItemTB *>(pNode->Data()) : nullptr;
    QString sSchema;
    QString sFilter;
    QString sTableName;
    if (pTable) {
        sTableName = pTable->ItemName();
        // The document dialog lists the table's schema as the tree filters
        // it; the CSV dialog lists every schema.
        if (!bCsv) {
            // Needed only to receive the second half of the split name. The dialog gets the
            // table's full item name, with the schema beside it.
            QString sTable;
            pConnection->SepalateFullObjectName(sTableName, sSchema, sTable);
            sFilter = TreeFilterOf(pNode);
        }
    }
    if (bCsv)
        ShowTableSpecificationCSV(*pConnection, sSchema, sFilter, sTableName);
    else
        ShowTableSpecification(*pConnection, sSchema, sFilter, sTableName);
}

void TfrmSqlEx::ShowTableSpecification(
    TKqExConnection &Connection, const QString &sSchema, const QString &sFilter, const QString &sTableName)
{
    // The dialog is a callback that can be left unset. In that case the base class's
    // implementation answers the call.
    if (!m_TableSpecificationDialogs.TableSpecification)
        return IMainWindowService::ShowTableSpecification(Connection, sSchema, sFilter, sTableName);
    m_TableSpecificationDialogs.TableSpecification(Connection, sSchema, sFilter, sTableName);
}

void TfrmSqlEx::ShowTableSpecificationCSV(
    TKqExConnection &Connection, const QString &sSchema, const QString &sFilter, const QString &sTableName)
{
    // The same fallback as for the document dialog. The two callbacks are tested separately, so
    // one can be registered without the other.
    if (!m_TableSpecificationDialogs.TableSpecificationCSV)
        return IMainWindowService::ShowTableSpecificationCSV(Connection, sSchema, sFilter, sTableName);
    m_TableSpecificationDialogs.TableSpecificationCSV(Connection, sSchema, sFilter, sTableName);
}

// ---- The table-information CSV files, one writer per file

void TfrmSqlEx::OutputTableTableInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    // This writer and the six after it pass their arguments unchanged to the function of the same
    // name in TTableSpecificationCsv. They let callers that know only the main window reach those
    // functions. A change to the output belongs there, and a changed parameter list has to be
    // carried through both places.
    TTableSpecificationCsv::OutputTableTableInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}

void TfrmSqlEx::OutputTableColumnInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    TTableSpecificationCsv::OutputTableColumnInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}

void TfrmSqlEx::OutputTableIndexInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    TTableSpecificationCsv::OutputTableIndexInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}

void TfrmSqlEx::OutputTableConstraintsInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    TTableSpecificationCsv::OutputTableConstraintsInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}

void TfrmSqlEx::OutputTableFkInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    TTableSpecificationCsv::OutputTableFkInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}

void TfrmSqlEx::OutputTableTriggerInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    TTableSpecificationCsv::OutputTableTriggerInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}

void TfrmSqlEx::OutputTableRDBMSInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName,
    const QString &sFileName, TDBCommentMode cmCommentMode, const TEncoding *Encoding)
{
    TTableSpecificationCsv::OutputTableRDBMSInfoCSV(Connection, ssFullTableName, sFileName, cmCommentMode, Encoding);
}
