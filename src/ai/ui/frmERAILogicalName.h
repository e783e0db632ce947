#pragma once

#include "ai/ui/AiLogicalNameDialogBase.h"

class TERDocument;
class TEREntity;

// Lets the user pick entities of an ER document (all selected at first),
// asks the selected AI persona for logical names of them and their
// attributes and shows the proposals in the preview, which writes them into
// the document. Closing it detaches a running request: no completion
// reaches the closed dialog.
class TfrmERAILogicalName : public TAiLogicalNameDialogBase
{
    Q_OBJECT
public:
    explicit TfrmERAILogicalName(QWidget *pOwner = nullptr);

    // Shows the dialog modally on the document; OK tells that names were
    // applied.
    int ShowModalEx(TERDocument &Document);
    void btAILogicalNameClick();

    QListWidget *ltEntityList;

public slots:
    void done(int nResult) override;

protected:
    void FormShow() override;
    void ShowAnswer(const QString &sAnswer) override;

private:
    void ListupEntity();

    TERDocument *m_Document = nullptr; // borrowed
    QList<TEREntity *> m_lstEntities; // the list's rows
};
