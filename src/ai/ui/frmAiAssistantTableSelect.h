#pragma once

#include "ai/AiAssistantChat.h"
#include "ui/components/SmallDialog.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TBitBtn;
class TCommentDictionary;
class TGradationBox;
class TKqExConnection;
class TTableList;

// Lets the user choose the table definitions the chat pane shares: every
// table and view of the current schema, of chosen schemas, or chosen tables
// and views, and whether index and foreign-key definitions go with them.
class TfrmAiAssistantTableSelect : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmAiAssistantTableSelect(QWidget *pOwner = nullptr);
    ~TfrmAiAssistantTableSelect() override;

    // Shows the dialog for the connection. ssList holds schema names
    // (aatSchema) or full table names (aatTable); on OK the mode, ssList (the
    // selected rows' texts in row order), bWithIndex and bWithFk are written
    // back; on Cancel nothing changes. Answers the modal result.
    int ShowModalEx(TKqExConnection &Connection, TAiAssistantTableSelectMode &TableSelectMode, QStringList &ssList,
        bool &bWithIndex, bool &bWithFk);

    // The texts of the selected rows in row order.
    QStringList SelectedList() const;
    bool SchemaMode() const { return m_SchemaList != nullptr; }
    TKqExConnection *TargetConnection() const { return m_TargetConnection; }

    // Lists the rows again: schema names, or the tables of sSchema (empty:
    // all) through the filter.
    void ListupTables(bool bSchemaMode, const QString &sSchema, const QString &sFilter);

    TGradationBox *GradationBox1;
    QLabel *Label2;
    QLabel *lbTargetDatabase;
    QFrame *shapeDBColor;
    QGroupBox *GroupBox1;
    QRadioButton *rbCurrentSchema;
    QRadioButton *rbSchemaSelect;
    QRadioButton *rbTableSelect;
    QLabel *lbSchema;
    QComboBox *cbSchema;
    QLineEdit *txFilter;
    QCheckBox *ckListupTable;
    QCheckBox *ckListupView;
    QCheckBox *ckEasyMultiSelect;
    QListWidget *ltTableList;
    QPushButton *btSelectAll;
    QPushButton *btUnselectAll;
    QCheckBox *ckWithIndex;
    QCheckBox *ckWithFk;
    TBitBtn *btSelect;
    TBitBtn *btCancel;
    QStatusBar *StatusBar;

public slots:
    void done(int nResult) override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void CreateControls();
    // Enables the controls of the checked mode; bList also lists its rows.
    void ModeClick(bool bList);
    void Relist();
    void ckEasyMultiSelectClick();

    TKqExConnection *m_TargetConnection = nullptr;
    std::unique_ptr<TTableList> m_TableList;
    std::unique_ptr<QStringList> m_SchemaList;
    std::unique_ptr<TCommentDictionary> m_dicComments;
};
