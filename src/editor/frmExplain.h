#pragma once

#include "db/connection/ExplainTree.h"
#include "editor/ExplainPlan.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeAssistEditor;
class TKqExConnection;

// A plan's nodes as items of a tree view (tabs shown as blanks), and the
// tree's items back as plan lines in tree order.
void FillExplainTree(QTreeWidget &Tree, const TExplainTree &Plan);
QList<TExplainLine> ExplainTreeLines(const QTreeWidget &Tree);

// The execution plan of one statement as a tree, with the tables and indexes
// it touches when the database tells them, a marker to highlight plan lines,
// a text copy and the hand-over to the AI pane of the calling editor. A
// window of its own that stays on top and frees itself when closed or when
// no plan could be had.
class TfrmExplain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmExplain(QWidget *pParent = nullptr);
    ~TfrmExplain() override;

    // Asks the database for the plan of sSql and shows it; pForm is the
    // calling SQL editor (none: no AI button). False when the window could
    // not show a plan: the user was told why and the window frees itself.
    bool ShowEx(TKqExConnection *pConnection, const QString &sSql, QWidget *pForm);
    bool ConstructExplain();
    void ConstructIndexInfo();
    void ClearIndexInfo();
    QString ToText() const;

    void btCopyTextClick();
    void btCloseClick();
    void ckShowIndexInfoClick();
    void txMarkerChange();
    void btAiAssistantClick();

    // How a plan line is drawn: its text colour when not selected (red for a
    // line holding a mark token, else none), and the part the marker marks.
    QColor NodeMarkColor(const QTreeWidgetItem *pItem) const;
    std::pair<qsizetype, qsizetype> NodeMarkerSpan(const QTreeWidgetItem *pItem) const;
    const TExplainInfo &ExplainInfo() const { return *m_ExplainInfo; }

    QTabWidget *pageExplain = nullptr;
    QLineEdit *txMarker = nullptr;
    QTreeWidget *treeExplain = nullptr;
    QSplitter *spltLeftBottom = nullptr;
    QPlainTextEdit *memoAdditionalInfo = nullptr;
    TCodeAssistEditor *memoSql = nullptr;
    QCheckBox *ckShowIndexInfo = nullptr;
    QPushButton *btCpoyText = nullptr;
    QPushButton *btAiAssistant = nullptr;
    QPushButton *btClose = nullptr;

protected:
    void changeEvent(QEvent *pEvent) override;

private:
    void FormCreate();
    void FreeLater();

    TKqExConnection *m_Connection = nullptr;
    QString m_sSql;
    QPointer<QWidget> m_Form;
    std::unique_ptr<TExplainInfo> m_ExplainInfo;
};
