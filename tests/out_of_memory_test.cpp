// Running out of memory: every allocation of a block's callbacks is made to
// fail in turn. No C++ exception may leave the plug-in's entry; the block gets
// an error, the registry keeps its objects and the next sizing is served as
// before. The driver ends with exit status 2 and one line when its own
// memory runs out, and never aborts.
#include "failing_allocation.h"

#include "block_function.h"
#include "dravent/block_structure.h"
#include "dravent/driver.h"
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#if defined(__linux__)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <chrono>
#  include <cstdio>
#  include <filesystem>
#endif

namespace {

using ojson = nlohmann::ordered_json;

nlohmann::json DemoModel()
{
    std::ifstream in(ZELMAR_DEMO_MODEL);
    return nlohmann::json::parse(in);
}

// The entry as the host calls it, with one allocation of one chosen call made
// to fail. An exception other than the host's own that leaves the plug-in is
// recorded here and not passed on.
struct Injection {
    int call = -1;           // index of the entry call to fail in; -1: none
    std::size_t allocation = 0;
    int calls = 0;           // entry calls so far
    std::size_t counted = 0; // allocations of the chosen call
    bool failed = false;     // the chosen allocation failed
    std::vector<std::string> escaped;
};
Injection gInjection;

void InjectingEntry(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    const bool chosen = gInjection.calls++ == gInjection.call;
    if (chosen) failing_allocation::FailAllocation(gInjection.allocation);
    try {
        hvxFunction(nlhs, plhs, nrhs, prhs);
    } catch (const std::exception& e) {
        gInjection.escaped.push_back(e.what());
    } catch (const quillon::HostError&) {
        // The host's own signal may pass; the host reports it.
        if (chosen) {
            gInjection.counted = failing_allocation::Count();
            gInjection.failed = failing_allocation::Failed();
            failing_allocation::Disarm();
        }
        throw;
    }
    if (chosen) {
        gInjection.counted = failing_allocation::Count();
        gInjection.failed = failing_allocation::Failed();
        failing_allocation::Disarm();
    }
}

// Counts the allocations of entry call `call` when `allocation` is past them.
dravent::RunResult RunInjected(const nlohmann::json& model, int call, std::size_t allocation)
{
    BindBlockRegistry();
    DeleteAllBlockObjects();
    gInjection = Injection{};
    gInjection.call = call;
    gInjection.allocation = allocation;
    dravent::DriverOptions options;
    options.entry = InjectingEntry;
    dravent::RunResult result = dravent::RunModel(model, options);
    DeleteAllBlockObjects();
    return result;
}

// The demo's block `index` alone, driven through its callbacks and then
// sized, timed and code-generated once more.
nlohmann::json OneBlockRoad(const nlohmann::json& demo, std::size_t index)
{
    nlohmann::json model = demo;
    model["blocks"] = nlohmann::json::array({demo["blocks"][index]});
    const std::string name = demo["blocks"][index]["name"];
    model["steps"] = nlohmann::json::array();
    for (const char* op : {"size", "sampleTimes", "vgn", "start", "outputs", "size", "sampleTimes", "vgn"})
        model["steps"].push_back({{"op", op}, {"block", name}});
    return model;
}

constexpr int kRecoveryFrom = 5;  // the steps after the injected ones

// The fixed texts of the callbacks for a failed allocation, by step.
const char* OutOfMemoryText(const std::string& op)
{
    if (op == "size") return "Out of memory while sizing the block";
    if (op == "sampleTimes") return "Out of memory while setting the block's sample times";
    if (op == "vgn") return "Out of memory while writing the block's code-generation records";
    if (op == "start") return "Out of memory while starting the block";
    return "Out of memory while computing the block's outputs";
}

// What a block declared: the report without its error and records. The flag
// word in the sizes vector is left out too: it carries the sample-time bits
// of an earlier road that a failed sizing did not reach.
ojson Declared(ojson block)
{
    block.erase("error");
    block.erase("errorStep");
    block.erase("records");
    if (block["sizes"].is_array()) block["sizes"][dravent::kSizeFlags] = nullptr;
    return block;
}

// The records of the block's last code generation: the second half of a
// clean road, which writes the same records twice.
ojson LastRecords(const ojson& records, std::size_t count)
{
    if (records.size() < count) return records;
    return ojson(records.end() - static_cast<std::ptrdiff_t>(count), records.end());
}

TEST(PluginOutOfMemoryTest, EveryFailedAllocationBecomesTheBlocksError)
{
    const nlohmann::json demo = DemoModel();
    for (std::size_t b = 0; b < demo["blocks"].size(); ++b) {
        const nlohmann::json model = OneBlockRoad(demo, b);
        SCOPED_TRACE(model["blocks"][0]["name"].get<std::string>());
        const dravent::RunResult clean = RunInjected(model, -1, 0);
        ASSERT_EQ(clean.exitCode, 0) << clean.table;
        const ojson& cleanBlock = clean.report["blocks"][0];
        ASSERT_EQ(cleanBlock["records"].size() % 2, 0u);
        const std::size_t recordCount = cleanBlock["records"].size() / 2;

        std::set<std::string> ownTexts;
        for (int call = 0; call < kRecoveryFrom; ++call) {
            const std::string op = model["steps"][call]["op"];
            // Allocations of the call when none fails.
            RunInjected(model, call, SIZE_MAX);
            const std::size_t total = gInjection.counted;
            for (std::size_t k = 0; k < total; ++k) {
                SCOPED_TRACE(op + ", allocation " + std::to_string(k) + " of " + std::to_string(total));
                const dravent::RunResult run = RunInjected(model, call, k);
                ASSERT_TRUE(gInjection.failed);
                EXPECT_EQ(gInjection.escaped, std::vector<std::string>{});
                ASSERT_NE(run.exitCode, 2) << run.error;
                const ojson& stepError = run.report["steps"][call]["error"];
                if (stepError == OutOfMemoryText(op)) ownTexts.insert(op);
                // The registry kept the block: the next road is served as before.
                for (int s = kRecoveryFrom; s < 8; ++s)
                    EXPECT_EQ(run.report["steps"][s]["error"], nullptr) << model["steps"][s];
                const ojson& block = run.report["blocks"][0];
                EXPECT_EQ(Declared(block), Declared(cleanBlock));
                EXPECT_EQ(LastRecords(block["records"], recordCount), LastRecords(cleanBlock["records"], recordCount));
            }
        }
        // The plug-in's own work allocates while it sizes and writes records.
        EXPECT_EQ(ownTexts.count("size"), 1u);
        EXPECT_EQ(ownTexts.count("vgn"), 1u);
    }
}

#if defined(__linux__)
// What one run of dravent-sim gave: exit status (-1 for a signal), output.
struct DriverRun {
    int status = 0;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own for a test's files, removed with everything in it.
struct TempDir {
    TempDir()
    {
        char name[] = "/tmp/zelmar-oom.XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempDir()
    {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::string path;
};

// Runs `child` in a child process whose standard output and error go to
// files in `dir`; its result is the exit status. Waits at most 60 seconds.
template <class Child>
DriverRun RunInChild(const std::string& dir, Child&& child)
{
    const std::string outPath = dir + "/out";
    const std::string errPath = dir + "/err";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
        const int status = child();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    DriverRun run;
    run.status = -2;
    if (pid < 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(1000);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// Arguments of dravent-sim for the demo model, with the program name first.
struct DemoArgs {
    std::vector<std::string> storage = {"dravent-sim", "--json", "--plugin", ZELMAR_PLUGIN_PATH, ZELMAR_DEMO_MODEL};
    std::vector<char*> argv;
    DemoArgs()
    {
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int Run() { return dravent::DriverMain(static_cast<int>(storage.size()), argv.data()); }
};

// dravent-sim's main on the demo model, in a child process whose allocation
// `failAt` fails.
DriverRun RunDemoFailing(std::size_t failAt, const std::string& dir)
{
    return RunInChild(dir, [failAt] {
        DemoArgs args;
        failing_allocation::FailAllocation(failAt);
        return args.Run();
    });
}

TEST(DriverOutOfMemoryTest, EndsWithStatusTwoAndOneLine)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // A clean run, and how many allocations it makes.
    const std::string countPath = dir.path + "/count";
    const DriverRun clean = RunInChild(dir.path, [&countPath] {
        DemoArgs args;
        failing_allocation::CountOnly();
        const int status = args.Run();
        const std::size_t count = failing_allocation::Count();
        std::ofstream(countPath) << count;
        return status;
    });
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::size_t total = 0;
    std::ifstream(countPath) >> total;
    ASSERT_GT(total, 0u);

    // Every allocation early on and late, and an even spread between them:
    // wherever memory runs out, the run ends with status 2 and one line, or,
    // once the report is out, with the run's own status.
#if defined(__SANITIZE_ADDRESS__)
    const std::size_t edge = 15, spread = 30;  // each sanitized run takes a quarter second
#else
    const std::size_t edge = 40, spread = 100;
#endif
    std::vector<std::size_t> points;
    for (std::size_t k = 0; k < total && k < edge; ++k) points.push_back(k);
    for (std::size_t i = 1; i <= spread; ++i) points.push_back(total * i / (spread + 1));
    for (std::size_t k = total > edge ? total - edge : 0; k < total; ++k) points.push_back(k);

    const std::set<std::string> expected = {
        "dravent-sim: out of memory while starting\n",
        "dravent-sim: out of memory while reading the model\n",
        "dravent-sim: out of memory while running the model\n",
        "dravent-sim: out of memory while writing the report\n",
    };
    std::set<std::string> lines;
    for (std::size_t k : points) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
        const DriverRun run = RunDemoFailing(k, dir.path);
        if (run.out == clean.out && run.status == 0 && run.err.empty()) continue;
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out.substr(0, 200);
        EXPECT_EQ(expected.count(run.err), 1u) << run.err;
        lines.insert(run.err);
    }
    EXPECT_EQ(lines, expected);
}

// dravent-sim's arguments, the program name first, as its main takes them.
struct SimArgs {
    std::vector<std::string> storage;
    std::vector<char*> argv;
    explicit SimArgs(std::vector<std::string> args) : storage(std::move(args))
    {
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int Run() { return dravent::DriverMain(static_cast<int>(storage.size()), argv.data()); }
};

// The allocations of dravent-sim's main with `args` when none fails.
std::size_t CountAllocations(const std::vector<std::string>& args, const std::string& dir)
{
    const std::string countPath = dir + "/count";
    RunInChild(dir, [&args, &countPath] {
        SimArgs sim(args);
        failing_allocation::CountOnly();
        const int status = sim.Run();
        const std::size_t count = failing_allocation::Count();
        std::ofstream(countPath) << count;
        return status;
    });
    std::size_t total = 0;
    std::ifstream(countPath) >> total;
    return total;
}

// dravent-sim's main with `args` in a child process whose allocation
// `failAt` fails.
DriverRun RunSimFailing(const std::vector<std::string>& args, std::size_t failAt, const std::string& dir)
{
    return RunInChild(dir, [&args, failAt] {
        SimArgs sim(args);
        failing_allocation::FailAllocation(failAt);
        return sim.Run();
    });
}

// A model that cannot be used: its line is on stderr, and memory running
// out after it, while the run unwinds, adds no second line.
TEST(DriverOutOfMemoryTest, UnusableModelGivesOneLineWhereverMemoryRunsOut)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string model = dir.path + "/model.json";
    std::ofstream(model) << R"({"blocks": [{"name": "A", "mask": {"List": [1, 2, [3]]}}, {"name": "A"}]})";
    const std::vector<std::string> args = {"dravent-sim", "--plugin", ZELMAR_PLUGIN_PATH, model};
    const std::string modelLine = "dravent-sim: " + model + ": blocks[1].name: repeated block name \"A\"\n";
    const DriverRun clean = RunSimFailing(args, SIZE_MAX, dir.path);
    ASSERT_EQ(clean.status, 2);
    ASSERT_EQ(clean.err, modelLine);
    const std::size_t total = CountAllocations(args, dir.path);
    ASSERT_GT(total, 0u);

    const std::set<std::string> expected = {
        modelLine,
        "dravent-sim: out of memory while starting\n",
        "dravent-sim: out of memory while reading the model\n",
        "dravent-sim: out of memory while running the model\n",
    };
    std::set<std::string> lines;
    for (std::size_t k = 0; k < total; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
        const DriverRun run = RunSimFailing(args, k, dir.path);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(expected.count(run.err), 1u) << run.err;
        lines.insert(run.err);
    }
    // The model's line with a failed allocation after it: memory ran out while
    // the run unwound.
    EXPECT_EQ(lines, expected);
}

// A run that ends with status 2 while its report is written leaves an
// existing code-generation file as it was and no temporary file beside it;
// a run that completes puts the whole new file in its place.
TEST(DriverOutOfMemoryTest, FailedRunLeavesTheVgnFileAsItWas)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string vgnDir = dir.path + "/vgn";
    ASSERT_TRUE(std::filesystem::create_directory(vgnDir));
    const std::string vgn = vgnDir + "/demo.vgn";
    const std::string before = "the file of an earlier run\n";
    const std::vector<std::string> args = {"dravent-sim", "--json", "--vgn", vgn, "--plugin", ZELMAR_PLUGIN_PATH,
                                           ZELMAR_DEMO_MODEL};
    const auto filesBeside = [&vgnDir] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(vgnDir))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> onlyTheFile = {"demo.vgn"};

    std::ofstream(vgn, std::ios::binary) << before;
    const DriverRun clean = RunSimFailing(args, SIZE_MAX, dir.path);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::string cleanVgn = ReadFile(vgn);
    ASSERT_NE(cleanVgn, before);
    ASSERT_NE(cleanVgn, "");
    const std::size_t total = CountAllocations(args, dir.path);
    ASSERT_GT(total, 0u);

    // The report and the file are written in the last few dozen allocations
    // of the run: every one of the last 40, and an even spread before them.
    const std::size_t last = 40, spread = 10;
    std::vector<std::size_t> points;
    for (std::size_t i = 1; i <= spread; ++i) points.push_back(total * i / (spread + 1));
    for (std::size_t k = total > last ? total - last : 0; k < total; ++k) points.push_back(k);

    int failedWhileWriting = 0;
    for (std::size_t k : points) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
        std::ofstream(vgn, std::ios::binary | std::ios::trunc) << before;
        const DriverRun run = RunSimFailing(args, k, dir.path);
        if (run.status == 2) {
            EXPECT_EQ(ReadFile(vgn), before);
            if (run.err == "dravent-sim: out of memory while writing the report\n") ++failedWhileWriting;
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadFile(vgn), cleanVgn);
        }
        EXPECT_EQ(filesBeside(), onlyTheFile);
    }
    EXPECT_GT(failedWhileWriting, 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// The real program under an address-space limit reads a model whose mask
// holds a list of twenty million numbers.
TEST(DriverOutOfMemoryTest, LargeModelUnderAnAddressSpaceLimit)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string model = dir.path + "/large.json";
    {
        std::ofstream out(model, std::ios::binary);
        out << R"({"blocks": [{"name": "Large", "mask": {"MaskType": "FlexRayPackPDU", "List": [)";
        std::string chunk;
        for (int i = 0; i < 1000; ++i) chunk += "7,";
        for (int i = 0; i < 20000; ++i) out << chunk;
        out << "7]}}]}";
        ASSERT_TRUE(out.good());
    }
    const DriverRun run = RunInChild(dir.path, [&model] {
        const rlimit limit{192u << 20, 192u << 20};
        setrlimit(RLIMIT_AS, &limit);
        execl(DRAVENT_SIM_PATH, DRAVENT_SIM_PATH, "--json", model.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "dravent-sim: out of memory while reading the model\n");
    EXPECT_EQ(run.out, "");
}
#endif
#endif

} // namespace
