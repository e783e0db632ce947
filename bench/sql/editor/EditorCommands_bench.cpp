#include "EditorBench.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorCommands.h"
#include "sql/editor/KeyMacro.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

QString Script()
{
    QString script;
    for (int i = 0; i < 10000; ++i)
        script += QStringLiteral("\tselect col_%1,\tname from table_%1    where id = %1;\n").arg(i);
    return script;
}

std::unique_ptr<TCodeAssistEditor> ScriptEditor()
{
    EnsureApplication();
    auto editor = std::make_unique<TCodeAssistEditor>();
    // Matches the "\n" line ends of Script().
    editor->setEolMode(QsciScintilla::EolUnix);
    editor->setTabWidth(4);
    editor->setText(Script());
    editor->resize(800, 600);
    editor->show();
    return editor;
}

// The yardstick: one replacement of the whole text by the finished result.
void BM_ReplaceSelOfFinishedText(benchmark::State &state)
{
    auto editor = ScriptEditor();
    // Converted before the loop, so the time holds no case conversion. SCI_REPLACESEL reads up to
    // a terminating null, which constData() supplies.
    const QByteArray finished = Script().toUpper().toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        editor->setText(Script());
        editor->selectAll();
        state.ResumeTiming();
        editor->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, finished.constData());
    }
}
BENCHMARK(BM_ReplaceSelOfFinishedText)->Unit(benchmark::kMillisecond);

// Runs fn once per iteration on the fresh text with everything selected. The selection has to be
// made after setText, which replaces the whole document.
void WholeTextCommand(benchmark::State &state, const std::function<void(TCodeAssistEditor &)> &fn)
{
    auto editor = ScriptEditor();
    for (auto _ : state) {
        state.PauseTiming();
        editor->setText(Script());
        editor->selectAll();
        state.ResumeTiming();
        fn(*editor);
    }
}

void BM_IndentBlock(benchmark::State &state)
{
    WholeTextCommand(state, [](TCodeAssistEditor &e) { e.IndentBlock(u'\t'); });
}
BENCHMARK(BM_IndentBlock)->Unit(benchmark::kMillisecond);

void BM_UnindentBlock(benchmark::State &state)
{
    // Depends on the restored text: the lines have a single leading tab, so a second pass over the
    // same text would find none left.
    WholeTextCommand(state, [](TCodeAssistEditor &e) { e.UnindentBlock(); });
}
BENCHMARK(BM_UnindentBlock)->Unit(benchmark::kMillisecond);

void BM_ConvertToSpace(benchmark::State &state)
{
    WholeTextCommand(state, [](TCodeAssistEditor &e) { e.ConvertToSpace(); });
}
BENCHMARK(BM_ConvertToSpace)->Unit(benchmark::kMillisecond);

void BM_ConvertUpperCase(benchmark::State &state)
{
    // The nearest match to the yardstick, whose finished text is the same script in upper case.
    WholeTextCommand(state, [](TCodeAssistEditor &e) { e.ConvertUpperCase(); });
}
BENCHMARK(BM_ConvertUpperCase)->Unit(benchmark::kMillisecond);

void BM_TypedParenAndTypeOverAtLine9000(benchmark::State &state)
{
    auto editor = ScriptEditor();
    for (auto _ : state) {
        state.PauseTiming();
        editor->setText(Script());
        editor->SetCaret(8999, 10);
        state.ResumeTiming();
        // KeyClick also works off the events each key leaves behind, so both keys' deferred work
        // is in the time.
        KeyClick(editor.get(), Qt::Key_ParenLeft, Qt::NoModifier, QStringLiteral("("));
        KeyClick(editor.get(), Qt::Key_ParenRight, Qt::NoModifier, QStringLiteral(")"));
    }
    state.SetLabel("two keys");
}
BENCHMARK(BM_TypedParenAndTypeOverAtLine9000)->Unit(benchmark::kMillisecond);

void BM_Play1000EntryMacroAtLine9000(benchmark::State &state)
{
    auto editor = ScriptEditor();
    // The macro is recorded once and played in every iteration. PlayKeyMacro takes no argument:
    // the entries reach the editor through the shared KeyMacro().
    KeyMacro().Start();
    // 250 rounds of four entries make the 1,000.
    for (int i = 0; i < 250; ++i) {
        KeyMacro().Add(ecChar, QStringLiteral("x"));
        KeyMacro().Add(ecRight, QString());
        KeyMacro().Add(ecGotoXY, QStringLiteral("0,1"));
        KeyMacro().Add(ecGotoXY, QStringLiteral("0,-1"));
    }
    KeyMacro().Stop();
    for (auto _ : state) {
        state.PauseTiming();
        // Each playback types 250 letters, so without the reset the text would grow from one
        // iteration to the next.
        editor->setText(Script());
        editor->SetCaret(8999, 0);
        state.ResumeTiming();
        editor->PlayKeyMacro();
    }
}
BENCHMARK(BM_Play1000EntryMacroAtLine9000)->Unit(benchmark::kMillisecond);

} // namespace
