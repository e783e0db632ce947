#pragma once

#include "script/ui/KqForm.h"

class TfrmSqlQuery;

namespace KqScript {

// The script class "KqSqlEditor": a SQL editor window's text, caret,
// selection, run settings and results, and its run. `runSql` runs the
// statements as the window's own run does (on the connection's worker, the
// window waiting locally); Stop cancels the rest of the run and the
// statement at the server.
//
// `source` hands out a working copy of the lines; what a script changes in
// it reaches the editor once this object is released (at the end of the
// run at the latest). An assignment to `source` takes effect at once.
class TKqSqlEditor : public TKqForm
{
public:
    explicit TKqSqlEditor(TfrmSqlQuery *pForm);
    ~TKqSqlEditor() override;

    QString getType() const override { return QStringLiteral("KqSqlEditor"); }

private:
    TfrmSqlQuery &Editor() const;
    void RunSql(const TJValueList &Args);
    void FlushWorkSource();

    TJObjectPtr m_WorkSource;
    TJObjectPtr m_ResultSetList;
};

} // namespace KqScript
