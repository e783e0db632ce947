#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERView.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class TCodeAssistEditor;
class TCodeListupList;
class TColorBox;
class TSQLCodeAssistER;

// The property frame of a view: names, tag, comment, colours and the query,
// whose candidates come from the diagram's own tables and attributes, so it
// can be completed with no database connected.
class TfrERPropertyEditor_View : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_View(QWidget *pParent);
    ~TfrERPropertyEditor_View() override;

    // The candidates of the query at its caret.
    void memoQueryCodeListup(TCodeListupList &CodeList, const QString &Prefix, const QStringList &Prefixes);
    // The shared query designer over the diagram; on OK its query replaces
    // the text. Whichever way it closes, the frame counts as edited.
    void btDesignerClick();
    // The example of logical names written as column comments.
    void btExampleSqlCommentClick();

    TERView *m_ERView = nullptr;
    // Made on the first candidate request.
    std::unique_ptr<TSQLCodeAssistER> m_CodeAssist;

    QLineEdit *txLName;
    QLineEdit *txPName;
    QLineEdit *txTag;
    TCodeAssistEditor *memoComment;
    TColorBox *cbColor;
    TColorBox *cbBkColor;
    QCheckBox *ckGradation;
    TCodeAssistEditor *memoQuery;
    QCheckBox *ckLNameByComment;
    QCheckBox *ckMaterializedView;
    QPushButton *btDesigner;
    QPushButton *btExampleSqlComment;

protected:
    void InitObject(TERObject *ERObj) override;
    void LoadControls() override;
    void SaveControls() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
};
