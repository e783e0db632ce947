#pragma once

#include "script/ui/KqForm.h"

class TfrmER;

namespace KqScript {

// The script class "KqEREditor": an ER editor window's undo history, zoom,
// file name, document and drawing.
//
// `source` hands out a working copy of the document's text; once this
// object is released (at the end of the run at the latest) the document is
// loaded again from the copy, changed or not, and marked modified. An
// assignment to `source` loads the document at once.
class TKqEREditor : public TKqForm
{
public:
    explicit TKqEREditor(TfrmER *pForm);
    ~TKqEREditor() override;

    QString getType() const override { return QStringLiteral("KqEREditor"); }

private:
    TfrmER &Window() const;
    void FlushWorkSource();

    TJObjectPtr m_WorkSource;
    TJObjectPtr m_Document;
};

} // namespace KqScript
