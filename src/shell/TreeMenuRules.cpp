/*
 * Works out how each item of the database tree's pop-up looks for the selected node, and lists the
 * rows the menu is built from. TreeMenuItemState finds an item's rule by object name in the map
 * from Rules and runs it on a context gathered beforehand, so the rules read nothing but that
 * context and change nothing. TreeMenuRows gives the order, the first captions and the submenus.
 * The two tables are tied together only by the name strings: a name spelled differently in one of
 * them gets no rule.
 */
#include "shell/TreeMenuRules.h"

#include <functional>
#include <map>

namespace {

using TRule = std::function<TTreeMenuItemState(const TTreeMenuContext &)>;

// The items that work on the node's object show only with an item on a
// connected database.
bool Active(const TTreeMenuContext &c)
{
    return c.bHasItem && c.bConnected;
}

bool Is(const TTreeMenuContext &c, TTreeItemKind Kind)
{
    return c.Kind == Kind;
}

bool Writable(const TTreeMenuContext &c)
{
    return !c.bReadOnly;
}

bool Commentable(const TTreeMenuContext &c)
{
    // Setting a comment changes the database, so support for comments is not enough on a read-only
    // connection.
    return !c.bReadOnly && c.bSupportSetComment;
}

TTreeMenuItemState Shown(bool bVisible, bool bEnabled = true)
{
    // The caption stays empty, so items built this way keep the one they have. bEnabled is
    // independent of bVisible: Shown(false) gives a hidden item that still counts as enabled.
    return { bVisible, bEnabled, false, false, QString() };
}

// An item shown on a connected item when bWhen holds.
TRule When(const std::function<bool(const TTreeMenuContext &)> &bWhen)
{
    // The returned rule keeps its own copy of bWhen, because it goes on living in the map after
    // the argument is gone. Active is tested first, so bWhen runs only for an item on a connected
    // database. Such a rule can hide an item but never grey it; an item that needs greying has a
    // lambda of its own.
    return [bWhen](const TTreeMenuContext &c) { return Shown(Active(c) && bWhen(c)); };
}

// Builds the map on the first call and hands out the same one afterwards. A rule must therefore
// depend on its context argument alone, since anything else it captured would stay frozen at its
// first value.
const std::map<QString, TRule> &Rules()
{
    // Tests on the node's kind, shared by the rules below. The rules capture them by value, as the
    // map outlives these local variables; a capture by reference would dangle once this call
    // returns.
    const auto db = [](const TTreeMenuContext &c) { return Is(c, tikDatabase); };
    const auto sc = [](const TTreeMenuContext &c) { return Is(c, tikSchema); };
    const auto tb = [](const TTreeMenuContext &c) { return Is(c, tikTable); };
    const auto dbOrTb = [](const TTreeMenuContext &c) { return Is(c, tikDatabase) || Is(c, tikTable); };
    const auto dbOrSc = [](const TTreeMenuContext &c) { return Is(c, tikDatabase) || Is(c, tikSchema); };
    const auto dbOrErd = [](const TTreeMenuContext &c) { return Is(c, tikDatabase) || Is(c, tikERDiagram); };
    // A connect running on a database node holds its open and close back.
    const auto connecting = [](const TTreeMenuContext &c) { return Is(c, tikDatabase) && c.bConnecting; };
    static const std::map<QString, TRule> rules {
        { QStringLiteral("popmenuDBOpen"),
            [connecting](const TTreeMenuContext &c) {
                // Opening does not ask for a connected database, since it is also offered before
                // there is one. The item is always visible and is greyed without an item or while
                // the connect runs; popmenuDBCancelConnect appears during that same time. Without
                // an item there is no type name to put in, so the plain caption is used.
                return TTreeMenuItemState { true, c.bHasItem && !connecting(c), false, false,
                    c.bHasItem ? QStringLiteral("%1 を開く(&O)").arg(c.sTargetTypeName) : QStringLiteral("開く(&O)") };
            } },
        { QStringLiteral("popmenuDBClose"),
            [connecting](const TTreeMenuContext &c) {
                // Closing needs the item to be open as well, so on a closed item the caption still
                // names the type but the row is grey.
                return TTreeMenuItemState { true, c.bHasItem && c.bItemOpen && !connecting(c), false, false,
                    c.bHasItem ? QStringLiteral("%1 を閉じる(&C)").arg(c.sTargetTypeName)
                               : QStringLiteral("閉じる(&C)") };
            } },
        { QStringLiteral("popmenuTableWithCondition"), When(tb) },
        { QStringLiteral("popmenuDBChangeCurrentSchema"), When(sc) },
        { QStringLiteral("popmenuDBCancelConnect"),
            [connecting](const TTreeMenuContext &c) { return Shown(connecting(c)); } },
        { QStringLiteral("popmenuDBCopy"), [](const TTreeMenuContext &) { return Shown(true); } },
        { QStringLiteral("popmenuDBOpenSource"), When([](const TTreeMenuContext &) { return true; }) },
        { QStringLiteral("popmenuShowOpenTableWindow"), When(db) },
        { QStringLiteral("popmenuTableDesigin"),
            [](const TTreeMenuContext &c) {
                // The two conditions act differently: an object type other than "TABLE", such as
                // "VIEW", hides the item, while a real table of a family that IsDesignerFamily
                // turns down shows it greyed.
                return Shown(Active(c) && Is(c, tikTable) && c.sObjectType == QLatin1String("TABLE"),
                    IsDesignerFamily(c.Family));
            } },
        { QStringLiteral("popmenuImportWithCreateTable"),
            [](const TTreeMenuContext &c) {
                // As with the table designer, the node decides whether the item shows and the
                // family whether it can be chosen.
                return Shown(Active(c) && Is(c, tikDatabase), IsDesignerFamily(c.Family));
            } },
        { QStringLiteral("popmenuTableExportCsv"), When(tb) },
        // Shown on a read-only connection too, where the command does nothing.
        { QStringLiteral("popmenuTableImportCsv"), When(tb) },
        { QStringLiteral("popmenuDBBatchExport"), When(dbOrTb) },
        { QStringLiteral("popmenuDBBatchImport"),
            [dbOrTb](const TTreeMenuContext &c) {
                // On a read-only connection the item is disabled as well as hidden, unlike the
                // items from When, which stay enabled while hidden.
                return Shown(Active(c) && dbOrTb(c) && Writable(c), Writable(c));
            } },
        // No rule shows the masking item.
        { QStringLiteral("popmenuDBMaskData"), [](const TTreeMenuContext &) { return Shown(false); } },
        { QStringLiteral("popmenuDBTableSpecification"), When(dbOrTb) },
        { QStringLiteral("popmenuDBTableSpecificationCSV"), When(dbOrTb) },
        { QStringLiteral("popmenuDBEditTableComments"),
            When([sc](const TTreeMenuContext &c) { return sc(c) && Commentable(c); }) },
        { QStringLiteral("popmenuDBEditTableAndColumnComment"),
            When([tb](const TTreeMenuContext &c) { return tb(c) && Commentable(c); }) },
        { QStringLiteral("popmenuDBDataPump"),
            When([dbOrSc](const TTreeMenuContext &c) { return dbOrSc(c) && Writable(c); }) },
        { QStringLiteral("popmenuDBCompareSchema"), When(dbOrSc) },
        { QStringLiteral("popmenuDBObjectSource"), When(db) },
        { QStringLiteral("popmenuDBCreateQuery"), When(tb) },
        { QStringLiteral("popmenuDBAi"), [](const TTreeMenuContext &) { return Shown(true); } },
        { QStringLiteral("popmenuDBAiLogicalName"),
            [dbOrSc](const TTreeMenuContext &c) { return Shown(true, Active(c) && dbOrSc(c) && Commentable(c)); } },
        { QStringLiteral("popmenuDBAddFavoritesFile"),
            [](const TTreeMenuContext &c) { return Shown(Active(c) && c.bFavoritesFolder); } },
        { QStringLiteral("popmenuDBAddFavorites"),
            [](const TTreeMenuContext &c) {
                // An entry that is itself a favourite hides the item. One that is not, but whose
                // name the favourites already hold, shows it greyed, so the same name is not added
                // twice.
                return Shown(Active(c) && c.bSubItem && !c.bFavorite, !c.bExistFavorites);
            } },
        { QStringLiteral("popmenuDBRenameFavorites"),
            When([](const TTreeMenuContext &c) { return c.bSubItem && c.bFavorite; }) },
        { QStringLiteral("popmenuDBDelFavorites"),
            When([](const TTreeMenuContext &c) { return c.bSubItem && c.bFavorite; }) },
        { QStringLiteral("popmenuDBRemoveTableHistory"),
            When([](const TTreeMenuContext &c) { return c.bSubItem && c.bTableHistory; }) },
        { QStringLiteral("popmenuDBRemoveTableHistoryAll"),
            When([](const TTreeMenuContext &c) { return c.bSubItem && c.bTableHistory; }) },
        { QStringLiteral("popmenuDBERReverse"), When(db) },
        { QStringLiteral("popmenuDBERAssign"), When(dbOrErd) },
        { QStringLiteral("popmenuDBERUnAssign"),
            When([dbOrErd](const TTreeMenuContext &c) { return dbOrErd(c) && c.bERAssigned; }) },
        { QStringLiteral("popmenuDBTranStartCommit"),
            [db](const TTreeMenuContext &c) {
                // Without a connected item there is no database name, so the hidden item goes back
                // to the neutral caption and does not keep the name from an earlier opening.
                if (!Active(c))
                    return TTreeMenuItemState { false, true, false, false,
                        QStringLiteral("トランザクションの開始/コミット(&T)") };
                // The caption is filled in for every connected item, even where the node's kind or
                // a read-only connection hides the row. For a database named X outside a
                // transaction it reads "トランザクションの開始 - X(&T)".
                return TTreeMenuItemState { db(c) && Writable(c), true, false, false,
                    (c.bInTransaction ? QStringLiteral("トランザクションのコミット - %1(&T)")
                                      : QStringLiteral("トランザクションの開始 - %1(&T)"))
                        .arg(c.sDatabaseName) };
            } },
        { QStringLiteral("popmenuDBTranRollback"),
            [db](const TTreeMenuContext &c) {
                // Rollback needs an open transaction on top of what start and commit need, so
                // outside one only the start item shows.
                TTreeMenuItemState state = Shown(Active(c) && db(c) && Writable(c) && c.bInTransaction);
                // For an item that is not connected the caption stays empty and the item keeps its
                // present text.
                if (Active(c))
                    state.sCaption = QStringLiteral("トランザクションのロールバック - %1(&R)").arg(c.sDatabaseName);
                return state;
            } },
        { QStringLiteral("popmenuDBReloadSchema"), When(sc) },
        { QStringLiteral("popmenuDBReloadCurrent"),
            [db](const TTreeMenuContext &c) {
                // Hidden and disabled together, with the caption free of any database name.
                if (!Active(c))
                    return TTreeMenuItemState { false, false, false, false, QStringLiteral("データベース情報の再読み込み") };
                // Visible and enabled follow the same test, so the item is never shown greyed.
                return TTreeMenuItemState { db(c), db(c), false, false,
                    QStringLiteral("データベース情報の再読み込み - %1").arg(c.sDatabaseName) };
            } },
        { QStringLiteral("popmenuDBReload"), [](const TTreeMenuContext &) { return Shown(true); } },
        { QStringLiteral("popmenuDBAddDatabase"), [](const TTreeMenuContext &) { return Shown(true); } },
        { QStringLiteral("popmenuDBPropertyAndSourceVisible"),
            [](const TTreeMenuContext &c) { return TTreeMenuItemState { true, true, true, c.bPropertyVisible, {} }; } },
        { QStringLiteral("popmenuDBEnumAllSchema"),
            [](const TTreeMenuContext &c) {
                // The check mark also needs a connected item, so a hidden item is never left
                // checked, whatever bEnumAllSchema holds.
                return TTreeMenuItemState { Active(c), true, true, Active(c) && c.bEnumAllSchema, {} };
            } },
        { QStringLiteral("popmenuDBAddon"),
            [](const TTreeMenuContext &c) {
                // Each kind of node looks at its own count. A table node with nAddonDatabaseCount
                // 3 and nAddonTableCount 0 shows no add-on menu, and a schema node shows none
                // whatever the counts are.
                return Shown(Active(c)
                    && ((Is(c, tikDatabase) && c.nAddonDatabaseCount > 0)
                        || (Is(c, tikTable) && c.nAddonTableCount > 0)));
            } },
    };
    return rules;
}

} // namespace

