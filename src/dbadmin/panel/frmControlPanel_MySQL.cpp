/*
 * Shows the settings, databases, accounts and processes of a MySQL server on tabs and runs the
 * commands that change them. The constructor builds the widgets without asking the server;
 * Initialize then runs the reloads in turn, and each logs its own errors so that one failing page
 * does not stop the next. A command takes its target from the selected row, passes BeginChange,
 * runs its statements and reloads the list concerned. The cells are therefore the source of the
 * names and ids in the SQL, and their column order must match in the filling, drawing and command
 * code.
 */
#include "dbadmin/panel/frmControlPanel_MySQL.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/frmControlPanel_MySQL_ChangePrivileges.h"
#include "dbadmin/panel/frmControlPanel_MySQL_CreateDatabase.h"
#include "dbadmin/panel/frmControlPanel_MySQL_CreateUser.h"
#include "settings/KqOption.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"
#include "ui/components/StringGrid.h"
#include "ui/components/ValueListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor kDisabledColor(127, 135, 143);
const QColor kOwnProcessColor(0, 65, 255);

// Loading errors are never shown: the page keeps what it had, and the log
// tells why.
void LogLoadError(const QString &sWhat, const std::exception &e)
{
    GlobalLogger().WriteDebug(sWhat + QStringLiteral(": ") + ExceptionMessage(e));
}

TValueListEditor *NewValueList(
    QWidget *pParent, const QString &sName, const QString &sKeyTitle, const QString &sValueTitle)
{
    auto *pList = new TValueListEditor(pParent);
    pList->setObjectName(sName);
    pList->SetTitleCaptions({ sKeyTitle, sValueTitle });
    pList->SetColWidths(0, 285);
    pList->SetColWidths(1, 582);
    return pList;
}

} // namespace

TfrmControlPanel_MySQL::TfrmControlPanel_MySQL(IDocumentHost *pHost, QWidget *pParent)
    : TfrmControlPanel(pHost, pParent)
{
    // The widgets must exist before FormCreate, which gives the buttons their pictures and selects
    // the first tabs.
    CreateControls();
    FormCreate();
}

