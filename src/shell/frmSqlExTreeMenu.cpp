// The database tree's pop-up: one menu made once in its rows, whose items
// take the state of the rules for the selected node each time it opens, and
// the commands that belong to the tree.
#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "transfer/ExpImpSettings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>

#include <atomic>
#include <map>
#include <memory>

namespace {

// The state of an item (or submenu) and of everything below it.
void ApplyTreeRules(QMenu &Menu, const TTreeMenuContext &Context)
{
    for (QAction *pAction : Menu.actions()) {
        // A submenu appears here as its menu action, but CreateTreeMenu puts the object name on
        // the QMenu itself, so the name has to come from there. Separators have no name and reach
        // the rules as an empty string.
        const QString sName = pAction->menu() ? pAction->menu()->objectName() : pAction->objectName();
        // Without a state from the rules the action keeps what it last had; the menu is not
        // rebuilt between openings, so nothing resets it.
        if (const std::optional<TTreeMenuItemState> state = TreeMenuItemState(sName, Context)) {
            pAction->setVisible(state->bVisible);
            pAction->setEnabled(state->bEnabled);
            // Checkable is set before checked, so that the mark lands on an action that can carry
            // it. Setting the mark here does not run the command: that hangs on triggered, which
            // setChecked does not emit.
            pAction->setCheckable(state->bCheckable);
            if (state->bCheckable)
                pAction->setChecked(state->bChecked);
            // An empty caption means "leave the text alone", not "blank it": the row's caption, or
            // the last one a rule gave, stays. A rule that changes a caption for one state must
            // therefore also give the caption for the other.
            if (!state->sCaption.isEmpty())
                pAction->setText(state->sCaption);
        }
        if (pAction->menu())
            ApplyTreeRules(*pAction->menu(), Context);
    }
}

// Turns the item's class into the kind that the menu rules and the copy command work with. The
// first cast that fits wins, so a class derived from one tested earlier would get the earlier
// kind. No item gives tikNone, while an item of a class not tested here gives tikOther.
TTreeItemKind KindOf(const TSqlExItem *pItem)
{
    if (!pItem)
        return tikNone;
    if (dynamic_cast<const TSqlExItemDB *>(pItem))
        return tikDatabase;
    if (dynamic_cast<const TSqlExItemSC *>(pItem))
        return tikSchema;
    if (dynamic_cast<const TSqlExItemTB *>(pItem))
        return tikTable;
    if (dynamic_cast<const TSqlExItemSP *>(pItem))
        return tikProcedure;
    if (dynamic_cast<const TSqlExItemERD *>(pItem))
        return tikERDiagram;
    return tikOther;
}

// Stored as the comment of the schema item that is current; ReloadSchemaCommand sets it and clears
// it again.
const QString kCurrentSchemaMark = QStringLiteral("<カレントスキーマ> ");

} // namespace

