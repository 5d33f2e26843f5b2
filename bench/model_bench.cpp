// Large models through the stand-in host, in process: models of 100, 1,000
// and 5,000 blocks of the demo model's kinds, sized and code-generated, with
// the time per block. Sizing a block asks the host about every block already
// registered, so a model's sizing grows with the square of its size; the
// counters show that part on its own (per purge round) and that everything
// else per block stays constant.
#include "block_function.h"
#include "dravent/driver.h"
#include "dravent/host.h"
#include "quillon/host.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

using nlohmann::json;

const json& Demo()
{
    static const json demo = [] {
        std::ifstream in(ZELMAR_DEMO_MODEL);
        if (!in) throw std::runtime_error("cannot read " ZELMAR_DEMO_MODEL);
        return json::parse(in);
    }();
    return demo;
}

// A model of `n` blocks that cycles through the demo's blocks, so that every
// kind appears in turn; names are made unique, handles are the driver's.
json MixedModel(std::int64_t n)
{
    const json& demo = Demo();
    json model = demo;
    json blocks = json::array();
    for (std::int64_t i = 0; i < n; ++i) {
        json block = demo["blocks"][static_cast<std::size_t>(i) % demo["blocks"].size()];
        block["name"] = block["name"].get<std::string>() + " #" + std::to_string(i);
        blocks.push_back(std::move(block));
    }
    model["blocks"] = std::move(blocks);
    return model;
}

double Rounds(std::int64_t n)
{
    // Sizing block i asks about the i blocks registered before it.
    return static_cast<double>(n) * static_cast<double>(n - 1) / 2.0;
}

// The whole driver run of a model, as dravent-sim makes it: every block
// sized, then sample times, code generation, start, outputs and terminate,
// and the report.
void DriverRun(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const json model = MixedModel(n);
    dravent::DriverOptions options;
    options.entry = &hvxFunction;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteAllBlockObjects();
        state.ResumeTiming();
        const dravent::RunResult result = dravent::RunModel(model, options);
        benchmark::DoNotOptimize(result.exitCode);
        if (result.exitCode == 2) state.SkipWithError(result.error.c_str());
    }
    DeleteAllBlockObjects();
    state.counters["per_block"] = benchmark::Counter(static_cast<double>(n),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// One block as the host holds it.
struct Block {
    std::unique_ptr<dravent::HostBlock> host;
};

dqvArray* Mask(const json& mask)
{
    std::vector<std::string> names;
    for (auto it = mask.begin(); it != mask.end(); ++it) names.push_back(it.key());
    dqvArray* s = quillon::CreateStruct(names);
    for (auto it = mask.begin(); it != mask.end(); ++it)
        quillon::SetField(s, it.key(), quillon::CreateString(it.value().get<std::string>()));
    return s;
}

quillon::ExecSystem ExecSystemOf(const json& j)
{
    return {j.value("error", ""), j.value("execSys", ""), j.value("sysType", "")};
}

// Host blocks of a fresh model of `n` blocks, registered with the host language.
std::vector<Block> HostModel(std::int64_t n)
{
    quillon::ClearBlocks();
    quillon::ClearWorkspaces();
    DeleteAllBlockObjects();
    const json& demo = Demo();
    std::vector<Block> blocks;
    blocks.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const json& def = demo["blocks"][static_cast<std::size_t>(i) % demo["blocks"].size()];
        const double handle = 1.5 + static_cast<double>(i);
        const json exec = def.contains("execSystem") ? def["execSystem"] : demo["execSystem"];
        quillon::SetBlock(handle, {def["maskType"].get<std::string>(), def["name"].get<std::string>(),
                                   ExecSystemOf(exec)});
        dravent::HostBlockOptions o;
        o.handle = handle;
        o.path = def["name"].get<std::string>();
        o.dialogParams = {Mask(def["mask"]), dqvCreateDoubleScalar(def.value("sampleTime", -1.0))};
        blocks.push_back({std::make_unique<dravent::HostBlock>(std::move(o))});
    }
    return blocks;
}

// The callbacks alone, timed phase by phase: the sizing of every block (with
// its purge), then every other callback of every block.
void Callbacks(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    using Clock = std::chrono::steady_clock;
    double sizing = 0.0;
    double others = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Block> blocks = HostModel(n);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (Block& b : blocks) dravent::RegisterSizes(hvxFunction, *b.host);
        const auto sized = Clock::now();
        for (int flag : {101, 119, 117, 104, 107})
            for (Block& b : blocks) dravent::CallFlag(hvxFunction, *b.host, flag);
        const auto done = Clock::now();
        sizing += std::chrono::duration<double>(sized - start).count();
        others += std::chrono::duration<double>(done - sized).count();
        state.PauseTiming();
        blocks.clear();
        DeleteAllBlockObjects();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    const double perBlock = 1e6 / (runs * static_cast<double>(n));
    state.counters["size_us_per_block"] = sizing * perBlock;
    state.counters["other_us_per_block"] = others * perBlock;
    state.counters["purge_rounds"] = Rounds(n);
    state.counters["size_ns_per_round"] = n > 1 ? sizing * 1e9 / (runs * Rounds(n)) : 0.0;
}

BENCHMARK(DriverRun)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(Callbacks)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The plug-in's code is linked in; bind its registry as the load hook would.
    BindBlockRegistry();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteAllBlockObjects();
    return 0;
}
