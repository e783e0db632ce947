/*
 * Times vi commands typed into a shown editor with the vi keys switched on. Each benchmark hands
 * its key sequence to TypeCommand, which restores the script and the caret before every iteration
 * and then sends the keys one by one.
 */
#include "EditorBench.h"
#include "sql/editor/CodeAssistEditor.h"

#include <benchmark/benchmark.h>

namespace {

// 10,000 lines; the "(" that opens line 1 is closed by the text's last
// character, so "%" scans the whole script.
QString Script()
{
    QString script = QStringLiteral("(\n");
    // 9,998 statements between the two bracket lines. They contain no brackets themselves, so
    // nothing closes the "(" earlier.
    for (int i = 1; i < 9999; ++i)
        script += QStringLiteral("\tselect col_%1, name from table_%1 where id = %1;\n").arg(i);
    return script + QStringLiteral(")");
}

std::unique_ptr<TCodeAssistEditor> VimEditor()
{
    EnsureApplication();
    auto editor = std::make_unique<TCodeAssistEditor>();
    editor->setEolMode(QsciScintilla::EolUnix);
    editor->setTabWidth(4);
    editor->resize(800, 600);
    editor->show();
    editor->SetVimKeyEnable(true);
    return editor;
}

// Types the keys of one vi command on a fresh script, caret on line 1; only
// the typing is timed.
void TypeCommand(benchmark::State &state, const QString &sKeys)
{
    auto editor = VimEditor();
    const QString script = Script();
    for (auto _ : state) {
        state.PauseTiming();
        // Needed because dd and >> change the text; a second 5000dd would otherwise meet only half
        // of the lines.
        editor->setText(script);
        editor->SetCaret(0, 0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // The character travels in the event's text, with no real key code. "5000j" is five
        // presses and releases, all timed, digits included.
        for (QChar ch : sKeys)
            KeyClick(editor.get(), Qt::Key_unknown, Qt::NoModifier, QString(ch));
    }
    state.SetLabel(sKeys.toStdString());
}

void BM_Vim5000j(benchmark::State &state)
{
    TypeCommand(state, QStringLiteral("5000j"));
}
BENCHMARK(BM_Vim5000j)->Unit(benchmark::kMillisecond);

void BM_VimG(benchmark::State &state)
{
    TypeCommand(state, QStringLiteral("G"));
}
BENCHMARK(BM_VimG)->Unit(benchmark::kMillisecond);

void BM_VimBracketMatchOverTheScript(benchmark::State &state)
{
    TypeCommand(state, QStringLiteral("%"));
}
BENCHMARK(BM_VimBracketMatchOverTheScript)->Unit(benchmark::kMillisecond);

void BM_Vim5000dd(benchmark::State &state)
{
    TypeCommand(state, QStringLiteral("5000dd"));
}
BENCHMARK(BM_Vim5000dd)->Unit(benchmark::kMillisecond);

void BM_Vim5000Indent(benchmark::State &state)
{
    TypeCommand(state, QStringLiteral("5000>>"));
}
BENCHMARK(BM_Vim5000Indent)->Unit(benchmark::kMillisecond);

} // namespace