void TfrmControlPanel_MySQL::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    pLayout->addWidget(PageControl1);
    // Finds the gradient box that AddPage put on the page. The controls take this box as parent,
    // because the layout they are added to belongs to it and not to the page.
    const auto box = [](QWidget *pPage) {
        return pPage->findChild<TGradationBox *>();
    };
    const auto boxLayout = &PageLayout;

    sheetInformation = AddPage(PageControl1, QStringLiteral("sheetInformation"), QStringLiteral("基本情報"));
    {
        QWidget *pBox = box(sheetInformation);
        auto *pForm = new QFormLayout;
        txVersion = NewReadOnlyEdit(pBox, QStringLiteral("txVersion"));
        txBasedir = NewReadOnlyEdit(pBox, QStringLiteral("txBasedir"));
        txDatadir = NewReadOnlyEdit(pBox, QStringLiteral("txDatadir"));
        txDefaultStorageEngine = NewReadOnlyEdit(pBox, QStringLiteral("txDefaultStorageEngine"));
        txGeneralLogFile = NewReadOnlyEdit(pBox, QStringLiteral("txGeneralLogFile"));
        txGeneralLog = NewReadOnlyEdit(pBox, QStringLiteral("txGeneralLog"));
        txLogError = NewReadOnlyEdit(pBox, QStringLiteral("txLogError"));
        txSlowQueryLogFile = NewReadOnlyEdit(pBox, QStringLiteral("txSlowQueryLogFile"));
        txSlowQueryLog = NewReadOnlyEdit(pBox, QStringLiteral("txSlowQueryLog"));
        txGeneralLog->setMaximumWidth(80);
        txSlowQueryLog->setMaximumWidth(80);
        pForm->addRow(QStringLiteral("バージョン"), txVersion);
        pForm->addRow(QStringLiteral("基本ディレクトリ"), txBasedir);
        pForm->addRow(QStringLiteral("データディレクトリ"), txDatadir);
        pForm->addRow(QStringLiteral("デフォルトストレージエンジン"), txDefaultStorageEngine);
        pForm->addRow(QStringLiteral("一般ログファイル"), Row(pBox, { txGeneralLogFile, txGeneralLog }));
        pForm->addRow(QStringLiteral("エラーログ"), txLogError);
        pForm->addRow(QStringLiteral("スロークエリログ"), Row(pBox, { txSlowQueryLogFile, txSlowQueryLog }));
        boxLayout(sheetInformation)->addLayout(pForm);
        boxLayout(sheetInformation)->addStretch();
    }

    sheetDatabase = AddPage(PageControl1, QStringLiteral("sheetDatabase"), QStringLiteral("データベース一覧"));
    {
        QWidget *pBox = box(sheetDatabase);
        lstDatabase = new QListWidget(pBox);
        lstDatabase->setObjectName(QStringLiteral("lstDatabase"));
        btCreateDatabase = NewButton(pBox, QStringLiteral("btCreateDatabase"), QStringLiteral("データベースの作成"));
        btDropDatabase = NewButton(pBox, QStringLiteral("btDropDatabase"), QStringLiteral("データベースの削除"));
        btReloadDatabases = NewButton(pBox, QStringLiteral("btReloadDatabases"), QStringLiteral("再読込"));
        boxLayout(sheetDatabase)
            ->addWidget(new QLabel(QStringLiteral("MySQL において、データベースとスキーマは同義語です。"), pBox));
        boxLayout(sheetDatabase)->addWidget(lstDatabase);
        boxLayout(sheetDatabase)
            ->addWidget(Row(pBox, { btCreateDatabase, btDropDatabase, btReloadDatabases }), 0, Qt::AlignLeft);
    }

    sheetVariables = AddPage(PageControl1, QStringLiteral("sheetVariables"), QStringLiteral("サーバパラメータ"));
    vleParameters = NewValueList(
        box(sheetVariables), QStringLiteral("vleParameters"), QStringLiteral("パラメータ名"), QStringLiteral("値"));
    boxLayout(sheetVariables)->addWidget(vleParameters);

    sheetStatus = AddPage(PageControl1, QStringLiteral("sheetStatus"), QStringLiteral("サーバステータス"));
    vleStatus = NewValueList(
        box(sheetStatus), QStringLiteral("vleStatus"), QStringLiteral("ステータス名"), QStringLiteral("値"));
    btReloadStatus = NewButton(box(sheetStatus), QStringLiteral("btReloadStatus"), QStringLiteral("再読込"));
    boxLayout(sheetStatus)->addWidget(vleStatus);
    boxLayout(sheetStatus)->addWidget(btReloadStatus, 0, Qt::AlignLeft);

    sheetEngines = AddPage(PageControl1, QStringLiteral("sheetEngines"), QStringLiteral("ストレージエンジン"));
    // Seven widths give the fixed column and the six columns that ReloadEngines fills. FillGrid
    // leaves out whatever goes beyond the column count, so a new data column needs a width here as
    // well.
    gridEngines = NewGrid(box(sheetEngines), QStringLiteral("gridEngines"), { 16, 150, 60, 300, 90, 90, 90 });
    boxLayout(sheetEngines)->addWidget(gridEngines);

    sheetPlugins = AddPage(PageControl1, QStringLiteral("sheetPlugins"), QStringLiteral("プラグイン"));
    gridPlugins = NewGrid(box(sheetPlugins), QStringLiteral("gridPlugins"), { 16, 150, 80, 150, 120, 120 });
    boxLayout(sheetPlugins)
        ->addWidget(
            new QLabel(QStringLiteral("プラグインの一覧は MySQL 5.1.5 以降で表示できます。"), box(sheetPlugins)));
    boxLayout(sheetPlugins)->addWidget(gridPlugins);

    sheetUsers = AddPage(PageControl1, QStringLiteral("sheetUsers"), QStringLiteral("ユーザー"));
    // A second tab control inside the page's box. Its pages come from AddPage too, so box and
    // boxLayout work on them in the same way.
    pageUsers = new QTabWidget(box(sheetUsers));
    pageUsers->setObjectName(QStringLiteral("pageUsers"));
    boxLayout(sheetUsers)->addWidget(pageUsers);
    sheetUserGlobal = AddPage(pageUsers, QStringLiteral("sheetUserGlobal"), QStringLiteral("グローバル権限"));
    {
        QWidget *pBox = box(sheetUserGlobal);
        gridUsers = NewGrid(pBox, QStringLiteral("gridUsers"), { 16, 150, 150, 150, 300, 120 });
        btCreateUser = NewButton(pBox, QStringLiteral("btCreateUser"), QStringLiteral("ユーザーの作成"));
        btDropUser = NewButton(pBox, QStringLiteral("btDropUser"), QStringLiteral("ユーザーの削除"));
        btChangePrivileges = NewButton(pBox, QStringLiteral("btChangePrivileges"), QStringLiteral("権限変更"));
        boxLayout(sheetUserGlobal)->addWidget(gridUsers);
        boxLayout(sheetUserGlobal)
            ->addWidget(Row(pBox, { btCreateUser, btDropUser, btChangePrivileges }), 0, Qt::AlignLeft);
    }
    sheetUserDB = AddPage(pageUsers, QStringLiteral("sheetUserDB"), QStringLiteral("DB権限"));
    {
        QWidget *pBox = box(sheetUserDB);
        gridUsersForDB = NewGrid(pBox, QStringLiteral("gridUsersForDB"), { 16, 150, 150, 150, 300 });
        btChangePrivilegesForDB
            = NewButton(pBox, QStringLiteral("btChangePrivilegesForDB"), QStringLiteral("権限変更"));
        boxLayout(sheetUserDB)->addWidget(gridUsersForDB);
        boxLayout(sheetUserDB)->addWidget(btChangePrivilegesForDB, 0, Qt::AlignLeft);
    }

    sheetProcessList = AddPage(PageControl1, QStringLiteral("sheetProcessList"), QStringLiteral("プロセスリスト"));
    {
        QWidget *pBox = box(sheetProcessList);
        // Nine widths: the fixed column and the eight process columns, with Id in column 1, where
        // RowFontColor and btKillProcessClick read it.
        gridProcessList = NewGrid(pBox, QStringLiteral("gridProcessList"), { 16, 50, 80, 140, 80, 80, 80, 120, 120 });
        btKillProcess = NewButton(pBox, QStringLiteral("btKillProcess"), QStringLiteral("プロセスの強制終了"));
        btReloadProcessList = NewButton(pBox, QStringLiteral("btReloadProcessList"), QStringLiteral("再読込"));
        boxLayout(sheetProcessList)->addWidget(gridProcessList);
        boxLayout(sheetProcessList)->addWidget(Row(pBox, { btKillProcess, btReloadProcessList }), 0, Qt::AlignLeft);
    }

    sheetAuthors = AddPage(PageControl1, QStringLiteral("sheetAuthors"), QStringLiteral("MySQL 上で働く人々・貢献者"));
    {
        QWidget *pBox = box(sheetAuthors);
        gridAuthors = NewGrid(pBox, QStringLiteral("gridAuthors"), { 16, 150, 150, 350 });
        rbShowAuthors = new QRadioButton(QStringLiteral("MySQL上で働く人々"), pBox);
        rbShowAuthors->setObjectName(QStringLiteral("rbShowAuthors"));
        rbShowAuthors->setChecked(true);
        rbShowContributors = new QRadioButton(QStringLiteral("貢献者"), pBox);
        rbShowContributors->setObjectName(QStringLiteral("rbShowContributors"));
        // Row makes both radio buttons children of one widget, and Qt keeps radio buttons with a
        // common parent exclusive.
        boxLayout(sheetAuthors)->addWidget(Row(pBox, { rbShowAuthors, rbShowContributors }), 0, Qt::AlignLeft);
        boxLayout(sheetAuthors)->addWidget(gridAuthors);
    }

    // Only these three grids have rows in a special colour. The handler captures the grid pointer
    // because RowFontColor tells the grids apart by their address.
    for (TStringGrid *pGrid : { gridEngines, gridPlugins, gridProcessList }) {
        pGrid->OnDrawCell = [this, pGrid](TCustomGrid *, int nCol, int nRow, const QRect &Rect, TGridDrawState State) {
            DrawColouredCell(*pGrid, nCol, nRow, Rect, State);
        };
    }
    // The commands end in exceptions when they are refused, cancelled or fail, and Qt does not
    // support exceptions that leave a slot. Each click therefore runs inside GuardHandler.
    const auto guarded = [](const std::function<void()> &Work) {
        return [Work] {
            GuardHandler(Work);
        };
    };
    connect(btReloadDatabases, &QPushButton::clicked, this, guarded([this] { ReloadDatabases(); }));
    connect(btReloadStatus, &QPushButton::clicked, this, guarded([this] { ReloadStatus(); }));
    connect(btReloadProcessList, &QPushButton::clicked, this, guarded([this] { ReloadProcessList(); }));
    connect(rbShowAuthors, &QRadioButton::clicked, this, guarded([this] { ReloadAuthors(); }));
    connect(rbShowContributors, &QRadioButton::clicked, this, guarded([this] { ReloadAuthors(); }));
    connect(btDropDatabase, &QPushButton::clicked, this, guarded([this] { btDropDatabaseClick(); }));
    connect(btDropUser, &QPushButton::clicked, this, guarded([this] { btDropUserClick(); }));
    connect(btKillProcess, &QPushButton::clicked, this, guarded([this] { btKillProcessClick(); }));
    connect(btCreateDatabase, &QPushButton::clicked, this, guarded([this] { btCreateDatabaseClick(); }));
    connect(btCreateUser, &QPushButton::clicked, this, guarded([this] { btCreateUserClick(); }));
    connect(btChangePrivileges, &QPushButton::clicked, this, guarded([this] { btChangePrivilegesClick(); }));
    connect(btChangePrivilegesForDB, &QPushButton::clicked, this, guarded([this] { btChangePrivilegesForDBClick(); }));
    gridUsers->OnDblClick = [this](TCustomGrid *, int, int) {
        gridUsersDblClick();
    };
}

