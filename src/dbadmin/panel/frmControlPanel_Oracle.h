#pragma once

#include "dbadmin/panel/OracleAdminStatements.h"
#include "dbadmin/panel/frmControlPanel.h"

#include <QColor>
#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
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
    void ReloadUsers();
    void ReloadSession();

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

    QCheckBox *chkShowArchiveLog = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    void CreateControls();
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
};
