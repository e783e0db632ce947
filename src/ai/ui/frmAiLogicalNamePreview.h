#pragma once

#include "ai/AiLogicalName.h"
#include "ai/ui/AiLogicalNamePreviewBase.h"

class TKqExConnection;

// The proposed table and column names, editable in their logical-name
// column; OK writes them to the database as comments after a question.
class TfrmAiLogicalNamePreview : public TAiLogicalNamePreviewBase
{
    Q_OBJECT
public:
    explicit TfrmAiLogicalNamePreview(QWidget *pOwner = nullptr);

    void SetProposals(const TAiLogicalNameProposals &Proposals);
    // The rows as the grids hold them now.
    TAiLogicalNameProposals Proposals() const;

    TKqExConnection *m_Connection = nullptr; // borrowed
    QWidget *sheetTable;
    QWidget *sheetColumn;
    TStringGrid *gridTable;
    TStringGrid *gridColumn;

protected:
    void Apply() override;
};