void TfrmControlPanel_MySQL::FormCreate()
{
    IMainWindowService &Main = ShellServices().MainWindow();
    const QString sModule = QStringLiteral("Common");
    for (QPushButton *pButton : { btCreateDatabase, btCreateUser })
        Main.LoadPicture(pButton, sModule, QStringLiteral("plus"));
    for (QPushButton *pButton : { btDropDatabase, btDropUser })
        Main.LoadPicture(pButton, sModule, QStringLiteral("minus"));
    for (QPushButton *pButton : { btReloadDatabases, btReloadStatus, btReloadProcessList })
        Main.LoadPicture(pButton, sModule, QStringLiteral("reload"));
    for (QPushButton *pButton : { btChangePrivileges, btChangePrivilegesForDB })
        Main.LoadPicture(pButton, sModule, QStringLiteral("edit"));
    PageControl1->setCurrentIndex(0);
    pageUsers->setCurrentIndex(0);
}

void TfrmControlPanel_MySQL::Initialize()
{
    // The reloads in the order of the tabs. They catch what their queries throw, so the loop goes
    // on after a page that could not be loaded.
    const std::function<void()> Reloads[] = {
        [this] { ReloadInformation(); },
        [this] { ReloadDatabases(); },
        [this] { ReloadVariables(); },
        [this] { ReloadStatus(); },
        [this] { ReloadEngines(); },
        [this] { ReloadPlugins(); },
        [this] { ReloadUsers(); },
        [this] { ReloadProcessList(); },
        [this] { ReloadAuthors(); },
    };
    for (const std::function<void()> &Reload : Reloads) {
        Reload();
        // Lets pending events run between two loads. Among them can be the closing of the
        // connection, which clears it; the remaining reloads then log that it is missing, and the
        // check after the loop has to test for null.
        QCoreApplication::processEvents();
    }
    // The buttons that change the server are switched off, while the reload buttons stay usable.
    // The commands check for a read-only connection themselves as well, so they do not depend on
    // this state.
    if (Connection() && Connection()->IsReadOnly()) {
        for (QPushButton *pButton : { btCreateDatabase, btDropDatabase, btCreateUser, btDropUser, btChangePrivileges,
                 btChangePrivilegesForDB, btKillProcess })
            pButton->setEnabled(false);
    }
}

