#pragma once

#include "ui/components/SmallDialog.h"

#include <QString>

#include <optional>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TBitBtn;
class TCodeAssistEditor;
class TDataSet;
class TDataSource;
class TERDocument;
class TExplainInfo;
class TFKList;
class TKVDBGrid;
class TKqExConnection;
class TKqExParameters;
class TTableList;
class ISqlQueryHost;

// A plan line holding one of the plan's mark tokens (any letter case).
bool IsMarkedPlanText(const TExplainInfo &Info, const QString &sText);

// The pages of the query builder, in tab order.
enum TaqbActivePage
{
    aqbapDesigner,
    aqbapSQL,
    aqbapRun,
    aqbapExplain,
};

// The host of the visual query builder: a SELECT statement bound to a
// connection (design, SQL, run and plan pages) or to an ER document (design
// and SQL only), handed back to the caller on OK. The visual designer itself
// is not part of this program: its page says so and lists the objects of the
// bound catalog instead. Callers keep a form for reuse; the statement, the
// page and the page contents survive between showings.
class TfrmActiveQueryBuilder : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmActiveQueryBuilder(QWidget *pParent = nullptr);
    ~TfrmActiveQueryBuilder() override;

    // Binding replaces the other binding and reloads the catalog; binding
    // what is bound already does nothing. Catalog errors reach the caller.
    TKqExConnection *Connection() const { return m_Connection; }
    void SetConnection(TKqExConnection *pConnection);
    TERDocument *ERDocument() const { return m_ERDocument; }
    void SetERDocument(TERDocument *pDocument);

    // The statement; an empty one is stored as "SELECT * FROM".
    const QString &SQL() const { return m_sSQL; }
    void SetSQL(const QString &sValue);
    // The page the next showing opens; follows every page change.
    TaqbActivePage ActivePage() const { return m_aqbActivePage; }
    void SetActivePage(TaqbActivePage Page) { m_aqbActivePage = Page; }

    void RefreshMetadata();
    void ClearMetadata();
    QString FormatSql(const QString &sSource) const;

    // Where a run asks whether to wait for its statement or hand it to the
    // connection's worker (default: the main window's mode).
    void SetHost(std::unique_ptr<ISqlQueryHost> Host);

    // Shows the form modally over the main window on the stored page.
    int exec() override;

    void ExecuteSql();
    void btSqlCancelClick();
    void ShowExplain();
    // The plan tree as indented text, each line ended by CR LF.
    QString PlanText() const;
    void btCopyTextClick();

    const TTableList *TableList() const { return m_TableList.get(); }
    TDataSet *ResultDataSet() const { return m_DataSet.get(); }
    const TExplainInfo &ExplainInfo() const { return *m_ExplainInfo; }
    // A run was sent and has not come back.
    bool Running() const { return m_nRunning != 0; }

    QTabWidget *pageControl = nullptr;
    QWidget *sheetDesign = nullptr;
    QWidget *sheetSQL = nullptr;
    QWidget *sheetResultSet = nullptr;
    QWidget *sheetExplain = nullptr;
    QCheckBox *ckCurrentSchemaOnly = nullptr;
    QComboBox *cmbDescription = nullptr;
    QLabel *lbDesignerNotice = nullptr;
    QTreeWidget *treeCatalog = nullptr;
    TCodeAssistEditor *memoSql = nullptr;
    TKVDBGrid *gridData = nullptr;
    QToolButton *btSqlRun = nullptr;
    QToolButton *btSqlCancel = nullptr;
    QToolButton *nbFirst = nullptr;
    QToolButton *nbPrior = nullptr;
    QToolButton *nbNext = nullptr;
    QToolButton *nbLast = nullptr;
    QTreeWidget *treeExplain = nullptr;
    QToolButton *btCopyText = nullptr;
    QSplitter *spltExplain = nullptr;
    QPlainTextEdit *memoAdditionalInfo = nullptr;
    TBitBtn *btOk = nullptr;
    TBitBtn *btCancel = nullptr;

protected:
    void done(int nResult) override;

private:
    void FormCreate();
    void CreateDesignPage();
    void CreateRunPage();
    void CreateExplainPage();
    void FillCatalogTree();
    void EnableConnectionPages(bool bEnabled);
    void LeavePage(int nIndex);
    void EnterPage(int nIndex);
    void pageControlChange(int nIndex);
    void SetRunButtons(bool bReady);
    void CloseDataSet();
    void OnSqlTerminate(const QString &sErrorMessage, std::unique_ptr<TDataSet> DataSet);

    TKqExConnection *m_Connection = nullptr;
    TERDocument *m_ERDocument = nullptr;
    QString m_sSQL = QStringLiteral("SELECT * FROM");
    TaqbActivePage m_aqbActivePage = aqbapDesigner;
    // Shared with an asynchronous run, which needs them until it ends.
    std::shared_ptr<TKqExParameters> m_Parameters;
    std::unique_ptr<TTableList> m_TableList;
    // Join suggestions would come from foreign keys; nothing asks for them
    // without the designer.
    std::unique_ptr<TFKList> m_FkList;
    std::unique_ptr<TExplainInfo> m_ExplainInfo;
    std::unique_ptr<TDataSource> m_DataSource;
    std::unique_ptr<TDataSet> m_DataSet;
    std::unique_ptr<ISqlQueryHost> m_pHost;
    // The page shown, left by the next change.
    int m_nCurrentPage = -1;
    // The number of the run in flight (0: none); a completion of an older
    // run is dropped.
    std::uint64_t m_nRunning = 0;
    std::uint64_t m_nRunCount = 0;
};

// The one form the diagrams share, made on first use (owned by the main
// window when there is one).
TfrmActiveQueryBuilder &SharedERQueryBuilder();
// Unbinds the shared form from its document, clears its catalog and frees
// it; nothing when none was made.
void ClearSharedERQueryBuilder();
// The query of a diagram's view designed on the shared form, shown modally:
// the form's SQL on OK, none on Cancel.
std::optional<QString> DesignERQuery(TERDocument &Document, const QString &sQuery);
