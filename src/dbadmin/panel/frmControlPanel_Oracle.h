#pragma once

#include "dbadmin/panel/CPObjectProperties.h"
#include "dbadmin/panel/OracleAdminStatements.h"
#include "dbadmin/panel/OracleStorageStatements.h"
#include "dbadmin/panel/frmControlPanel.h"

#include <QColor>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TColumn;
class TDataSet;
class TDataSource;
class TKVDBGrid;
class TValueListEditor;

// The administration window of an Oracle database: the instance, its
// containers, initialisation and NLS parameters, memory sizes, storage,
// users and roles, and sessions. Pages load when first shown (sessions on
// every visit) through the connection's worker while the window waits; the
// parameter and memory pages change the server with alter system.
class TfrmControlPanel_Oracle : public TfrmControlPanel
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_Oracle(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmControlPanel_Oracle() override;

    // Finds the own session and whether the database is multitenant (the
    // container page goes otherwise), then loads the instance page.
    void Initialize() override;
    void PageControlChange();
    // Enables the changing controls as the selection and the connection allow.
    void EnableSettings();
    void FormShow();

    void ReloadInstance();
    void ReloadPDB();
    void ReloadParameters();
    void FilterParameters();
    void SettingParameterEditable();
    void ReloadNlsParameters();
    void ReloadMemory();
    void ReloadTableSpaces();
    void ReloadOtherFiles();
    void ClearTableSpaces();
    void ClearOtherFiles();
    // With bWithLists the user and role lists are read again too.
    void ReloadUsers(bool bWithLists = true);
    void ReloadSession();

    // The storage pages' handlers.
    void treeTableSpaceChange();
    void treeOtherFilesChange();
    void btTableSpaceAddClick();
    void btTableSpaceAddDataFileClick();
    void TableSpaceOperation(TOracleTableSpaceOp Op);
    void btDataFileResizeClick();
    void btLogSwitchClick();
    // The object of a storage tree's node; none for a header node.
    static TCPObjectProperties *NodeObject(const QTreeWidgetItem *pItem);
    TCPObjectProperties *SelectedTableSpaceObject() const;

    // The user, role and session pages' handlers.
    void dataUsersAfterScroll();
    void pageUserRoleSelectChange();
    void cmbSysPrivsChange();
    void btAddRoleClick();
    void btDelRoleClick();
    void btAddSysPrivsClick();
    void btDelSysPrivsClick();
    void btAddTabPrivClick();
    void btDelTabPrivClick();
    void btCreateUserClick();
    void btAlterUserClick();
    void btDropUserClick();
    void btCreateRoleClick();
    void Button2Click();
    void Button3Click();
    void gridSessionTitleClick(TColumn *pColumn);
    void btKillSessionClick();
    // The grantee the privilege grids show: the current user, or the current
    // role while the role list is in front.
    QString CurrentGrantee() const;

    void btApplyParameterClick();
    void btApplyMemoryClick();

    // The background of a read-only memory edit.
    static QColor ReadOnlyEditColor();

    // What a changing operation asks before it runs and how it runs: the
    // production question (unless skipped), each confirmation with OK and
    // Cancel (nIcon added), the server's informational messages held back
    // around the work (restored also on failure), and the reload after
    // success, or also after failure with bReloadAlways.
    struct TChange
    {
        bool bProductionCheck = true;
        QStringList ssQuestions;
        int nIcon = 0;
        bool bQuietInfoMessages = false;
        bool bReloadAlways = false;
    };
    // False when a question was not answered with OK; what the work raises
    // passes on.
    bool RunChange(const TChange &Change, const std::function<void()> &Work, const std::function<void()> &Reload);

    int m_nRDBMSVersion = 0;
    int m_nCurrentSID = 0;
    QString m_sContainer;
    bool m_bArchiveLogMode = true;
    TOracleParameters m_Parameters;
    bool m_bLoadedInstance = false;
    bool m_bLoadedPDB = false;
    bool m_bLoadedParameters = false;
    bool m_bLoadedNlsParameters = false;
    bool m_bLoadedMemory = false;
    bool m_bLoadedTableSpaces = false;
    bool m_bLoadedOtherFiles = false;
    bool m_bLoadedUsers = false;
    bool m_bLoadedSession = false;
    bool m_bFormClosed = false;

    QTabWidget *PageControl = nullptr;
    QWidget *sheetInstance = nullptr;
    QWidget *sheetPDB = nullptr;
    QWidget *sheetParameter = nullptr;
    QWidget *sheetNlsParameter = nullptr;
    QWidget *sheetMemory = nullptr;
    QWidget *sheetTableSpace = nullptr;
    QWidget *sheetOtherFiles = nullptr;
    QWidget *sheetUserAndRole = nullptr;
    QWidget *sheetSession = nullptr;

    // The instance page: the edits of the instance row, by column, and the
    // two character sets.
    QList<QPair<QString, QLineEdit *>> InstanceEdits;
    QLineEdit *txLogMode = nullptr;
    QLineEdit *txShutdownPending = nullptr;
    QLineEdit *txNlsCharcterset = nullptr;
    QLineEdit *txNlsNcharCharacterset = nullptr;
    QPushButton *btReloadInstance = nullptr;

    QLineEdit *txCurrentPDB = nullptr;
    TKVDBGrid *gridPDB = nullptr;
    TDataSource *dsPDB = nullptr;
    QPushButton *btReloadPDB = nullptr;

    QLineEdit *txFilter = nullptr;
    TValueListEditor *vleParameters = nullptr;
    QPushButton *btApplyParameter = nullptr;
    QPushButton *btReloadParameter = nullptr;

    TValueListEditor *vleNlsParameters = nullptr;
    QPushButton *btReloadNlsParameter = nullptr;

    // The memory page: edit and label per parameter, in load order.
    QList<QLineEdit *> MemoryEdits;
    QList<QLabel *> MemoryLabels;
    QPushButton *btApplyMemory = nullptr;
    QPushButton *btReloadMemory = nullptr;
    QLineEdit *MemoryEdit(const QString &sName) const;

    // The storage pages.
    QTreeWidget *treeTableSpace = nullptr;
    TValueListEditor *vleTableSpaceProperties = nullptr;
    QPushButton *btTableSpaceAdd = nullptr;
    QPushButton *btTableSpaceAddDataFile = nullptr;
    QPushButton *btTableSpaceDel = nullptr;
    QPushButton *btTableSpaceOnline = nullptr;
    QPushButton *btTableSpaceOffline = nullptr;
    QPushButton *btTableSpaceReadonly = nullptr;
    QPushButton *btTableSpaceReadWrite = nullptr;
    QPushButton *btDataFileResize = nullptr;
    QPushButton *btReloadTableSpace = nullptr;
    QTreeWidget *treeOtherFiles = nullptr;
    TValueListEditor *vleOtherFilesProperties = nullptr;
    QPushButton *btLogSwitch = nullptr;
    QCheckBox *chkShowArchiveLog = nullptr;
    QPushButton *btReloadOtherFiles = nullptr;

    // The user and role page.
    QTabWidget *pageUserRoleSelect = nullptr;
    TKVDBGrid *gridUsers = nullptr;
    TKVDBGrid *gridRoles = nullptr;
    QPushButton *btCreateUser = nullptr;
    QPushButton *btAlterUser = nullptr;
    QPushButton *btDropUser = nullptr;
    QPushButton *btReloadUsers = nullptr;
    QPushButton *btCreateRole = nullptr;
    QPushButton *btAlterRole = nullptr;
    QPushButton *btDropRole = nullptr;
    QPushButton *btReloadRoles = nullptr;
    QTabWidget *pagePrivs = nullptr;
    QComboBox *cmbRoles = nullptr;
    QPushButton *btAddRole = nullptr;
    QPushButton *btDelRole = nullptr;
    TKVDBGrid *gridRolePrivs = nullptr;
    QComboBox *cmbSysPrivs = nullptr;
    QCheckBox *ckWithAdminOption = nullptr;
    QPushButton *btAddSysPrivs = nullptr;
    QPushButton *btDelSysPrivs = nullptr;
    TKVDBGrid *gridSysPrivs = nullptr;
    QComboBox *cmbTableList = nullptr;
    QComboBox *cmbTabPrivs = nullptr;
    QCheckBox *ckWithGrantOption = nullptr;
    QPushButton *btAddTabPriv = nullptr;
    QPushButton *btDelTabPriv = nullptr;
    TKVDBGrid *gridTabPrivs = nullptr;

    // The session page.
    QLabel *lbSessionCount = nullptr;
    TKVDBGrid *gridSession = nullptr;
    QPushButton *btReloadSession = nullptr;
    QPushButton *btKillSession = nullptr;
    QCheckBox *ckSession_ShowBackgroundProcess = nullptr;
    qint64 m_nGridSessionClickTime = 0;
    QString m_sGridSessionSortKey = QStringLiteral("SID, SERIAL#");

    TDataSet *DataUsers() const { return m_dataUsers.get(); }
    TDataSet *DataRoles() const { return m_dataRoles.get(); }
    TDataSet *DataRolePrivs() const { return m_dataRolePrivs.get(); }
    TDataSet *DataSysPrivs() const { return m_dataSysPrivs.get(); }
    TDataSet *DataTabPrivs() const { return m_dataTabPrivs.get(); }
    TDataSet *DataSession() const { return m_dataSession.get(); }

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    void CreateControls();
    void CreateStorageControls();
    void CreateUserControls();
    void CreateSessionControls();
    void LoadStoragePictures();
    void LoadUserPictures();
    // A grid of its own data source over a window-owned data set.
    TKVDBGrid *NewDataGrid(QWidget *pParent, const QString &sName, std::unique_ptr<TDataSource> &Source);
    // Detaches the grid, frees the set and opens the query anew with its
    // labels.
    void OpenGridSet(TDataSource &Source, std::unique_ptr<TDataSet> &Held, const QString &sSql, const QString &sLabels);
    // The item shown for an object on a storage tree; the tree's objects
    // stay owned by the window.
    QTreeWidgetItem *AddObjectNode(QTreeWidget *pTree, QTreeWidgetItem *pParent, const QString &sText,
        std::unique_ptr<TCPObjectProperties> Object, std::vector<std::unique_ptr<TCPObjectProperties>> &Owned);
    // The text of the current row's named field of a set; empty without one.
    static QString CurrentValue(const TDataSet *pDataSet, const QString &sFieldName);
    // Asks with OK and Cancel (no icon) and runs the grant or revoke.
    void RunGrant(const QString &sQuestion, const QString &sSql);
    // Refuses and tells when nothing is chosen.
    bool CheckChosen(const QString &sChoice);
    void FormCreate();
    // Shows one memory parameter of the loaded rows; false when not found.
    bool ShowMemoryParameter(const TPanelRows &Rows, int nIndex);
    void SetMemoryEditable(QLineEdit *pEdit, bool bEditable);
    void DrawParameterCell(int nCol, int nRow, const QRect &Rect, unsigned nState);
    // The loaded value of a grid key, with or without its " (*)".
    QString LoadedValue(const QString &sKey) const;
    bool IsReadOnly() const;

    std::unique_ptr<TDataSource> m_PDBSource;
    std::unique_ptr<TDataSet> m_dataPDBS;
    std::vector<std::unique_ptr<TCPObjectProperties>> m_TableSpaceObjects;
    std::vector<std::unique_ptr<TCPObjectProperties>> m_OtherFileObjects;
    std::unique_ptr<TDataSource> m_UsersSource;
    std::unique_ptr<TDataSource> m_RolesSource;
    std::unique_ptr<TDataSource> m_RolePrivsSource;
    std::unique_ptr<TDataSource> m_SysPrivsSource;
    std::unique_ptr<TDataSource> m_TabPrivsSource;
    std::unique_ptr<TDataSource> m_SessionSource;
    std::unique_ptr<TDataSet> m_dataUsers;
    std::unique_ptr<TDataSet> m_dataRoles;
    std::unique_ptr<TDataSet> m_dataRolePrivs;
    std::unique_ptr<TDataSet> m_dataSysPrivs;
    std::unique_ptr<TDataSet> m_dataTabPrivs;
    std::unique_ptr<TDataSet> m_dataSession;
    // The grantee the privilege sets let through.
    QString m_sGrantee;
};