void TfrmControlPanel_MySQL::RemovePage(QWidget *pPage)
{
    // removeTab takes the page out of the tab control without deleting it, so the sheet pointer
    // and the controls on the page stay valid. For a page already removed indexOf gives -1 and the
    // removal is skipped.
    const int nIndex = PageControl1->indexOf(pPage);
    if (nIndex >= 0)
        PageControl1->removeTab(nIndex);
    pPage->hide();
}

// ---- Reloads

void TfrmControlPanel_MySQL::ReloadInformation()
{
    try {
        // The version is set before the variables are read, because the loop appends
        // version_comment to it: "8.0.30" and a comment "Source" become "8.0.30  Source". Setting
        // it anew on each run also keeps the comment from being appended twice. If the variables
        // cannot be read, the plain version stays.
        auto Version = std::make_shared<QString>();
        RunStatements([Version](TKqExConnection &Connection) { *Version = Connection.GetRDBMSVersion(); });
        txVersion->setText(*Version);
        const TPanelRows Rows = QueryRows(QStringLiteral("show variables"));
        // Maps variable names to the edits that show them. MySQL versions differ in whether they
        // report default_storage_engine or storage_engine, so both lead to the same edit; when a
        // server sends both, the row that comes later decides.
        const std::pair<const char *, QLineEdit *> Targets[] = {
            { "basedir", txBasedir },
            { "datadir", txDatadir },
            { "general_log_file", txGeneralLogFile },
            { "general_log", txGeneralLog },
            { "log_error", txLogError },
            { "slow_query_log_file", txSlowQueryLogFile },
            { "slow_query_log", txSlowQueryLog },
            { "default_storage_engine", txDefaultStorageEngine },
            { "storage_engine", txDefaultStorageEngine },
        };
        for (const QStringList &ssRow : Rows.Rows) {
            // value() gives an empty string for a missing column, so a short row does not fail
            // here.
            const QString sName = ssRow.value(0);
            const QString sValue = ssRow.value(1);
            if (sName == QLatin1String("version_comment")) {
                txVersion->setText(txVersion->text() + QStringLiteral("  ") + sValue);
                continue;
            }
            for (const auto &[pName, pEdit] : Targets)
                if (sName == QLatin1String(pName))
                    pEdit->setText(sValue);
        }
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadInformation"), e);
    }
}

void TfrmControlPanel_MySQL::ReloadDatabases()
{
    try {
        // Emptied before the query, so after a failed one the list is empty and offers no name to
        // drop.
        lstDatabase->clear();
        const TPanelRows Rows = QueryRows(QStringLiteral("show databases"));
        for (const QStringList &ssRow : Rows.Rows)
            lstDatabase->addItem(ssRow.value(0));
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadDatabases"), e);
    }
}

namespace {

// Joins each row to "name=value", as the value lists take it: port and 3306 become "port=3306". A
// value may contain '=' itself, as in "optimizer_switch=index_merge=on", so only the first '='
// separates name and value.
QStringList NameValueLines(const TPanelRows &Rows)
{
    QStringList ssLines;
    for (const QStringList &ssRow : Rows.Rows)
        ssLines << ssRow.value(0) + QLatin1Char('=') + ssRow.value(1);
    return ssLines;
}

} // namespace

void TfrmControlPanel_MySQL::ReloadVariables()
{
    try {
        // Cleared first: if the query fails, the exception skips the second call and the list
        // stays empty.
        vleParameters->SetStrings({});
        vleParameters->SetStrings(NameValueLines(QueryRows(QStringLiteral("show variables"))));
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadVariables"), e);
    }
}

void TfrmControlPanel_MySQL::ReloadStatus()
{
    try {
        vleStatus->SetStrings({});
        TPanelRows Rows;
        // The inner try covers only the first form of the statement. If the second form fails too,
        // its exception reaches the outer catch and is logged.
        try {
            Rows = QueryRows(QStringLiteral("show global status"));
        } catch (const EVelqAbort &) {
            // A cancelled wait must not start the second query. The abort has to be caught ahead
            // of the general handler, which would otherwise take it for a failed statement.
            throw;
        } catch (const std::exception &) {
            // Servers that do not know the GLOBAL keyword reject the first form, and the plain one
            // gives them their status values.
            Rows = QueryRows(QStringLiteral("show status"));
        }
        vleStatus->SetStrings(NameValueLines(Rows));
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadStatus"), e);
    }
}

