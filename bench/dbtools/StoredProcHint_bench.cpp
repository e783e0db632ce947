#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SPParamList.h"
#include "dbtools/frmSqlStoredProc.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/OffscreenApp.h"

#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"

#include <benchmark/benchmark.h>

namespace {

// Every routine has two overloads of three parameters.
class THintVendor : public TDBVendorOp
{
public:
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(TKqExConnection &, const QString &) override
    {
        auto pOverloads = std::make_unique<TSPParamListOverloads>();
        for (int n = 0; n < 2; ++n) {
            auto pList = std::make_shared<TSPParamList>();
            for (const char *pName : { "p_id", "p_name", "p_when" })
                pList->AddParamInfo(QLatin1String(pName), ftString, QStringLiteral("VARCHAR2"), pdInput, false);
            pOverloads->Items().push_back(pList);
        }
        return pOverloads;
    }
};

// A package body of nLines lines whose last line calls a routine.
QString PackageBody(int nLines)
{
    QString sText = QStringLiteral("CREATE OR REPLACE PACKAGE BODY scott.pkg IS\n");
    for (int i = 1; i + 2 < nLines; ++i)
        sText += QStringLiteral("  PROCEDURE p%1(x IN NUMBER) IS BEGIN log_it('p%1', x, sysdate); END;\n").arg(i);
    return sText + QStringLiteral("BEGIN\n  log_it(1, 'a, b', ");
}

// Goal: under 16 ms for a refresh of the hint at the end of a 10,000-line
// package body, the catalog warm (the overloads already read).
void BM_StoredProcHintRefresh(benchmark::State &state)
{
    OffscreenApp();
    TFakeShellServices shell;
    THintVendor vendor;
    TFakeVendorConnection fake(&vendor);
    auto *pWindow = new TfrmSqlStoredProc();
    pWindow->ShowEx(&fake.Connection(), QStringLiteral("scott.pkg.p"), QString());
    TCodeAssistEditor &editor = *pWindow->memoSource;
    editor.setText(PackageBody(int(state.range(0))));
    const int nEnd = int(editor.text().size());
    editor.SetSelection(nEnd, 0);
    pWindow->ShowFunctionHint(nEnd);
    for (auto _ : state)
        pWindow->ShowFunctionHint(nEnd);
    if (pWindow->FunctionHintWindow() == nullptr || !pWindow->FunctionHintVisible())
        state.SkipWithError("no hint shown");
    state.SetLabel("goal < 16 ms");
    delete pWindow;
}
BENCHMARK(BM_StoredProcHintRefresh)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
