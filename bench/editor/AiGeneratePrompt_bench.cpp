// The SQL editor's "generate SQL from the comment" over 200 shared
// PostgreSQL tables (definitions with indexes and foreign keys, read from the
// server every round): the whole command until the answer is in the editor,
// and the longest gap of a 16 ms timer of the user interface meanwhile.

#include "ai/AiAssistant.h"
#include "ai/AiAssistantPaneApi.h"
#include "core/ShellServices.h"
#include "editor/frmSqlQuery.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorBench.h"
#include "support/FakeHttpServer.h"
#include "support/PgBenchSchema.h"
#include "support/SqlQueryBenchHost.h"
#include "support/UiTimerGap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTables = 200;
const QString kSchema = QStringLiteral("aiprompt200");

// The chat pane as the command uses it: the shared tables and the switches.
class TBenchAiPane : public QWidget, public TAiAssistantPaneApi
{
public:
    TBenchAiPane(QWidget *pParent, QStringList ssTables)
        : QWidget(pParent)
        , m_ssTables(std::move(ssTables))
    {
    }
    QWidget *Widget() override { return this; }
    void Initialize() override { }
    void Finalize() override { }
    QString DatabaseName() const override { return m_sDatabaseName; }
    void SetDatabaseName(const QString &sName) override { m_sDatabaseName = sName; }
    void LoadSettings() override { }
    void SetConnectionLookup(TConnectionLookup) override { }
    void SetParentForm(QWidget *) override { }
    void NewChat() override { }
    QString UserText() const override { return {}; }
    void SetUserText(const QString &) override { }
    void FocusUserText() override { }
    void Ask() override { }
    void SelectTable() override { }
    // The bool reference is left as the caller set it.
    QStringList CreateTableList(bool &) override { return m_ssTables; }
    bool SavingTokens() const override { return false; }
    bool WithIndex() const override { return true; }
    bool WithFk() const override { return true; }

private:
    QStringList m_ssTables;
    QString m_sDatabaseName;
};

// Supplies the window with its chat pane and with data folders that vanish with this object.
class TBenchMainWindow : public IMainWindowService
{
public:
    QStringList ssTables;
    QTemporaryDir DataDir;
    QString AppInternalDir(const QString &sSubDir) const override
    {
        // The folder is created on demand, and the trailing slash lets a file name be appended
        // directly.
        const QString sDir = DataDir.path() + u'/' + sSubDir + u'/';
        QDir().mkpath(sDir);
        return sDir;
    }
    // The pane copies ssTables at this moment, so the list has to be filled before a window asks
    // for its pane. The parent widget owns the pane.
    TAiAssistantPaneApi *CreateAiAssistantPane(QWidget *pParent) override { return new TBenchAiPane(pParent, ssTables); }
};

// A message shown ends the round as an error of the benchmark.
class TBenchMessages : public IMessageBoxService
{
public:
    QString sLast;
    int DarkModeMessageBox(const QString &sText, const QString &, int) override
    {
        // Nothing is displayed, so no modal box can block an unattended run; the text is kept for
        // the error message of the round.
        sLast = sText;
        return 1;
    }
};

// Embeddings (a vector from the text's digest) and the chat answer.
velqtest::TFakeHttpReply Answer(const velqtest::TFakeHttpRequest &Request)
{
    // The path alone decides the reply: a target ending in /embeddings gets vectors, and any other
    // request gets the streamed chat answer.
    if (Request.Target.endsWith("/embeddings")) {
        const QJsonValue input = Request.Json().object().value(QStringLiteral("input"));
        // The input may be a single string or an array; both become a list, so the reply holds one
        // vector per text.
        const QStringList ssTexts = input.isArray() ? input.toVariant().toStringList() : QStringList { input.toString() };
        QJsonArray data;
        for (qsizetype i = 0; i < ssTexts.size(); ++i) {
            const QByteArray digest = QCryptographicHash::hash(ssTexts[i].toUtf8(), QCryptographicHash::Sha256);
            QJsonArray vector;
            for (int n = 0; n < 8; ++n)
                vector << double(quint8(digest[n]) + 1);
            data << QJsonObject { { QStringLiteral("index"), int(i) }, { QStringLiteral("embedding"), vector } };
        }
        return velqtest::TFakeHttpReply::Body(QJsonDocument(QJsonObject { { QStringLiteral("data"), data } }).toJson());
    }
    // Three events: the answer as a fenced code block, the token usage with no choices, and the
    // end mark. In the raw string \n stays a JSON escape instead of breaking the event's line. The
    // benchmark later looks for this "select 1" in the editor.
    return velqtest::TFakeHttpReply::Stream({ R"(data: {"choices":[{"delta":{"content":"```\nselect 1\n```"}}]})",
        R"(data: {"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":2}})", "data: [DONE]" });
}