void TfrmControlPanel_MySQL::FillGrid(
    TStringGrid &Grid, const QStringList &ssHeaders, const TPanelRows &Rows, const QStringList &ssColumns)
{
    // One row more than the data for the header in row 0. Cells are shifted by one in both
    // directions, since column 0 is fixed too: the first column of the first data row lands in
    // cell (1, 1), and three data rows make a row count of 4.
    Grid.SetRowCount(int(Rows.Rows.size()) + 1);
    Grid.SetFixedRows(1);
    for (int i = 0; i < ssHeaders.size() && i + 1 < Grid.ColCount(); ++i)
        Grid.SetCells(i + 1, 0, ssHeaders.at(i));
    for (int nRow = 0; nRow < int(Rows.Rows.size()); ++nRow)
        for (int i = 0; i < ssColumns.size() && i + 1 < Grid.ColCount(); ++i)
            Grid.SetCells(i + 1, nRow + 1, Rows.Value(nRow, ssColumns.at(i)));
}

void TfrmControlPanel_MySQL::ReloadEngines()
{
    try {
        gridEngines->SetRowCount(1);
        const TPanelRows Rows = QueryRows(QStringLiteral("show engines"));
        // An older server without the transaction columns shows engine,
        // support and comment only.
        if (Rows.ColumnIndex(QStringLiteral("Transactions")) < 0)
            gridEngines->SetColCount(4);
        // The headers and the column names run in parallel, one pair per grid column. When the
        // column count was cut to 4, the bound in FillGrid ends after the third pair, so the
        // transaction columns are skipped in the header and in the data.
        FillGrid(*gridEngines,
            { QStringLiteral("エンジン"), QStringLiteral("サポート"), QStringLiteral("コメント"),
                QStringLiteral("トランザクション"), QStringLiteral("XA"), QStringLiteral("セーブポイント") },
            Rows,
            { QStringLiteral("Engine"), QStringLiteral("Support"), QStringLiteral("Comment"),
                QStringLiteral("Transactions"), QStringLiteral("XA"), QStringLiteral("Savepoints") });
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadEngines"), e);
        // A server that cannot answer loses the page for the life of this window; nothing adds it
        // back.
        RemovePage(sheetEngines);
    }
}

void TfrmControlPanel_MySQL::ReloadPlugins()
{
    try {
        gridPlugins->SetRowCount(1);
        TPanelRows Rows;
        try {
            Rows = QueryRows(QStringLiteral("show plugins"));
        } catch (const EVelqAbort &) {
            // As in ReloadStatus, a cancel passes on and does not lead to the second form.
            throw;
        } catch (const std::exception &) {
            // Early servers with plugin support know the statement only in the singular. One
            // without plugins fails here as well, and the outer catch then removes the page.
            Rows = QueryRows(QStringLiteral("show plugin"));
        }
        FillGrid(*gridPlugins,
            { QStringLiteral("名前"), QStringLiteral("ステータス"), QStringLiteral("タイプ"),
                QStringLiteral("ライブラリ"), QStringLiteral("ライセンス") },
            Rows,
            { QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Type"), QStringLiteral("Library"),
                QStringLiteral("License") });
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadPlugins"), e);
        RemovePage(sheetPlugins);
    }
}

void TfrmControlPanel_MySQL::FillUserGrids(const TPanelRows &Rows, bool bUserTable)
{
    TStringGrid &Grid = bUserTable ? *gridUsers : *gridUsersForDB;
    // The column order is a contract with the commands: host in 1 and user in 2 for both grids,
    // while column 3 holds the privileges in the global grid and the database in the other.
    // btDropUserClick and ChangePrivileges read the cells by these numbers.
    const QStringList ssHeaders = bUserTable ? QStringList { QStringLiteral("ホスト"), QStringLiteral("ユーザー"),
        QStringLiteral("権限"), QStringLiteral("With grant option") }
                                             : QStringList { QStringLiteral("ホスト"), QStringLiteral("ユーザー"),
                                                   QStringLiteral("データベース"), QStringLiteral("権限") };
    Grid.SetRowCount(int(Rows.Rows.size()) + 1);
    Grid.SetFixedRows(1);
    for (int i = 0; i < ssHeaders.size(); ++i)
        Grid.SetCells(i + 1, 0, ssHeaders.at(i));
    for (int nRow = 0; nRow < int(Rows.Rows.size()); ++nRow) {
        // Starts as false for each row, so that the answer for one account does not carry over to
        // the next. Only the global grid shows it.
        bool bGrant = false;
        const QString sSummary = MySqlPrivilegeSummary(Rows, nRow, bUserTable, bGrant);
        // Names exactly as the server holds them: ' a'@'%' and 'a'@'%' are
        // two accounts, and the statements take the names from these cells.
        Grid.SetCells(1, nRow + 1, Rows.Value(nRow, QStringLiteral("Host")));
        Grid.SetCells(2, nRow + 1, Rows.Value(nRow, QStringLiteral("User")));
        if (bUserTable) {
            Grid.SetCells(3, nRow + 1, sSummary);
            Grid.SetCells(4, nRow + 1, bGrant ? QStringLiteral("Yes") : QString());
        } else {
            Grid.SetCells(3, nRow + 1, Rows.Value(nRow, QStringLiteral("Db")));
            Grid.SetCells(4, nRow + 1, sSummary);
        }
    }
}

