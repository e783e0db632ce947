#pragma once

#include "script/ui/KqForm.h"

class TfrmSqlStoredProc;

namespace KqScript {

// The script class "KqStoredProg" (its formType says "KqStoredProc"): a
// stored-procedure window's procedure, its run button and its result.
class TKqStoredProc : public TKqForm
{
public:
    explicit TKqStoredProc(TfrmSqlStoredProc *pForm);

    QString getType() const override { return QStringLiteral("KqStoredProc"); }
};

} // namespace KqScript
