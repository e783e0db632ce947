/*
 * Loads the chat page into a real web view and drives it with scripts, timing the page's work
 * rather than the sending of the scripts. Each benchmark gets its own view from LoadedPage, which
 * first makes sure that the one QApplication exists. Scripts go out either through ExecuteScript,
 * without a result, or through Js, which comes back with a value and so doubles as a wait for the
 * page. Both benchmarks measure with their own timer and hand the time over by SetIterationTime.
 */
#include "ai/AiAssistantChat.h"
#include "ai/AiChatPage.h"
#include "ai/ui/AiChatWebView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

// The chat page's two costs: a streamed piece appended to the draft (each
// must take under 5 ms on the page) and a 100 KB answer rendered as Markdown
// with highlighted code blocks (under 1 s).

namespace {

// The static pointer makes the first call build the application and later calls reuse it.
// QApplication keeps a reference to argc and the argv pointers, so these are static too. The
// environment and the shared-context attribute must be set before the constructor runs.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_aiui";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Chromium runs without its sandbox and GPU here (root, no display).
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return std::make_unique<QApplication>(argc, argv);
    }();
}

QVariant Js(TAiChatWebView &View, const QString &sScript)
{
    return View.EvaluateScript(sScript, 60000);
}

std::unique_ptr<TAiChatWebView> LoadedPage()
{
    EnsureApplication();
    auto view = std::make_unique<TAiChatWebView>();
    view->resize(600, 800);
    view->show();
    // Null tells the caller that the page failed to load; both benchmarks then skip instead of
    // timing an empty view.
    if (!view->LoadPage(BuildAiChatPage(TAiChatPageStyle()), AiChatPageBaseUrl(), 30000))
        return nullptr;
    return view;
}

void BM_AppendDraftPieces(benchmark::State &State)
{
    std::unique_ptr<TAiChatWebView> view = LoadedPage();
    if (!view) {
        State.SkipWithError("the chat page did not load");
        return;
    }
    // The page times each append itself: the pane does not wait for it.
    Js(*view, QStringLiteral("window.benchMax = 0; window.benchSum = 0; window.benchSlow = 0; var benchAppend = appendAssistantMessageDelta;"
                             "appendAssistantMessageDelta = function (d) { var t = performance.now(); benchAppend(d);"
                             "var e = performance.now() - t; window.benchSum += e; if (e > 5) window.benchSlow++; if (e > window.benchMax) window.benchMax = e; };"));
    constexpr int kPieces = 2000;
    for (auto _ : State) {
        Js(*view, AiScriptCall(QStringLiteral("addAssistantDraftMessage"), { AiScriptString(QString()) }));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPieces; ++i)
            view->ExecuteScript(AiScriptCall(QStringLiteral("appendAssistantMessageDelta"),
                { AiScriptString(QStringLiteral("piece %1 of the answer with <b>tags</b> and \"quotes\"\n").arg(i)) }));
        // The appends above return no result, so the clock may stop only once the page has
        // answered a script sent after all of them.
        Js(*view, QStringLiteral("0"));
        State.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    State.counters["pieces_over_5ms"] = Js(*view, QStringLiteral("window.benchSlow")).toDouble();
    State.counters["max_piece_ms"] = Js(*view, QStringLiteral("window.benchMax")).toDouble();
    // The sum covers all iterations, because the page's totals are set to zero once, before the
    // loop; hence the division by pieces times iterations.
    State.counters["mean_piece_ms"]
        = Js(*view, QStringLiteral("window.benchSum")).toDouble() / (kPieces * double(State.iterations()));
}
BENCHMARK(BM_AppendDraftPieces)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RenderLargeAnswer(benchmark::State &State)
{
    std::unique_ptr<TAiChatWebView> view = LoadedPage();
    if (!view) {
        State.SkipWithError("the chat page did not load");
        return;
    }
    QString sAnswer;
    // Stops at the first whole section that brings the text to 102,400 characters or more. The one
    // arg(i) fills both %1 places, the heading and the query.
    for (int i = 0; sAnswer.size() < 100 * 1024; ++i)
        sAnswer += QStringLiteral("## Step %1\n\nThe query below reads *orders* with their **customers**; `inline` code stays.\n\n"
                                  "```sql\nselect o.id, o.placed_at, c.name\n  from orders o\n  join customers c on c.id = o.customer_id\n"
                                  " where o.total > %1\n order by o.placed_at desc;\n```\n\n- one\n- two\n\n")
                       .arg(i);
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        view->ExecuteScript(AiAddAssistantMessageScript(sAnswer, true, false));
        // Reading offsetHeight forces the browser to finish the layout, so the time includes
        // laying out the answer.
        Js(*view, QStringLiteral("document.body.offsetHeight"));
        State.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        Js(*view, QStringLiteral("removeAssistantDraftMessage()"));
    }
    State.counters["answer_kb"] = double(sAnswer.toUtf8().size()) / 1024;
}
BENCHMARK(BM_RenderLargeAnswer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