void TfrmControlPanel_MySQL::ReloadUsers()
{
    try {
        // Both grids shrink to their header before the first query. If mysql.user cannot be read
        // both stay empty; if only mysql.db fails, the global grid is already filled and keeps its
        // rows.
        gridUsers->SetRowCount(1);
        gridUsersForDB->SetRowCount(1);
        FillUserGrids(QueryRows(QStringLiteral("select * from mysql.user")), true);
        FillUserGrids(QueryRows(QStringLiteral("select * from mysql.db")), false);
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadUsers"), e);
    }
}

void TfrmControlPanel_MySQL::ReloadProcessList()
{
    try {
        gridProcessList->SetRowCount(1);
        FillGrid(*gridProcessList,
            { QStringLiteral("Id"), QStringLiteral("ユーザー"), QStringLiteral("ホスト"),
                QStringLiteral("データベース"), QStringLiteral("コマンド"), QStringLiteral("時間"),
                QStringLiteral("ステート"), QStringLiteral("情報") },
            QueryRows(QStringLiteral("show full processlist")),
            { QStringLiteral("Id"), QStringLiteral("User"), QStringLiteral("Host"), QStringLiteral("DB"),
                QStringLiteral("Command"), QStringLiteral("Time"), QStringLiteral("State"), QStringLiteral("Info") });
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadProcessList"), e);
        // Without a list there is no row to colour, so the own connection id is not asked for and
        // keeps its last value.
        return;
    }
    try {
        bool bOk = false;
        // The own id is needed for the row colour and for the check in btKillProcessClick. Text
        // that is no number, or one beyond the range of int, counts as unknown.
        const qint32 nId = Query1(QStringLiteral("select connection_id()")).toInt(&bOk);
        m_nMyConnectionId = bOk ? nId : -1;
    } catch (const std::exception &e) {
        // Connection ids of the server are not negative, so -1 matches no row and none is
        // coloured. The list itself stays, since it was filled before this query.
        m_nMyConnectionId = -1;
        LogLoadError(QStringLiteral("ReloadProcessList"), e);
    }
    // The rows were filled before the id was known and may have been painted with the old one, so
    // the grid has to draw them again.
    gridProcessList->InvalidateGrid();
}

void TfrmControlPanel_MySQL::ReloadAuthors()
{
    // Remembered before the query waits, so that the statement and the decision in the catch refer
    // to the same choice even if the radio buttons change meanwhile.
    const bool bAuthors = rbShowAuthors->isChecked();
    try {
        gridAuthors->SetRowCount(1);
        const TPanelRows Rows
            = QueryRows(bAuthors ? QStringLiteral("show authors") : QStringLiteral("show contributors"));
        // The first three columns by position, whatever their names.
        FillGrid(*gridAuthors, { QStringLiteral("名前"), QStringLiteral("場所"), QStringLiteral("コメント") }, Rows,
            Rows.ssColumns.mid(0, 3));
    } catch (const std::exception &e) {
        LogLoadError(QStringLiteral("ReloadAuthors"), e);
        // The authors are what Initialize asks for, so a server that does not know the statement
        // loses the page at loading. A failure of the contributors alone leaves the page with an
        // empty grid, and the user can switch back.
        if (bAuthors)
            RemovePage(sheetAuthors);
    }
}

// ---- Drawing

QColor TfrmControlPanel_MySQL::RowFontColor(const TStringGrid &Grid, int nRow) const
{
    // The header and rows outside the grid have no colour of their own. The invalid QColor
    // returned here tells DrawColouredCell to leave the cell as it is.
    if (nRow < 1 || nRow >= Grid.RowCount())
        return {};
    // The cell numbers follow the reloads: column 2 is the support of an engine and the status of
    // a plugin, column 1 the id of a process. A reordered FillGrid call needs the same change
    // here.
    if (&Grid == gridEngines) {
        const QString sSupport = Grid.Cells(2, nRow);
        if (sSupport == QLatin1String("NO"))
            return kDisabledColor;
        // The default engine takes the keyword colour of the SQL editor from the options; an
        // engine that is merely supported keeps the normal colour.
        if (sSupport == QLatin1String("DEFAULT"))
            return ColorToQColor(GlobalOption().SqlEditorKeywordColor);
    } else if (&Grid == gridPlugins) {
        if (Grid.Cells(2, nRow) == QLatin1String("DISABLED"))
            return kDisabledColor;
    } else if (&Grid == gridProcessList) {
        // Compared as text: with the own id 42 the row whose cell reads "42" matches.
        if (Grid.Cells(1, nRow) == QString::number(m_nMyConnectionId))
            return kOwnProcessColor;
    }
    return {};
}

void TfrmControlPanel_MySQL::DrawColouredCell(TStringGrid &Grid, int nCol, int nRow, const QRect &Rect, unsigned nState)
{
    // Selected and fixed cells keep the look the grid gives them. nState is a set of flags, so
    // either bit is enough.
    if (nState & (gdSelected | gdFixed))
        return;
    const QColor Font = RowFontColor(Grid, nRow);
    if (!Font.isValid())
        return;
    QPainter *pCanvas = Grid.Canvas();
    // Covers the cell before the text is written, since coloured text over text already drawn
    // would show both. A grid without a valid colour of its own uses the base colour of the
    // palette.
    pCanvas->fillRect(Rect, Grid.Color().isValid() ? Grid.Color() : Grid.palette().color(QPalette::Base));
    pCanvas->setPen(Font);
    pCanvas->drawText(Rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, Grid.Cells(nCol, nRow));
}

