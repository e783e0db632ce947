#pragma once

#include "dbadmin/panel/MySqlAdminStatements.h"
#include "dbadmin/panel/frmControlPanel.h"

#include <QtGlobal>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TStringGrid;
class TValueListEditor;

// The administration window of a MySQL or MariaDB server: basic facts,
// databases, variables, status, storage engines, plugins, users and their
// privileges, processes, authors and contributors; dropping a database or a
// user and killing a process. Every statement runs on the connection's
// worker while the window waits.
class TfrmControlPanel_MySQL : public TfrmControlPanel
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_MySQL(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);

    // Every page in order, then the changing buttons disabled on a
    // read-only connection.
    void Initialize() override;

    // Each fills its page again. A failure leaves what was filled, except
    // where the page is removed (engines, plugins, authors).
    void ReloadInformation();
    void ReloadDatabases();
    void ReloadVariables();
    void ReloadStatus();
    void ReloadEngines();
    void ReloadPlugins();
    void ReloadUsers();
    void ReloadProcessList();
    void ReloadAuthors();

    // The commands; statement errors pass on to the caller (the buttons
    // show them), a cancelled question ends silently.
    void btDropDatabaseClick();
    void btDropUserClick();
    void btKillProcessClick();
    // The commands of the create and privilege dialogs: each shows its
    // dialog modally, then sends its statements and reloads its list.
    void btCreateDatabaseClick();
    void btCreateUserClick();
    void btChangePrivilegesClick();
    void btChangePrivilegesForDBClick();
    void gridUsersDblClick();

    // The server's id of the window's own connection; -1 when unknown.
    qint32 MyConnectionId() const { return m_nMyConnectionId; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *sheetInformation = nullptr;
    QWidget *sheetDatabase = nullptr;
    QWidget *sheetVariables = nullptr;
    QWidget *sheetStatus = nullptr;
    QWidget *sheetEngines = nullptr;
    QWidget *sheetPlugins = nullptr;
    QWidget *sheetUsers = nullptr;
    QWidget *sheetProcessList = nullptr;
    QWidget *sheetAuthors = nullptr;
    QTabWidget *pageUsers = nullptr;
    QWidget *sheetUserGlobal = nullptr;
    QWidget *sheetUserDB = nullptr;

    QLineEdit *txVersion = nullptr;
    QLineEdit *txBasedir = nullptr;
    QLineEdit *txDatadir = nullptr;
    QLineEdit *txDefaultStorageEngine = nullptr;
    QLineEdit *txGeneralLogFile = nullptr;
    QLineEdit *txGeneralLog = nullptr;
    QLineEdit *txLogError = nullptr;
    QLineEdit *txSlowQueryLogFile = nullptr;
    QLineEdit *txSlowQueryLog = nullptr;
    QListWidget *lstDatabase = nullptr;
    QPushButton *btCreateDatabase = nullptr;
    QPushButton *btDropDatabase = nullptr;
    QPushButton *btReloadDatabases = nullptr;
    TValueListEditor *vleParameters = nullptr;
    TValueListEditor *vleStatus = nullptr;
    QPushButton *btReloadStatus = nullptr;
    TStringGrid *gridEngines = nullptr;
    TStringGrid *gridPlugins = nullptr;
    TStringGrid *gridUsers = nullptr;
    QPushButton *btCreateUser = nullptr;
    QPushButton *btDropUser = nullptr;
    QPushButton *btChangePrivileges = nullptr;
    TStringGrid *gridUsersForDB = nullptr;
    QPushButton *btChangePrivilegesForDB = nullptr;
    TStringGrid *gridProcessList = nullptr;
    QPushButton *btKillProcess = nullptr;
    QPushButton *btReloadProcessList = nullptr;
    TStringGrid *gridAuthors = nullptr;
    QRadioButton *rbShowAuthors = nullptr;
    QRadioButton *rbShowContributors = nullptr;

private:
    void CreateControls();
    void FormCreate();
    // A page whose load failed leaves the window for good.
    void RemovePage(QWidget *pPage);
    // Row count 1, then the result's rows below the header texts; each cell
    // read from its named column (empty when the column is missing).
    void FillGrid(
        TStringGrid &Grid, const QStringList &ssHeaders, const TPanelRows &Rows, const QStringList &ssColumns);
    void FillUserGrids(const TPanelRows &Rows, bool bUserTable);
    // The font colour of a row of the three coloured grids, invalid for the
    // grid's own drawing.
    QColor RowFontColor(const TStringGrid &Grid, int nRow) const;
    void DrawColouredCell(TStringGrid &Grid, int nCol, int nRow, const QRect &Rect, unsigned nState);
    // The privilege dialog for a data row of the grid (user column 2, host
    // column 1, database column 3 when bDatabase); then the changes.
    void ChangePrivileges(TStringGrid &Grid, bool bDatabase);
    // String literals as the session's SQL mode reads them now.
    TMySqlQuote Quote();
    // Each statement in turn, its secrets masked wherever it is recorded.
    void ExecuteStatements(const std::vector<TMySqlStatement> &Statements);

    qint32 m_nMyConnectionId = -1;
};