std::optional<TTreeMenuItemState> TreeMenuItemState(const QString &sName, const TTreeMenuContext &Context)
{
    const auto &rules = Rules();
    const auto it = rules.find(sName);
    // The match is exact and case-sensitive. A separator's "-" has no rule either, so it ends here
    // too.
    if (it == rules.end())
        return std::nullopt;
    return it->second(Context);
}

// The captions here are the ones an item starts with; the rules for open, close, the two
// transaction items and the reload of the current database put others in their place when the
// pop-up opens. Order matters, because a submenu's own row stands before the rows that name it in
// pSubMenu, as popmenuDBAi does before popmenuDBAiLogicalName. A new named row needs an entry in
// Rules under the same name.
const std::vector<TTreeMenuRow> &TreeMenuRows()
{
    static const std::vector<TTreeMenuRow> rows {
        { "popmenuDBOpen", "開く(&O)" },
        { "popmenuDBClose", "閉じる(&C)" },
        { "popmenuTableWithCondition", "条件を指定して開く..." },
        { "popmenuDBChangeCurrentSchema", "カレントスキーマを変更する" },
        { "popmenuDBCancelConnect", "接続キャンセル" },
        { "-", "" },
        { "popmenuDBCopy", "コピー(&C)" },
        { "popmenuDBOpenSource", "ソースをSQLエディタで開く" },
        { "-", "" },
        { "popmenuShowOpenTableWindow", "テーブル名を指定して開く ..." },
        { "popmenuTableDesigin", "テーブル定義の変更（テーブル設計）..." },
        { "popmenuImportWithCreateTable", "CSV/TSVファイルからテーブル作成（インポート）..." },
        { "popmenuTableExportCsv", "テーブルエクスポート..." },
        { "popmenuTableImportCsv", "テーブルインポート..." },
        { "popmenuDBBatchExport", "一括エクスポート(&E)..." },
        { "popmenuDBBatchImport", "連続インポート(&I)..." },
        { "popmenuDBMaskData", "データのマスク(&M)..." },
        { "popmenuDBTableSpecification", "テーブル定義書作成(&S)..." },
        { "popmenuDBTableSpecificationCSV", "テーブル定義CSV出力(&V)..." },
        { "popmenuDBEditTableComments", "テーブルコメントの一覧編集..." },
        { "popmenuDBEditTableAndColumnComment", "テーブルとカラムのコメントの編集..." },
        { "popmenuDBDataPump", "スキーマ間のデータ転送..." },
        { "popmenuDBCompareSchema", "スキーマの比較(&C)..." },
        { "popmenuDBObjectSource", "オブジェクトソースのリバース生成..." },
        { "popmenuDBCreateQuery", "SQLの生成..." },
        { "popmenuDBAi", "AIアシスタント", "", true },
        { "popmenuDBAiLogicalName", "テーブル・カラムの論理名を決めてもらう(&L) ...", "popmenuDBAi" },
        { "-", "" },
        { "popmenuDBAddFavoritesFile", "お気に入りにファイルを追加(&F) ..." },
        { "popmenuDBAddFavorites", "お気に入りに追加する(&F)" },
        { "popmenuDBRenameFavorites", "お気に入りの名前を変更する(&R)" },
        { "popmenuDBDelFavorites", "お気に入りから削除する(&D)" },
        { "popmenuDBRemoveTableHistory", "テーブル履歴から削除する(&D)" },
        { "popmenuDBRemoveTableHistoryAll", "全てのテーブル履歴を削除する" },
        { "-", "" },
        { "popmenuDBERReverse", "ER図のリバース生成(&E)..." },
        { "popmenuDBERAssign", "ER図の割り当て(&E)..." },
        { "popmenuDBERUnAssign", "ER図の割り当て解除" },
        { "-", "" },
        { "popmenuDBTranStartCommit", "トランザクションの開始/コミット" },
        { "popmenuDBTranRollback", "トランザクションのロールバック" },
        { "-", "" },
        { "popmenuDBReloadSchema", "スキーマを再読み込み(&R)" },
        { "popmenuDBReloadCurrent", "データベース情報の再読み込み" },
        { "popmenuDBReload", "すべてのデータベース情報の再読み込み" },
        { "-", "" },
        { "popmenuDBAddDatabase", "データベースの追加と削除(&D)..." },
        { "-", "" },
        { "popmenuDBPropertyAndSourceVisible", "オブジェクトのプロパティとソースを表示する" },
        { "popmenuDBEnumAllSchema", "全てのスキーマを列挙する" },
        { "popmenuDBAddon", "アドオンメニュー(&X)", "", true },
    };
    return rows;
}
