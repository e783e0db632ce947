#pragma once

#include "ai/ERAiLogicalName.h"
#include "ai/ui/AiLogicalNamePreviewBase.h"

class TERDocument;

// The proposed entity and attribute names, editable in their logical-name
// column; OK writes them into the document.
class TfrmERAILogicalNamePreview : public TAiLogicalNamePreviewBase
{
    Q_OBJECT
public:
    explicit TfrmERAILogicalNamePreview(QWidget *pOwner = nullptr);

    void SetProposals(const TERAiLogicalNameProposals &Proposals);
    TERAiLogicalNameProposals Proposals() const;

    TERDocument *m_Document = nullptr; // borrowed
    QWidget *sheetEntity;
    QWidget *sheetAttribute;
    TStringGrid *gridEntity;
    TStringGrid *gridAttribute;

protected:
    void Apply() override;
};
