#include "EditorBench.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/FunctionHintTarget.h"
#include "sql/editor/frmFunctionHint.h"

#include <benchmark/benchmark.h>

namespace {

// A 10,000-line script with the caret on line 9,000 and a routine of 100
// parameters.
class TBenchHintTarget : public QWidget, public TFunctionHintTarget
{
public:
    TBenchHintTarget()
        : m_Editor(new TCodeAssistEditor(this))
    {
        QString sScript;
        for (int i = 0; i < 10000; ++i)
            sScript += QStringLiteral("SELECT col_%1, f(a, b, c) FROM table_%1 WHERE x = %1;\n").arg(i);
        m_Editor->setText(sScript);
        m_Editor->SetCaret(8999, 20);
        m_Editor->resize(800, 600);
        resize(800, 600);
        show();
        m_sHintFunctionName = QStringLiteral("ROUTINE");
        m_HintFunctionParamListAll = std::make_unique<TSPParamListOverloads>();
        m_HintFunctionParamListAll->Items().append(std::make_shared<TSPParamList>());
        for (int i = 0; i < 100; ++i)
            ssParameters << QStringLiteral("parameter_%1 IN VARCHAR2").arg(i);
    }

    void ShowFunctionHint() override { FunctionHint()->ShowEx(this, ssParameters, 50); }
    TCodeAssistEditor *FunctionHintEditor() const override { return m_Editor; }

    QStringList ssParameters;

private:
    TCodeAssistEditor *m_Editor;
};

// Goals: under 5 ms a call, painting included, both when the hint appears under the caret and
// when it is refreshed while shown.
void BM_FunctionHintShowEx(benchmark::State &state)
{
    EnsureApplication();
    TBenchHintTarget target;
    const bool bFirstShow = state.range(0) == 1;
    for (auto _ : state) {
        if (bFirstShow) {
            state.PauseTiming();
            target.HideFunctionHint();
            state.ResumeTiming();
        }
        target.ShowFunctionHint();
        target.FunctionHint()->repaint(); // the painting is part of the call
        benchmark::DoNotOptimize(target.FunctionHint()->size());
    }
    state.SetLabel(bFirstShow ? "appearing, goal < 5 ms" : "refresh, goal < 5 ms");
}
BENCHMARK(BM_FunctionHintShowEx)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