// Builds the menu by walking TreeMenuRows in order and joining each row to its command by name.
// The same name is the key for the rules and for the findChild lookups, so renaming an item means
// changing it in the rows, the command map, the rules and those lookups together.
void TfrmSqlEx::CreateTreeMenu()
{
    popmenuDB = new QMenu(this);
    popmenuDB->setObjectName(QStringLiteral("popmenuDB"));
    // Qt then hides leading, trailing and doubled separators, so a group whose items the rules
    // hide leaves no stray lines behind.
    popmenuDB->setSeparatorsCollapsible(true);
    // Items whose command is not here yet are left out rather than shown
    // doing nothing; the rules apply to the items present.
    const std::map<QString, std::function<void()>> commands {
        { QStringLiteral("popmenuDBOpen"), [this] { DBOpenCommand(); } },
        { QStringLiteral("popmenuDBClose"), [this] { DBCloseCommand(); } },
        { QStringLiteral("popmenuTableWithCondition"),
            [this] {
                // Always a new window, the condition dialog first; no reuse.
                if (TSqlExItemTB *pTable = SelectedTableItem())
                    OpenTable(pTable->Connection(), pTable->ItemName(), pTable->GetObjectType(), pTable->GetComment(),
                        GlobalOption().DBMaxRecords, true);
            } },
        { QStringLiteral("popmenuDBChangeCurrentSchema"), [this] { TreeChangeCurrentSchemaCommand(); } },
        { QStringLiteral("popmenuDBCancelConnect"), [this] { CancelConnectCommand(); } },
        { QStringLiteral("popmenuDBCopy"), [this] { TreeCopyCommand(); } },
        { QStringLiteral("popmenuDBOpenSource"), [this] { OpenSourceCommand(); } },
        { QStringLiteral("popmenuShowOpenTableWindow"), [this] { ShowOpenTableCommand(); } },
        { QStringLiteral("popmenuTableDesigin"),
            [this] {
                // The designer needs a connection to work on, so a table item without one is
                // passed over silently.
                if (TSqlExItemTB *pTable = SelectedTableItem(); pTable && pTable->Connection())
                    OpenDesignTable(pTable->Connection(), pTable->ItemName());
            } },
        { QStringLiteral("popmenuImportWithCreateTable"), [this] { ImportWithCreateTableCommand(); } },
        { QStringLiteral("popmenuTableExportCsv"), [this] { TableExportCsvCommand(); } },
        { QStringLiteral("popmenuTableImportCsv"), [this] { TableImportCommand(); } },
        { QStringLiteral("popmenuDBBatchExport"), [this] { BatchExportCommand(); } },
        { QStringLiteral("popmenuDBBatchImport"), [this] { BatchImportCommand(); } },
        { QStringLiteral("popmenuDBMaskData"), [this] { MaskDataCommand(); } },
        { QStringLiteral("popmenuDBDataPump"), [this] { DataPumpCommand(); } },
        { QStringLiteral("popmenuDBTableSpecification"), [this] { TableSpecificationCommand(false, true); } },
        { QStringLiteral("popmenuDBTableSpecificationCSV"), [this] { TableSpecificationCommand(true, true); } },
        { QStringLiteral("popmenuDBEditTableComments"), [this] { EditTableCommentsCommand(); } },
        { QStringLiteral("popmenuDBEditTableAndColumnComment"), [this] { EditTableAndColumnCommentCommand(); } },
        { QStringLiteral("popmenuDBCompareSchema"), [this] { CompareSchemaCommand(); } },
        { QStringLiteral("popmenuDBObjectSource"), [this] { ObjectSourceCommand(); } },
        { QStringLiteral("popmenuDBCreateQuery"), [this] { CreateQueryCommand(); } },
        { QStringLiteral("popmenuDBAiLogicalName"), [this] { AiLogicalNameCommand(); } },
        { QStringLiteral("popmenuDBAddFavoritesFile"), [this] { AddFavoritesFileCommand(); } },
        { QStringLiteral("popmenuDBAddFavorites"), [this] { AddFavoritesCommand(); } },
        { QStringLiteral("popmenuDBRenameFavorites"), [this] { RenameFavoritesCommand(); } },
        { QStringLiteral("popmenuDBDelFavorites"), [this] { DelFavoritesCommand(); } },
        { QStringLiteral("popmenuDBRemoveTableHistory"), [this] { RemoveTableHistoryCommand(); } },
        { QStringLiteral("popmenuDBRemoveTableHistoryAll"), [this] { RemoveTableHistoryAllCommand(); } },
        { QStringLiteral("popmenuDBERReverse"), [this] { ERReverseCommand(); } },
        { QStringLiteral("popmenuDBERAssign"), [this] { ERAssignCommand(); } },
        { QStringLiteral("popmenuDBERUnAssign"), [this] { ERUnAssignCommand(); } },
        { QStringLiteral("popmenuDBTranStartCommit"), [this] { menuDBTranStartCommitClick(); } },
        { QStringLiteral("popmenuDBTranRollback"), [this] { menuDBTranRollbackClick(); } },
        { QStringLiteral("popmenuDBReloadSchema"), [this] { ReloadSchemaCommand(); } },
        { QStringLiteral("popmenuDBReloadCurrent"), [this] { ReloadCurrentCommand(); } },
        { QStringLiteral("popmenuDBReload"), [this] { ReloadDB(); } },
        { QStringLiteral("popmenuDBAddDatabase"), [this] { ShowDatabaseList(); } },
        { QStringLiteral("popmenuDBPropertyAndSourceVisible"), [this] { PropertyAndSourceVisibleCommand(); } },
        { QStringLiteral("popmenuDBEnumAllSchema"), [this] { EnumAllSchemaCommand(); } },
    };
    // Holds the submenus made so far, by name. A submenu's row must come before the rows that go
    // into it.
    std::map<QString, QMenu *> subMenus;
    for (const TTreeMenuRow &row : TreeMenuRows()) {
        const QString sName = QString::fromLatin1(row.pName);
        const QString sCaption = QString::fromUtf8(row.pCaption);
        const auto parent = subMenus.find(QString::fromLatin1(row.pSubMenu));
        // A row whose parent name is not found, an empty one included, goes to the top level. A
        // misspelt parent therefore shows up as a misplaced item, not as an error.
        QMenu *pParent = parent != subMenus.end() ? parent->second : popmenuDB;
        if (sName == QLatin1String("-")) {
            pParent->addSeparator();
        } else if (row.bSubMenu) {
            QMenu *pSub = pParent->addMenu(sCaption);
            pSub->setObjectName(sName);
            subMenus[sName] = pSub;
        } else if (const auto command = commands.find(sName); command != commands.end()) {
            QAction *pAction = pParent->addAction(sCaption);
            pAction->setObjectName(sName);
            // The function is copied into the connection because the command map is local and gone
            // when this method returns. Exceptions from a command are met by GuardHandler here, so
            // the commands themselves can throw.
            connect(pAction, &QAction::triggered, this, [Command = command->second] { GuardHandler(Command); });
        }
    }
}

