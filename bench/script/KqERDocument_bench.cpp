// ER documents built by scripts.

#include "er/model/ERDocument.h"
#include "script/KqERDocument.h"
#include "support/ScriptBenchRun.h"

#include <benchmark/benchmark.h>

using namespace KqScript;

// 1,000 entities of 20 attributes each, every attribute given a name, a data
// type and a key flag, added by a script to a new document. Goal: under 5 s.
static void BM_BuildEntitiesByScript(benchmark::State &state)
{
    velqbench::EnsureScriptApplication();
    for (auto _ : state) {
        TKqScriptRunner runner;
        runner.ImportObject(
            QStringLiteral("doc"), [] { return MakeJObject<TKqERDocument>(std::make_unique<TERDocument>()); });
        velqbench::RunToEnd(runner, QStringLiteral(R"JS(
            var objects = doc.objects;
            for (var e = 0; e < 1000; ++e) {
                var entity = objects.addEntity();
                entity.pName = 'T' + e;
                var attributes = entity.attributes;
                for (var a = 0; a < 20; ++a) {
                    var attribute = attributes.add();
                    attribute.pName = 'C' + a;
                    attribute.dataType = 'VARCHAR(20)';
                    if (a === 0)
                        attribute.keyIdx = 0;
                }
            }
            if (objects.length !== 1000)
                throw new Error('entities: ' + objects.length);
        )JS"),
            state);
    }
}
BENCHMARK(BM_BuildEntitiesByScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
