/*
 * Times a replace-all driven through the search command and its prompt, once with a plain pattern
 * and once with a regular expression. Both benchmarks share one routine, which sets the search
 * options, loads the script, answers the prompt from a queued timer and checks the result.
 * Loading, checking and undoing stay outside the timed part.
 */
#include "shell/KqMdiClientBase.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorBench.h"
#include "ui/components/SearchOption.h"
#include "ui/components/frmTextReplacePrompt.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About 10 MB of script with one match in each of its 100,000 lines.
QString Script()
{
    const QString sLine = QStringLiteral("select a.col_one, b.col_two, 'needle' as marker, c.col_three from some_table a where a.id > 0 "
                                         "-- 東京\r\n");
    QString sText;
    sText.reserve(sLine.size() * 100000);
    for (int i = 0; i < 100000; ++i)
        sText += sLine;
    return sText;
}

// Replaces every match by answering All at the first prompt; the whole
// replacement must come back with one undo.
void ReplaceAll(benchmark::State &state, bool bRegex)
{
    EnsureApplication();
    TfrmKqMdiClientBase window;
    TSearchOption &option = TfrmKqMdiClientBase::GetSearchOption();
    // Both patterns find the same text, as e+ takes the two e's of needle, so the two benchmarks
    // replace the same matches.
    option.SetSearchText(bRegex ? QStringLiteral("ne+dle") : QStringLiteral("needle"));
    option.SetReplaceText(QStringLiteral("pin"));
    option.SetRegularExpression(bRegex);
    option.SetSelectedOnly(false);
    option.SetDirectionBack(false);
    TCodeAssistEditor editor;
    const QString sText = Script();
    for (auto _ : state) {
        state.PauseTiming();
        editor.setText(sText);
        // Forgets the undo history of the load, so that a single undo later can leave nothing more
        // to undo.
        editor.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        option.SetFromCursor(false);
        // Queued before the search because NextSearch returns only after its prompt is answered;
        // the timer fires once the prompt's event loop runs.
        QTimer::singleShot(0, [] {
            for (QWidget *pTop : QApplication::topLevelWidgets())
                if (auto *pPrompt = qobject_cast<TfrmTextReplacePrompt *>(pTop); pPrompt && pPrompt->isVisible())
                    pPrompt->btAll->click();
        });
        state.ResumeTiming();
        window.NextSearch(true, false, &editor);
        state.PauseTiming();
        if (editor.text().contains(QStringLiteral("needle")))
            state.SkipWithError("a match was left");
        editor.undo();
        if (editor.text() != sText || editor.isUndoAvailable())
            state.SkipWithError("the replacement is not one undo step");
        state.ResumeTiming();
    }
    // Counted in UTF-8, where 東京 takes six bytes though it is two characters in the QString.
    state.counters["bytes"] = double(sText.toUtf8().size());
}

void BM_ReplaceAllPlain(benchmark::State &state)
{
    ReplaceAll(state, false);
}

void BM_ReplaceAllRegex(benchmark::State &state)
{
    ReplaceAll(state, true);
}

} // namespace

BENCHMARK(BM_ReplaceAllPlain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReplaceAllRegex)->Unit(benchmark::kMillisecond)->Iterations(2);