// Gathers what the rules need to know about the selected node. The parts that need no connection
// are filled first, so a disconnected or empty node still gets its kind, folder and add-on facts.
TTreeMenuContext TfrmSqlEx::TreeMenuContext() const
{
    TTreeMenuContext c;
    // Fills the base part with the same facts the main menu uses, bConnected among them, which the
    // early return below relies on.
    static_cast<TMainMenuContext &>(c) = MainMenuContext();
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    c.Kind = KindOf(pItem);
    // The folder is recognised by its icon and its text together, not by item data. Changing
    // either where the node is made, without changing it here, stops the match.
    c.bFavoritesFolder
        = pNode && pNode->ImageIndex() == kImgFavoritesFolder && pNode->Text() == QStringLiteral("お気に入り");
    if (const auto *pSub = dynamic_cast<const TSqlExSubItem *>(pItem)) {
        c.bSubItem = true;
        c.bFavorite = pSub->IsFavorites();
        c.bTableHistory = pSub->IsTableHistory();
    }
    c.nAddonDatabaseCount = int(m_ssAddonTreeDB.size());
    c.nAddonTableCount = int(m_ssAddonTreeTB.size());
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    // The fields below are answered by the connection or the item, so without these they stay as
    // the context was built.
    if (!c.bConnected || !pItem)
        return c;
    // An unknown object type is a catalog question: asked only when the
    // item it decides is in the menu.
    if (c.Kind == tikTable && popmenuDB && popmenuDB->findChild<QAction *>(QStringLiteral("popmenuTableDesigin")))
        c.sObjectType = pItem->GetObjectType();
    c.bExistFavorites = pConnection->ExistFavorites(pItem->ItemName());
    c.bInTransaction = pConnection->InTransaction();
    c.bEnumAllSchema = pConnection->EnumAllSchema();
    return c;
}

// Brings the existing menu up to date for the selected node. The rules run before the add-on step
// because they decide whether the add-on submenu is visible, and a hidden one is not filled.
void TfrmSqlEx::popmenuDBPopup()
{
    const TTreeMenuContext context = TreeMenuContext();
    ApplyTreeRules(*popmenuDB, context);
    if (auto *pAddon = popmenuDB->findChild<QMenu *>(QStringLiteral("popmenuDBAddon"));
        pAddon && pAddon->menuAction()->isVisible())
        AddonToMenu(context.Kind == tikDatabase ? m_ssAddonTreeDB : m_ssAddonTreeTB, pAddon, [this](QAction *pItem) {
            // The script's path travels in the action's status tip and is read when the item is
            // clicked.
            GuardHandler([this, pItem] { RunScriptFile(pItem->statusTip()); });
        });
}

