#pragma once

#include "dbtools/DesignTableCells.h"
#include "settings/OptionTypes.h"
#include "shell/KqMdiClientBase.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCheckBoxCell;
class TCodeAssistEditor;
class TCtrlGrid;
class TDesignTableRun;
class TFKList;
class TfrDesignTableOption_Base;
class TfrmSqlQuery;
class IDesignTableOption;
struct TDesignRunResult;

enum TDesignMode
{
    dmCreate,
    dmModify,
};

// The document window in which a user designs a new table and creates it,
// or changes an existing one by rebuilding it: columns, indexes and unique
// constraints, product options, check constraints, foreign keys both ways and
// triggers. The DDL is shown in a SQL editor or run statement by statement.
class TfrmDesignTable : public TfrmKqMdiClientBase
{
    Q_OBJECT
public:
    explicit TfrmDesignTable(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmDesignTable() override;

    QString GetWindowType() const override { return QStringLiteral("design table"); }
    TKqExConnection *TabConnection() const override { return m_Connection; }
    QList<QMenu *> DocumentMenus() const override;
    // The main window opens the designer this way: an empty name for a new
    // table.
    void ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &) override
    {
        ShowEx(pConnection, sFullTableName);
    }
    void FormActivate() override;
    // The window never outlives the connection it borrows.
    void ConnectionClosing(TKqExConnection &Connection) override;

    TDesignMode Mode() const { return m_sOrgFullTableName.isEmpty() ? dmCreate : dmModify; }
    TKqExConnection *Connection() const { return m_Connection; }
    void SetConnection(TKqExConnection *pConnection) { m_Connection = pConnection; }
    const QString &OrgFullTableName() const { return m_sOrgFullTableName; }
    void SetOrgFullTableName(const QString &sName) { m_sOrgFullTableName = sName; }
    IDesignTableOption *OptionFrame() const;
    TfrDesignTableOption_Base *OptionFrameWidget() const { return m_frOption; }
    const QStringList &TriggerSources() const { return m_ssTriggerSources; }

    // Fills the window from the connection (an existing table: its
    // definition) and shows it; raises what the catalog raises.
    void ShowEx(TKqExConnection *pConnection, const QString &sOrgFullTableName);
    void LoadFromDatabase();
    // The first fault of the column and index grids: its page and cell come
    // to the front and the message is raised.
    void Validate();
    // Generates the DDL into a new SQL editor, or runs it (bRun).
    void DDLAndRun(bool bRun);
    void AddGrants(QStringList &ssSource);

    void GridInsertRow(TCtrlGrid *Grid, int nInsertRow);
    void GridDeleteRow(TCtrlGrid *Grid, int nDeleteRow);
    void GridUpRow(TCtrlGrid *Grid, int nRow);
    void GridDownRow(TCtrlGrid *Grid, int nRow);
    void GridNumbering(TCtrlGrid *Grid);
    void GridPaste(TCtrlGrid *Grid, const QString &sClipboard);

    void menuDesignTableRunClick();

    // Where the script goes: a new SQL editor of the main window.
    std::function<TfrmSqlQuery *(TKqExConnection *)> NewSqlEditor;

    QComboBox *cmbSchemaList = nullptr;
    QLineEdit *txTableName = nullptr;
    QCheckBox *ckTemporary = nullptr;
    QLineEdit *txTableComment = nullptr;
    QLineEdit *txPkName = nullptr;
    QPushButton *btDDL = nullptr;
    QPushButton *btRun = nullptr;
    QMenu *menuDesignTable = nullptr;
    QAction *menuDesignTableDDL = nullptr;
    QAction *menuDesignTableRun = nullptr;
    QTabWidget *pageMain = nullptr;
    QWidget *sheetColumns = nullptr, *sheetIndex = nullptr, *sheetOption = nullptr, *sheetCheck = nullptr,
            *sheetFk = nullptr, *sheetFkPk = nullptr, *sheetTrigger = nullptr;
    TCtrlGrid *gridColumns = nullptr, *gridIndex = nullptr, *gridCheck = nullptr, *gridFk = nullptr,
              *gridFkPk = nullptr;
    QComboBox *cmbDataType = nullptr, *cmbPkPosition = nullptr, *cmbOldValue = nullptr, *cmbIndexType = nullptr;
    TCheckBoxCell *ckRequired = nullptr;
    QComboBox *cmbFkDelete = nullptr, *cmbFkUpdate = nullptr, *cmbFkPkDelete = nullptr, *cmbFkPkUpdate = nullptr;
    QListWidget *listTrigger = nullptr;
    QLabel *lbTrigger = nullptr;
    TCodeAssistEditor *memoTrigger = nullptr;

private:
    void CreateControls();
    QWidget *CreateGridPage(TCtrlGrid *&Grid, TDesignGridKind Kind, const QStringList &ssTitles, bool bMoveButtons);
    QWidget *CreateTriggerPage();
    TCtrlGrid *Grid(TDesignGridKind Kind) const;
    QWidget *Sheet(TDesignGridKind Kind) const;
    void HideGridControls();
    void SetRuleLists(const QStringList &ssDelete, const QStringList &ssUpdate);
    void CreateOptionFrame();
    // The script into a new SQL editor: after a run from the caret on, with
    // the statement that stopped it selected.
    void ShowScript(const TDesignTableRun &Run, TSqlRunOption RunOption, const QString &sStopStatement);
    void RunStatements(TDesignTableRun &Run);
    void ReportStop(TDesignTableRun &Run, const TDesignRunResult &Result);
    void StoreTriggerSource();
    void listTriggerClick();

    TKqExConnection *m_Connection = nullptr;
    QString m_sOrgFullTableName;
    std::shared_ptr<TFKList> m_OrgFkList;
    std::shared_ptr<TFKList> m_OrgFkPkList;
    TfrDesignTableOption_Base *m_frOption = nullptr;
    QStringList m_ssTriggerSources;
    // The trigger whose source the editor shows, -1 for none.
    int m_nTriggerShown = -1;
};