// ---- Commands

void TfrmControlPanel_MySQL::btDropDatabaseClick()
{
    // A list can have a current item that is not selected; the command requires both, so it never
    // drops a database that is not highlighted.
    QListWidgetItem *pItem = lstDatabase->currentItem();
    if (!pItem || !pItem->isSelected())
        return;
    // Copied now because ReloadDatabases clears the list and deletes the item, while the closing
    // message still needs the name.
    const QString sName = pItem->text();
    // DROP DATABASE commits the transaction the connection holds.
    BeginChange(true);
    // The second button is the default, so pressing Enter at once cancels. The list is reloaded
    // and success reported only if Execute did not throw.
    if (AppMessageBox(QStringLiteral("データベース(%1)を削除してよろしいですか？").arg(sName),
            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDOK)
        return;
    const QString sSql = QStringLiteral("DROP DATABASE ") + Connection()->SafedIdentifier(sName);
    Execute(sSql);
    ReloadDatabases();
    AppMessageBox(QStringLiteral("データベース(%1)を削除しました。").arg(sName), MB_OK);
}

void TfrmControlPanel_MySQL::btDropUserClick()
{
    if (!Connection() || Connection()->IsReadOnly())
        return;
    // Row 0 is the header, and a grid without accounts has a row count of 1, so the two bounds
    // leave only rows that hold an account.
    const int nRow = gridUsers->Row();
    if (nRow < 1 || nRow >= gridUsers->RowCount())
        return;
    // Taken before ReloadUsers refills the grid; the closing message names the account after that.
    const QString sHost = gridUsers->Cells(1, nRow);
    const QString sUser = gridUsers->Cells(2, nRow);
    // DROP USER and FLUSH commit the transaction the connection holds.
    BeginChange(true);
    if (AppMessageBox(QStringLiteral("ユーザー(%1@%2)を削除してよろしいですか？").arg(sUser, sHost)
                + QStringLiteral("\r(グローバル権限・DB権限とも削除されます)"),
            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDOK)
        return;
    // Only the user name is compared, so root at any host brings the second question. For other
    // names the && ends before the message box, and the first answer is enough.
    if (sUser == QLatin1String("root")
        && AppMessageBox(QStringLiteral("削除しようとしているユーザーは root です。本当に削除してよろしいですか？"),
               MB_YESNO | MB_DEFBUTTON2)
            != IDYES)
        return;
    // DROP USER takes the account's table, column and routine privileges
    // with it; deleting rows of the privilege tables would leave some to a
    // later account of the same name.
    Execute(QStringLiteral("DROP USER ") + MySqlAccount(sUser, sHost, Quote()));
    Execute(QStringLiteral("flush privileges"));
    ReloadUsers();
    AppMessageBox(QStringLiteral("ユーザー(%1@%2)を削除しました。").arg(sUser, sHost), MB_OK);
}

void TfrmControlPanel_MySQL::btKillProcessClick()
{
    // With the header or no row current the id stays empty. The conversion below then fails and
    // the command ends with the error for ''.
    const int nRow = gridProcessList->Row();
    const QString sId = nRow >= 1 && nRow < gridProcessList->RowCount() ? gridProcessList->Cells(1, nRow) : QString();
    bool bOk = false;
    const qint32 nId = sId.toInt(&bOk);
    if (!bOk)
        throw EVelqError(QStringLiteral("'%1' is not a valid integer value").arg(sId));
    // Compared with the id from the last ReloadProcessList, and ahead of BeginChange, so that no
    // production question comes up for a command that will not run.
    if (nId == m_nMyConnectionId) {
        AppMessageBox(QStringLiteral("自分自身のプロセスは強制終了できません。"), MB_OK);
        return;
    }
    // KILL does not commit the transaction of this connection, so unlike the other commands it may
    // run while one is open.
    BeginChange(false);
    if (AppMessageBox(QStringLiteral("プロセスを強制終了しますか。 (ProcessID : %1)").arg(nId), MB_YESNO) != IDYES)
        return;
    // Built from the converted number and not from the cell text, so only digits and a sign can
    // follow the keyword.
    Execute(QStringLiteral("kill ") + QString::number(nId));
    AppMessageBox(QStringLiteral("プロセスを強制終了しました。"), MB_OK);
    ReloadProcessList();
}

TMySqlQuote TfrmControlPanel_MySQL::Quote()
{
    // How a literal must be written depends on the sql_mode of the session: under
    // NO_BACKSLASH_ESCAPES the backslash is an ordinary character. The mode is therefore asked
    // anew on every call, which means that Quote waits for the server and can throw like any other
    // query.
    return MySqlLiteralQuote(Query1(MySqlSessionSqlModeSql()));
}

void TfrmControlPanel_MySQL::ExecuteStatements(const std::vector<TMySqlStatement> &Statements)
{
    // One wait per statement, in the order of the list. An exception ends the loop: with three
    // statements and a failure in the second, the first keeps its effect and the third is not
    // sent. Each work owns a copy of its statement, because it may go on after a cancelled wait,
    // and passes the secrets along with the text.
    for (const TMySqlStatement &Statement : Statements)
        RunStatements(
            [Statement](TKqExConnection &Connection) { Connection.ExecuteSQL(Statement.sSql, Statement.ssSecrets); });
}

void TfrmControlPanel_MySQL::btCreateDatabaseClick()
{
    // CREATE DATABASE commits the transaction the connection holds.
    BeginChange(true);
    // Opened only after BeginChange, so a refused or unconfirmed change ends before anything is
    // typed in.
    TfrmControlPanel_MySQL_CreateDatabase Dialog(PopupParent(this));
    Dialog.Initialize(Connection());
    if (Dialog.exec() != mrOk)
        return;
    // The controls are read after exec has returned; the dialog is a local and still holds the
    // input.
    const QString sName = Dialog.txDatabaseName->text();
    Execute(MySqlCreateDatabaseSql(
        Connection()->SafedIdentifier(sName), Dialog.cbCharset->currentText(), Dialog.cbCollation->currentText()));
    ReloadDatabases();
    AppMessageBox(QStringLiteral("データベース(%1)を作成しました。").arg(sName), MB_OK);
}

void TfrmControlPanel_MySQL::btCreateUserClick()
{
    if (!Connection() || Connection()->IsReadOnly())
        return;
    // The quoting and, further down, the server version are fetched before the dialog is shown. If
    // the server does not answer, the command fails before the user has filled in anything.
    const TMySqlQuote Quoted = Quote();
    TfrmControlPanel_MySQL_CreateUser Dialog(PopupParent(this));
    Dialog.Initialize(Connection());
    // Holds -1 until the work has written the major version, which the building of the statements
    // takes as an argument. It is shared for the same reason as the results of the query methods.
    auto nMajor = std::make_shared<int>(-1);
    RunStatements([nMajor](TKqExConnection &C) { *nMajor = C.VendorOp()->GetRDBMSMajorVersionNo(C); });
    if (Dialog.exec() != mrOk)
        return;
    // CREATE USER and GRANT commit the transaction the connection holds.
    BeginChange(true);
    // Read once into a value, so that the statements and the closing message speak of the same
    // account.
    const TMySqlNewUser User = Dialog.NewUser();
    ExecuteStatements(MySqlCreateUserStatements(User, *nMajor, Quoted));
    ReloadUsers();
    AppMessageBox(QStringLiteral("ユーザー(%1)を作成しました。").arg(User.sUser), MB_OK);
}

void TfrmControlPanel_MySQL::ChangePrivileges(TStringGrid &Grid, bool bDatabase)
{
    // Checked before the dialog opens, since BeginChange comes only after it and would refuse the
    // change when the input is already made.
    if (!Connection() || Connection()->IsReadOnly())
        return;
    const int nRow = Grid.Row();
    if (nRow < 1 || nRow >= Grid.RowCount())
        return;
    const QString sHost = Grid.Cells(1, nRow);
    const QString sUser = Grid.Cells(2, nRow);
    // Column 3 is the database only in the grid for mysql.db. In the global grid it holds the
    // privilege summary, which must not end up as a name.
    const QString sDatabase = bDatabase ? Grid.Cells(3, nRow) : QString();
    TfrmControlPanel_MySQL_ChangePrivileges Dialog(PopupParent(this));
    Dialog.Initialize(Connection(), sUser, sHost, sDatabase);
    if (Dialog.exec() != mrOk)
        return;
    // GRANT, REVOKE and FLUSH commit the transaction the connection holds.
    BeginChange(true);
    // A finished piece of SQL: the database as an identifier, or the bare * for global privileges,
    // which would lose its meaning in quotes.
    const QString sTarget = bDatabase ? Connection()->SafedIdentifier(sDatabase) : QStringLiteral("*");
    // Takes the state the dialog read and the state it now shows. For a database the grant option
    // that was read is passed for both, so it counts as unchanged; only the global case takes it
    // from the check box. Quote runs its query here, before the first statement changes anything.
    const std::vector<TMySqlStatement> Statements
        = MySqlChangePrivilegeStatements(sUser, sHost, sTarget, Dialog.ReadItems(), Dialog.ReadGrantOption(),
            Dialog.Items(), bDatabase ? Dialog.ReadGrantOption() : Dialog.ckWithGrantOption->isChecked(), Quote());
    // With nothing to run the grids are still current, so the reload is left out too.
    if (Statements.empty())
        return;
    ExecuteStatements(Statements);
    ReloadUsers();
}

void TfrmControlPanel_MySQL::btChangePrivilegesClick()
{
    ChangePrivileges(*gridUsers, false);
}

void TfrmControlPanel_MySQL::btChangePrivilegesForDBClick()
{
    ChangePrivileges(*gridUsersForDB, true);
}

void TfrmControlPanel_MySQL::gridUsersDblClick()
{
    // click() sends the double click through the guarded handler of the button, and does nothing
    // while the button is disabled.
    if (Connection() && !Connection()->IsReadOnly())
        btChangePrivileges->click();
}