void TfrmSqlEx::ShowTreeMenu(const QPoint &Pos)
{
    // The guard covers the preparation; exec stays outside it, since the commands it starts have
    // guards of their own from CreateTreeMenu.
    GuardHandler([this] {
        popmenuDBPopup();
        SettingPopMenuOwnerDraw(popmenuDB);
    });
    // Pos is taken as relative to the tree's viewport, and exec wants screen coordinates.
    popmenuDB->exec(treeDatabase->viewport()->mapToGlobal(Pos));
}

// ---- Commands

void TfrmSqlEx::TreeCopyCommand()
{
    // Starts from the node's text and replaces it where the item has a better name: the item name
    // for an ER diagram, the object name without its schema for a table or procedure. Nodes
    // without an item, such as plain folders, copy their text as shown.
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    if (!pNode)
        return;
    const TSqlExItem *pItem = pNode->Data();
    QString sText = pNode->Text();
    if (pItem) {
        // An item with no name leaves the clipboard as it was, so earlier content is not lost.
        if (pItem->ItemName().isEmpty())
            return;
        const TTreeItemKind kind = KindOf(pItem);
        if (kind == tikERDiagram) {
            sText = pItem->ItemName();
        } else if ((kind == tikTable || kind == tikProcedure) && pItem->Connection()) {
            QString sSchema;
            // Only the object part, the last argument, is wanted; sSchema is there to take the
            // other half.
            pItem->Connection()->SepalateFullObjectName(pItem->ItemName(), sSchema, sText);
        }
    }
    QGuiApplication::clipboard()->setText(sText);
}

void TfrmSqlEx::OpenSourceCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    TKqExConnection *pConnection = pItem ? pItem->Connection() : nullptr;
    if (!pConnection)
        return;
    // Everything the worker needs is read from the item here and captured by value, so the work
    // does not touch the tree item while it runs.
    const QString sName = pItem->ItemName();
    const QString sType = pItem->GetObjectType();
    const QString sOverloadId = pItem->OverloadId();
    // Shared between this method and the worker: if the wait ends early, the worker still has a
    // string to write its result into.
    auto source = std::make_shared<QString>();
    WaitForCatalogWork(*pConnection, [pConnection, source, sName, sType, sOverloadId] {
        *source = pConnection->GetSource(sName, sType, sOverloadId);
    });
    if (source->isEmpty()) {
        AppMessageBox(QStringLiteral("ソースを取得できませんでした。"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    NewSqlEditor(pConnection, *source)->SetCaption(QStringLiteral("Source - ") + sName);
}

void TfrmSqlEx::TreeChangeCurrentSchemaCommand()
{
    TDBTreeNode *pNode = m_TreeModel->Selected();
    if (!pNode || !pNode->Data())
        return;
    // The change is carried out by the database item, which is looked for in the direct parent
    // only. This comes before the check for a schema, so any node with data but no database item
    // above it gets the message, while a non-schema node right under a database is ignored
    // quietly.
    auto *pDB = pNode->Parent() ? dynamic_cast<TSqlExItemDB *>(pNode->Parent()->Data()) : nullptr;
    if (!pDB) {
        AppMessageBox(QStringLiteral("Database node not found."), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto *pSchema = dynamic_cast<TSqlExItemSC *>(pNode->Data());
    if (!pSchema)
        return;
    {
        // What the server says while the schema changes is not for the console.
        const QScopedValueRollback<bool> quiet(m_bConsoleMessageCancel, true);
        pDB->ChangeCurrentSchema(*pSchema);
    }
    // Reached only if the change did not throw; after a failure the button stays as it was.
    btChangeSchema->hide();
}

void TfrmSqlEx::ReloadSchemaCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    auto *pSchema = pNode ? dynamic_cast<TSqlExItemSC *>(pNode->Data()) : nullptr;
    if (!pSchema)
        return;
    // Cleared first, so that a schema which is no longer current loses its mark even when the test
    // below does not set it again.
    pSchema->SetComment(QString());
    if (TKqExConnection *pConnection = pSchema->Connection()) {
        // Case is ignored: "hr" as the current schema marks an item named "HR".
        if (pConnection->GetCurrentSchema().compare(pSchema->ItemName(), Qt::CaseInsensitive) == 0)
            pSchema->SetComment(kCurrentSchemaMark);
        // Dropped before Reload, so that the old table list is not there to answer it.
        pConnection->ClearTableListCache();
    }
    pSchema->Reload();
    treeDatabase->setFocus();
}

void TfrmSqlEx::EnumAllSchemaCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection)
        return;
    // Flips the setting. Both caches were filled under the old one, so they are emptied before the
    // tree is read again.
    pConnection->SetEnumAllSchema(!pConnection->EnumAllSchema());
    pConnection->ClearTableListCache();
    pConnection->ClearTableColumnCache();
    ReloadCurrentCommand();
}

void TfrmSqlEx::CancelConnectCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    if (auto *pDB = pNode ? dynamic_cast<TSqlExItemDB *>(pNode->Data()) : nullptr)
        pDB->CancelConnect();
}

