/*
 * Times the completion list by itself and then inside a live editor. The first two benchmarks fill
 * and narrow a TCodeListupList directly. The other two send key events to a shown editor of 10,000
 * lines whose candidates come from a fixed callback, so no database or SQL analysis behind that
 * callback is in the figures.
 */
#include "EditorBench.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/CodeAssistListWindow.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

// Codes whose narrowing by "c", "o", "l", "_", "1" keeps a shrinking share.
QString Candidate(int i)
{
    // Of every six codes four start with "c", three with "co" and one with "col": 0 gives "col_0",
    // 4 gives "amount_4".
    static const char *const heads[] = { "col_", "code_", "cost_", "c_", "amount_", "name_" };
    return QString::fromLatin1(heads[i % 6]) + QString::number(i);
}

void BM_AddPrefixLetterByLetter(benchmark::State &state)
{
    const QString letters = QStringLiteral("col_1");
    for (auto _ : state) {
        // Narrowing changes the list, so each iteration needs a full one; filling it stays off the
        // clock.
        state.PauseTiming();
        TCodeListupList list;
        for (int i = 0; i < 50000; ++i)
            list.Add(Candidate(i), QStringLiteral("comment"), 2, QString());
        state.ResumeTiming();
        for (QChar letter : letters)
            list.AddPrefix(QString(letter));
        benchmark::DoNotOptimize(list.Count());
    }
    // The time shown is for all five letters together, not for one.
    state.SetLabel("5 steps");
}
BENCHMARK(BM_AddPrefixLetterByLetter)->Unit(benchmark::kMillisecond);

void BM_Add50000(benchmark::State &state)
{
    for (auto _ : state) {
        // The list lives inside the loop, so freeing 50,000 entries is timed along with adding
        // them.
        TCodeListupList list;
        for (int i = 0; i < 50000; ++i)
            list.Add(Candidate(i), QStringLiteral("comment"), 2, QString());
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_Add50000)->Unit(benchmark::kMillisecond);

std::unique_ptr<TCodeAssistEditor> ScriptEditor()
{
    EnsureApplication();
    auto editor = std::make_unique<TCodeAssistEditor>();
    QString script;
    for (int i = 0; i < 10000; ++i)
        script += QStringLiteral("select col_%1, name from table_%1 where id = %1;\n").arg(i);
    editor->setText(script);
    editor->resize(800, 600);
    editor->show();
    // Ignores the caret and the prefix and always offers the same 5,000 candidates.
    editor->SetOnCodeListup(
        [](TCodeAssistEditor *, TCodeListupList &list, int, int, const QString &, const QStringList &) {
            for (int i = 0; i < 5000; ++i)
                list.Add(Candidate(i), QStringLiteral("comment"), 2, QString());
        });
    return editor;
}

void BM_CtrlSpaceAtLine9000(benchmark::State &state)
{
    auto editor = ScriptEditor();
    for (auto _ : state) {
        state.PauseTiming();
        // Closes the list of the previous iteration; without this the next Ctrl+Space would meet
        // an open one. The pending events are then worked off before the clock starts.
        editor->PulldownClose();
        editor->SetCaret(8999, 0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        KeyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
        benchmark::DoNotOptimize(editor->IsPulldown());
    }
}
BENCHMARK(BM_CtrlSpaceAtLine9000)->Unit(benchmark::kMillisecond);

void BM_NarrowingLetterAtLine9000(benchmark::State &state)
{
    auto editor = ScriptEditor();
    for (auto _ : state) {
        state.PauseTiming();
        editor->PulldownClose();
        editor->SetCaret(8999, 0);
        // Opening the list is preparation here; the clock covers only the letter typed into it.
        KeyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
        state.ResumeTiming();
        KeyClick(editor.get(), Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
        state.PauseTiming();
        // Takes the typed "c" back, so the text does not grow by a letter per iteration.
        editor->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NarrowingLetterAtLine9000)->Unit(benchmark::kMillisecond);

} // namespace
