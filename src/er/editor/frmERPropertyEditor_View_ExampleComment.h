#pragma once

#include <QDialog>

class TCodeAssistEditor;

// How a view's query writes logical names as comments after its columns,
// shown read-only.
class TfrmERPropertyEditor_View_ExampleComment : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmERPropertyEditor_View_ExampleComment(QWidget *pParent = nullptr);

    // The example, one line each.
    static const QStringList &ExampleLines();

    TCodeAssistEditor *memoExample;

protected:
    void showEvent(QShowEvent *pEvent) override;
};
