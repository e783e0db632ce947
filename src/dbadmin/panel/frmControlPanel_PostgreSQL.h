#pragma once

#include "dbadmin/panel/frmControlPanel.h"

#include <QList>

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class TDataSource;
class TKVDBGrid;
class TPgPerformanceSampler;
class TStringGrid;
class TTrendGraph;

// The administration window of a PostgreSQL server: parameters by category,
// live performance graphs of the current database, roles with add, edit and
// delete, the sessions of the current database with a disconnect command,
// and the locations of the server's files. Pages load when first shown;
// statements run on the connection's worker while the window waits, and
// the sampling timer reads on a worker of its own without waiting.
class TfrmControlPanel_PostgreSQL : public TfrmControlPanel
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_PostgreSQL(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmControlPanel_PostgreSQL() override;

    // Loads the active page (the parameters at first); on a read-only
    // connection the role and session commands are off.
    void Initialize() override;
    void FormActivate() override;
    // Stops the sampling and waits for a reading still running before the
    // connection goes.
    void ConnectionClosing(TKqExConnection &Connection) override;

    // Loads a page the first time it is shown and pauses the sampling when
    // another page is shown.
    void PageControlChange();
    void ReloadParameters();
    void RepaintGraph();
    void ReloadUser();
    void ReloadSession();
    void ReloadFileNames();

    void TimerIntervalTimer();
    void btPaformancePauseClick();
    void btPaformanceClearClick();
    void cmbPaformanceIntervalChange();
    // The commands; errors pass on to the caller (the buttons show them).
    void btUserAddClick();
    void btUserEditClick();
    void btUserDelClick();
    void btSessionKillClick();
    // Stops the sampling as the pause button does, while it runs.
    void FormDeactivate();

    TPgPerformanceSampler &Sampler() { return *m_Sampler; }
    QTimer *TimerInterval = nullptr;
    // The graph the mouse last moved over; the pop-up menu's target.
    TTrendGraph *MenuTargetGraph() const { return m_MenuTargetGraph; }

    QTabWidget *PageControl = nullptr;
    QWidget *sheetParameters = nullptr;
    QWidget *sheetPaformance = nullptr;
    QWidget *sheetUser = nullptr;
    QWidget *sheetSession = nullptr;
    QWidget *sheetFiles = nullptr;

    QComboBox *cmbParametersCategory = nullptr;
    TStringGrid *gridParameters = nullptr;
    QPushButton *btParametersReload = nullptr;

    TTrendGraph *tgrPaformanceSession = nullptr;
    TTrendGraph *tgrPaformanceTransaction = nullptr;
    TTrendGraph *tgrPaformanceTplRead = nullptr;
    TTrendGraph *tgrPaformanceTplWrite = nullptr;
    TTrendGraph *tgrPaformanceBlkIO = nullptr;
    TTrendGraph *tgrPaformanceTempBytes = nullptr;
    QList<TTrendGraph *> Graphs() const;
    QMenu *popmenuGraph = nullptr;
    QAction *popmenuGraphCopy = nullptr;
    QAction *popmenuGraphCopyData = nullptr;
    QComboBox *cmbPaformanceInterval = nullptr;
    QPushButton *btPaformancePause = nullptr;
    QPushButton *btPaformanceClear = nullptr;

    TKVDBGrid *gridUser = nullptr;
    TDataSource *dsUser = nullptr;
    QPushButton *btUserReload = nullptr;
    QPushButton *btUserAdd = nullptr;
    QPushButton *btUserEdit = nullptr;
    QPushButton *btUserDel = nullptr;

    TKVDBGrid *gridSession = nullptr;
    TDataSource *dsSession = nullptr;
    QPushButton *btSessionReload = nullptr;
    QPushButton *btSessionKill = nullptr;

    QLineEdit *txDataDir = nullptr;
    QLineEdit *txConfigFile = nullptr;
    QLineEdit *txHbaFile = nullptr;
    QLineEdit *txIdentFile = nullptr;
    QLineEdit *txExternalPidFile = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    void CreateControls();
    void FormCreate();
    TTrendGraph *NewGraph(QWidget *pParent, const QString &sName, const QString &sCaption);
    // Opens the role dialog for a role (empty: a new one), then reloads the
    // role list whatever its result.
    void EditRole(const QString &sRole);
    // Replaces a grid's data set by a new one of the catalog path.
    void ReloadGrid(TDataSource &Source, std::unique_ptr<TDataSet> &Held, const QString &sSql);
    // The current row's text of the first field of a grid's data set.
    static QString CurrentFirstField(const TDataSource &Source);

    std::unique_ptr<TDataSource> m_UserSource;
    std::unique_ptr<TDataSource> m_SessionSource;
    std::unique_ptr<TDataSet> m_UserData;
    std::unique_ptr<TDataSet> m_SessionData;
    TPgPerformanceSampler *m_Sampler = nullptr;
    TTrendGraph *m_MenuTargetGraph = nullptr;
    bool m_bPnlPerformanceInitializeFlg = false;
    bool m_bPnlParameterInitializeFlg = false;
    bool m_bWatchingActivation = false;
};