void TfrmSqlEx::PropertyAndSourceVisibleCommand()
{
    // The same switch as the View menu's item.
    ObjectInfoVisibleCommand();
}

void TfrmSqlEx::TableExportCsvCommand()
{
    const TDBTreeNode *pNode = m_TreeModel->Selected();
    auto *pTable = pNode ? dynamic_cast<TSqlExItemTB *>(pNode->Data()) : nullptr;
    TKqExConnection *pConnection = pTable ? pTable->Connection() : nullptr;
    if (!pConnection)
        return;
    // The full name goes to the export itself; the split parts serve only to propose a file name.
    const QString sFullTableName = pTable->ItemName();
    QString sSchema;
    QString sTable;
    pConnection->SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // The dialog is made on first use and kept for later exports, so the fields below are set
    // afresh before it is shown again.
    if (!CsvSaveDialog)
        CsvSaveDialog = std::make_unique<TSaveTextFileDialogEx>();
    TSaveTextFileDialogEx &dialog = *CsvSaveDialog;
    dialog.Title = QStringLiteral("テーブルエクスポート");
    dialog.Filter = QStringLiteral("CSVファイル (*.csv)|*.csv|すべてのファイル (*.*)|*.*");
    dialog.DefaultExt = QStringLiteral("csv");
    dialog.Encodings = GetEncodingDisplayNames();
    const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
    dialog.EncodingIndex = IndexOfEncoding(ReadExpImpEncoding(*settings));
    // With schema HR and table EMP the proposal is "HR.EMP.csv"; with an empty schema it is
    // "EMP.csv", without a leading dot.
    dialog.FileName = (sSchema.isEmpty() ? sTable : sSchema + u'.' + sTable) + QStringLiteral(".csv");
    if (!dialog.Execute(this))
        return;
    // An index that matches no encoding falls back to the default, so the export and the saved
    // setting have a real one to use.
    const TEncoding *pEncoding = GetEncodingByIndex(dialog.EncodingIndex);
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    // Saved once the dialog is accepted and before the export starts, so the choice is remembered
    // even if the export fails or is cancelled.
    settings->WriteString(QStringLiteral("EncodingName"), GetEncodingDisplayName(pEncoding));
    const QString sFileName = dialog.FileName;
    // Esc ends the wait while the worker goes on: its next progress call
    // then raises, so the file it writes is never put in place.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    try {
        WaitForCatalogWork(*pConnection, [pConnection, sFullTableName, sFileName, pEncoding, cancelled] {
            TSqlExItemTB::ExportTableCsv(*pConnection, sFullTableName, sFileName, pEncoding,
                [cancelled](QObject *, int, bool &) {
                    // Runs as the export reports progress. While the flag is false it does
                    // nothing; once it is true, the next report throws and ends the export from
                    // inside.
                    if (cancelled->load())
                        throw EVelqAbort();
                });
        });
    } catch (const EVelqAbort &) {
        // The flag is shared by pointer because the worker may still read it after this method has
        // gone. Rethrowing lets the abort travel on to the handler around the command.
        cancelled->store(true);
        throw;
    }
}
