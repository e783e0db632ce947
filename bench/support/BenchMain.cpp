#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace velqbench {
namespace {

std::vector<std::function<void()>> &EndSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

} // namespace

void AtEnd(std::function<void()> Step)
{
    EndSteps().push_back(std::move(Step));
}

} // namespace velqbench

// The benchmarks keep their application object, windows and connections in
// function-local statics, made on first use. Destroying those after main
// returns runs into Qt's own globals, which are gone by then, and the
// program crashes after its figures are printed. So the program ends without
// static destruction, after the steps that leave nothing behind on disk.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::function<void()> &step : velqbench::EndSteps())
        step();
    std::fflush(nullptr);
    std::_Exit(0);
}