void BM_AiGeneratePrompt200PgTables(benchmark::State &state)
{
    EnsureApplication();
    TKqExConnection *pConnection = velqbench::PgBenchSchemaConnection(state);
    if (!pConnection)
        return;
    velqbench::EnsureRelatedCatalogSchema(*pConnection, kSchema, kTables);
    pConnection->SetDatabaseName(QStringLiteral("bench"));

    RegisterAiServices();
    // Started before the personas are filled in, because their URLs are taken from it, and
    // declared before the window so that it outlives it.
    velqtest::FakeHttpServer server(Answer);
    TKqOption &option = GlobalOption();
    option.AiEnabled = true;
    auto persona = std::make_unique<TAiPersona>();
    persona->Service = QStringLiteral("OpenAI");
    persona->ApiKey = QStringLiteral("sk-bench");
    persona->Url = server.Url(QStringLiteral("/v1"));
    persona->Model = QStringLiteral("bench");
    // Selected by raw pointer before ownership moves into the list; moving the unique_ptr does not
    // move the persona, so the pointer stays valid.
    option.SetAiSelectedPersona(persona.get());
    option.AiPersonaList.push_back(std::move(persona));
    auto embedding = std::make_unique<TAiPersona>();
    embedding->Service = QStringLiteral("OpenAI");
    embedding->ApiKey = QStringLiteral("sk-bench");
    embedding->Url = server.Url(QStringLiteral("/v1/"));
    embedding->Model = QStringLiteral("bench-embedding");
    option.AiEmbeddingList.push_back(std::move(embedding));
    // The index of the entry just appended: 0 if the list was empty before, 2 if it held two.
    option.AiDefaultEmbeddingIdx = int(option.AiEmbeddingList.size()) - 1;

    TBenchMainWindow mainWindow;
    for (int i = 1; i <= kTables; ++i)
        mainWindow.ssTables << kSchema + QStringLiteral(".t%1").arg(i);
    ShellServices().SetMainWindow(&mainWindow);
    TBenchMessages messages;
    ShellServices().SetMessageBoxes(&messages);
    {
        // The inner block destroys the window while the services, the personas and the server it
        // was given still exist; the cleanup below relies on that.
        TfrmSqlQuery window(std::make_unique<TSqlQueryBenchHost>(*pConnection));
        window.ShowEx(pConnection, QString());
        window.show();
        qint64 nMaxGap = 0;
        for (auto _ : state) {
            // Both caches are emptied each round, otherwise later rounds would find the table
            // definitions in memory and skip the server.
            pConnection->ClearTableListCache();
            pConnection->ClearTableColumnCache();
            window.SetSql(QStringLiteral("-- 品目ごとの件数\n"));
            // An empty selection at offset 3 puts the caret just after "-- ", inside the comment
            // to generate from.
            window.memoSql->SetSelection(3, 0);
            velqbench::TUiTimerGap gap;
            gap.Start();
            window.menuSqlAiGenerateSQLClick(false);
            // The command may still be working when the click returns. Pumping events here, for up
            // to 5 ms a turn, lets timers and replies on this thread be handled until it is done.
            while (window.AiBusy())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            gap.Stop();
            nMaxGap = std::max(nMaxGap, gap.MaxGapMs());
            // A round counts only if the fake answer reached the editor. SkipWithError does not
            // leave a range-based loop by itself, hence the break.
            if (!window.Sql().contains(QStringLiteral("select 1"))) {
                state.SkipWithError(("the answer did not arrive: " + messages.sLast).toStdString().c_str());
                break;
            }
        }
        // The worst gap over all rounds, not an average.
        state.counters["ui_max_gap_ms"] = double(nMaxGap);
    }
    ShellServices().SetMainWindow(nullptr);
    ShellServices().SetMessageBoxes(nullptr);
    // The selection is cleared before pop_back destroys the persona it points to. Both pop_back
    // calls expect the entries added above to still be the last ones.
    option.SetAiSelectedPersona(nullptr);
    option.AiPersonaList.pop_back();
    option.AiEmbeddingList.pop_back();
}
BENCHMARK(BM_AiGeneratePrompt200PgTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
