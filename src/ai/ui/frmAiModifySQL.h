#pragma once

#include "ui/components/SmallDialog.h"

class QLabel;
class TBitBtn;
class TCodeAssistEditor;
class TGradationBox;

// Asks what the AI should change in a piece of SQL. Ctrl+Enter in the
// instruction sends it (closes with OK), even when it is empty.
class TfrmAiModifySQL : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmAiModifySQL(QWidget *pOwner = nullptr);

    // Shows sSql read-only and runs the dialog; answers the modal result.
    int ShowModal(const QString &sSql);
    // The instruction typed.
    QString UserMessage() const;

    TGradationBox *GradationBox1;
    QLabel *Label1;
    TCodeAssistEditor *memoUserMessage;
    QLabel *Label2;
    TCodeAssistEditor *memoSql;
    TBitBtn *btComplication;
    TBitBtn *btCancel;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
};
