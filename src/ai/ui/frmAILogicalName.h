#pragma once

#include "ai/AiLogicalName.h"
#include "ai/ui/AiLogicalNameDialogBase.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class TCommentDictionary;
class TKqExConnection;
class TTableList;

// Lets the user pick tables of one connection, asks the selected AI persona
// for logical names of them and their columns, and shows the proposals in
// the preview, which writes them as comments. A request still running when
// the dialog closes completes all the same: its answer opens the preview.
class TfrmAILogicalName : public TAiLogicalNameDialogBase
{
    Q_OBJECT
public:
    explicit TfrmAILogicalName(QWidget *pOwner = nullptr);
    ~TfrmAILogicalName() override;

    // Shows the dialog modally for the connection.
    void ShowModalEx(TKqExConnection &Connection);
    // The main window's command: a dialog of its own over pOwner, freed
    // once it is closed and no request of it runs any more.
    static void Execute(TKqExConnection &Connection, QWidget *pOwner);

    // Lists the plain tables of sSchema (empty: all schemas) that pass the
    // filter.
    void ListupTables(const QString &sSchema, const QString &sFilter);
    void btAILogicalNameClick();
    // The request's tables: schema and table of each selected entry.
    const std::vector<TAiTargetTable> &TargetTables() const { return m_ssTargetTables; }

    QLabel *lbTargetDatabase;
    QLabel *lbSchema;
    QComboBox *cbSchema;
    QLineEdit *txFilter;
    QListWidget *ltTableList;
    QLabel *lbProgress;
    QProgressBar *ProgressBar;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void RequestEnded() override;
    void ShowAnswer(const QString &sAnswer) override;
    void AfterRequest() override;

private:
    void Relist();
    void OnAiSystemTextProgress(bool &bAbort, const TAiSystemTextProgress &Progress);

    TKqExConnection *m_TargetConnection = nullptr;
    std::unique_ptr<TTableList> m_TableList;
    std::unique_ptr<TCommentDictionary> m_dicComments;
    std::vector<TAiTargetTable> m_ssTargetTables;
    // Set by Execute once the dialog has closed with a request running.
    bool m_bFreeWhenIdle = false;
};
