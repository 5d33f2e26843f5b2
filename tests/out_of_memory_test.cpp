// Running out of memory: every allocation of a block's callbacks is made to
// fail in turn, alone and with every one after it. No C++ exception but the
// host's error may leave the plug-in's entry; the block gets an error, the
// registry keeps its objects and the next sizing is served as before. The
// stand-in host's functions end a call with its error and stay whole. The
// driver ends with exit status 2 and one line when its own memory runs out,
// and never aborts.
#include "failing_allocation.h"

#include "block_function.h"
#include "host_helpers.h"
#include "mask_values.h"
#include "dravent/block_structure.h"
#include "dravent/driver.h"
#include "dravent/host.h"
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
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

// How the chosen allocation fails: alone, or with every one after it, as
// when memory has run out for good.
enum class Failure { Once, FromThereOn };

const char* FailureName(Failure failure)
{
    return failure == Failure::Once ? "failing once" : "failing from there on";
}

void Arm(Failure failure, std::size_t allocation)
{
    if (failure == Failure::Once) failing_allocation::FailAllocation(allocation);
    else failing_allocation::FailFrom(allocation);
}

// What left hvxFunction: the host's error, and anything else, kept without
// memory (allocations may still be failing); empty when nothing did.
char gHostError[256] = "";
char gEscaped[256] = "";

void Note(char (&to)[256], const char* what)
{
    if (to[0] == '\0') std::snprintf(to, sizeof to, "%s", what);
}

void ClearNotes()
{
    gHostError[0] = '\0';
    gEscaped[0] = '\0';
}

// hvxFunction as the host calls it; an exception other than the host's own
// that leaves the plug-in is noted in gEscaped and not passed on.
void GuardedEntry(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    try {
        hvxFunction(nlhs, plhs, nrhs, prhs);
    } catch (const quillon::HostError& e) {
        Note(gHostError, e.what());
        throw;  // the host's own signal may pass; the host reports it
    } catch (const std::exception& e) {
        Note(gEscaped, e.what());
    } catch (...) {
        Note(gEscaped, "an exception of no standard type");
    }
}

// The entry as the host calls it, with one allocation of one chosen call made
// to fail (or every one from it on, within that call).
struct Injection {
    int call = -1;           // index of the entry call to fail in; -1: none
    std::size_t allocation = 0;
    Failure failure = Failure::Once;
    int calls = 0;           // entry calls so far
    std::size_t counted = 0; // allocations of the chosen call
    bool failed = false;     // the chosen allocation failed
};
Injection gInjection;

void InjectingEntry(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    const bool chosen = gInjection.calls++ == gInjection.call;
    struct Settle {
        bool chosen;
        ~Settle()
        {
            if (!chosen) return;
            gInjection.counted = failing_allocation::Count();
            gInjection.failed = failing_allocation::Failed();
            failing_allocation::Disarm();
        }
    } settle{chosen};
    if (chosen) Arm(gInjection.failure, gInjection.allocation);
    GuardedEntry(nlhs, plhs, nrhs, prhs);
}

// Which exceptions a call may end with when its allocation fails: the host's
// error only, or also the std::bad_alloc of the plug-in's own code (which its
// callbacks turn into the block's error).
enum Allowed { HostErrorOnly, BadAllocToo };

// What a call gave when its allocation `k` failed as `failure` says.
struct FailedCall {
    bool failed = false;  // the chosen allocation failed
    bool other = false;   // an exception that is not allowed left the call
};

template <class Call>
FailedCall CallFailing(Failure failure, std::size_t k, Allowed allowed, Call&& call)
{
    FailedCall result;
    Arm(failure, k);
    try {
        call();
    } catch (const quillon::HostError&) {
    } catch (const std::bad_alloc&) {
        result.other = allowed != BadAllocToo;
    } catch (...) {
        result.other = true;
    }
    result.failed = failing_allocation::Failed();
    failing_allocation::Disarm();
    quillon::ReclaimCallMemory();
    return result;
}

// Counts the allocations of entry call `call` when `allocation` is past them.
dravent::RunResult RunInjected(const nlohmann::json& model, int call, std::size_t allocation,
                               Failure failure = Failure::Once)
{
    BindBlockRegistry();
    DeleteAllBlockObjects();
    gInjection = Injection{};
    gInjection.call = call;
    gInjection.allocation = allocation;
    gInjection.failure = failure;
    ClearNotes();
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
            for (std::size_t k = 0; k < 2 * total; ++k) {
                const Failure failure = k < total ? Failure::Once : Failure::FromThereOn;
                const std::size_t at = k % total;
                SCOPED_TRACE(op + ", allocation " + std::to_string(at) + " of " + std::to_string(total) + ", " +
                             FailureName(failure));
                const dravent::RunResult run = RunInjected(model, call, at, failure);
                ASSERT_TRUE(gInjection.failed);
                EXPECT_STREQ(gEscaped, "");
                ASSERT_NE(run.exitCode, 2) << run.error;
                // The host's error, when one ended the call, is its out-of-memory one.
                if (gHostError[0] != '\0') {
                    EXPECT_EQ(std::string(gHostError).rfind("Out of memory", 0), 0u) << gHostError;
                }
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

// A size registration from the command line for one of the demo's blocks:
// no host structure, the block's mask and sample time as dialog parameters,
// block handle 0. The block object is made anew for every call.
class CommandLineSizing {
public:
    CommandLineSizing(const nlohmann::json& demo, const nlohmann::json& block)
    {
        const nlohmann::json exec = block.value("execSystem", demo["execSystem"]);
        quillon::SetBlock(0.0, {block["maskType"].get<std::string>(), block["name"].get<std::string>(),
                                quillon::ExecSystem{exec["error"], exec["execSys"], exec["sysType"]}});
        dqvArray* mask = quillon::CreateStruct({});
        for (auto it = block["mask"].begin(); it != block["mask"].end(); ++it)
            quillon::SetField(mask, it.key(), quillon::CreateString(it.value().get<std::string>()));
        inputs_ = {dqvCreateDoubleMatrix(0, 0, dqvREAL), dqvCreateDoubleMatrix(0, 0, dqvREAL),
                   dqvCreateDoubleMatrix(0, 0, dqvREAL), dqvCreateDoubleScalar(0.0),
                   mask, dqvCreateDoubleScalar(block.value("sampleTime", -1.0))};
    }
    ~CommandLineSizing()
    {
        for (dqvArray* a : inputs_) dqvDestroyArray(a);
        quillon::ClearBlocks();
    }
    CommandLineSizing(const CommandLineSizing&) = delete;
    CommandLineSizing& operator=(const CommandLineSizing&) = delete;

    struct Result {
        std::optional<std::string> error;
        std::vector<double> sizes;        // the sizes vector, when one came back
        bool thrown = false;              // an exception left the host's call
        bool failed = false;              // the chosen allocation failed
    };

    // One call through the host with allocation `at` failing as `failure`
    // says, until the host's call has returned; SIZE_MAX: none fails.
    Result Run(std::size_t at = SIZE_MAX, Failure failure = Failure::Once)
    {
        BindBlockRegistry();
        DeleteAllBlockObjects();
        ClearNotes();
        const dqvArray* prhs[6] = {inputs_[0], inputs_[1], inputs_[2], inputs_[3], inputs_[4], inputs_[5]};
        dqvArray* plhs[1] = {nullptr};
        Result result;
        Arm(failure, at);
        try {
            result.error = quillon::CallEntry(GuardedEntry, 1, plhs, 6, prhs);
        } catch (...) {
            result.thrown = true;
        }
        result.failed = failing_allocation::Failed();
        failing_allocation::Disarm();
        if (plhs[0]) {
            const auto* data = static_cast<const double*>(plhs[0]->get_pdata());
            result.sizes.assign(data, data + dqvGetNumberOfElements(plhs[0]));
            dqvDestroyArray(plhs[0]);
        }
        DeleteAllBlockObjects();
        return result;
    }

private:
    std::vector<dqvArray*> inputs_;
};

// Every allocation of a command-line size registration fails in turn, alone
// and with every one after it: only the host's error leaves hvxFunction, the
// host's call returns it as the call's error (never throws), the host keeps
// none of the call's memory, and the next call gives the clean result.
TEST(PluginOutOfMemoryTest, CommandLineSizingEndsWithTheHostsError)
{
    const nlohmann::json demo = DemoModel();
    for (const nlohmann::json& block : demo["blocks"]) {
        SCOPED_TRACE(block["name"].get<std::string>());
        CommandLineSizing sizing(demo, block);
        sizing.Run();  // names, statements and buffers the host makes once
        failing_allocation::CountOnly();
        const CommandLineSizing::Result clean = sizing.Run();
        const std::size_t total = failing_allocation::Count();
        ASSERT_EQ(clean.error, std::nullopt);
        ASSERT_EQ(clean.sizes.size(), static_cast<std::size_t>(dravent::kNumSizes));
        for (const Failure failure : {Failure::Once, Failure::FromThereOn}) {
            for (std::size_t k = 0; k < total; ++k) {
                SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total) + ", " +
                             FailureName(failure));
                const CommandLineSizing::Result run = sizing.Run(k, failure);
                ASSERT_TRUE(run.failed);
                EXPECT_FALSE(run.thrown);
                EXPECT_STREQ(gEscaped, "");
                if (run.error) {
                    EXPECT_EQ(run.error->rfind("Out of memory", 0), 0u) << *run.error;
                }
                EXPECT_EQ(run.sizes.empty(), run.error.has_value());
                EXPECT_EQ(quillon::OutstandingHostMemory(), 0u);
                const CommandLineSizing::Result next = sizing.Run();
                EXPECT_EQ(next.error, clean.error);
                EXPECT_EQ(next.sizes, clean.sizes);
            }
        }
    }
}

// An extension's host call on a name the host has not seen yet, whose
// allocations fail: the name is then known with all its slots or not at
// all, so a name made after it gets a slot of its own.
TEST(HostOutOfMemoryTest, AFailedCallLeavesNoHalfMadeName)
{
    struct Case {
        const char* what;
        void (*call)(const char* name, const dqvArray* value);
    };
    const Case cases[] = {
        {"hvxPutVariable", [](const char* name, const dqvArray* value) { hvxPutVariable("caller", name, value); }},
        {"hvxEvalString", [](const char* name, const dqvArray*) {
             char text[64];
             std::snprintf(text, sizeof text, "global %s", name);
             hvxEvalString(text);
         }},
    };
    // A value of more than one element, whose copy allocates once made.
    dqvArray* seven = dqvCreateDoubleMatrix(1, 3, dqvREAL);
    dqvArray* one = dqvCreateDoubleScalar(1.0);
    dqvArray* two = dqvCreateDoubleScalar(2.0);
    unsigned serial = 0;
    const auto freshName = [&serial](char (&name)[32]) { std::snprintf(name, sizeof name, "Fresh%u", ++serial); };
    // Rounds enough for the name table to grow several times, so that
    // failures land in its growth too.
    for (int round = 0; round < 64; ++round) {
        for (const Case& c : cases) {
            for (const Failure failure : {Failure::Once, Failure::FromThereOn}) {
                for (std::size_t k = 0;; ++k) {
                    char name[32];
                    freshName(name);
                    const FailedCall call =
                        CallFailing(failure, k, HostErrorOnly, [&] { c.call(name, seven); });
                    SCOPED_TRACE(std::string(c.what) + ", allocation " + std::to_string(k) + ", " +
                                 FailureName(failure));
                    EXPECT_FALSE(call.other);
                    if (!call.failed) break;  // the call made fewer allocations

                    char after[32];
                    freshName(after);
                    ASSERT_EQ(hvxPutVariable("caller", after, two), 0);
                    ASSERT_EQ(hvxPutVariable("caller", name, one), 0);
                    ASSERT_EQ(dqvGetScalar(hvxGetVariable("caller", name)), 1.0);
                    ASSERT_EQ(dqvGetScalar(hvxGetVariable("caller", after)), 2.0) << name << " and " << after;
                    quillon::ReclaimCallMemory();
                }
            }
        }
    }
    quillon::ClearWorkspaces();
    for (dqvArray* a : {seven, one, two}) dqvDestroyArray(a);
}

// The evaluation helpers and the mask lookup with each allocation of their
// host calls failing in turn: the call ends with the host's error (or a
// bad_alloc of the plug-in's own, which its callback turns into the block's
// error), and the helper has still destroyed the array it made and freed the
// text it copied. The texts are long enough that copying them allocates.
TEST(HelperOutOfMemoryTest, AFailedHostCallLeavesNoArrayOrTextHeld)
{
    BindBlockRegistry();
    DeleteAllBlockObjects();
    const std::string longText(40, 'x');
    quillon::SetBlock(1.0, {std::string("ZELMARConfig"), longText, quillon::ExecSystem{longText, longText, "kel"}});
    dqvArray* text = quillon::CreateString(longText);
    hvxPutVariable("caller", "CallerText", text);
    dqvDestroyArray(text);
    dravent::HostBlockOptions options;
    options.handle = 1.0;
    options.dialogParams = {quillon::CreateStruct({"Text"})};
    quillon::SetField(options.dialogParams[0], "Text", quillon::CreateString(longText));
    dravent::HostBlock block(std::move(options));
    BlockStructure* S = block.S();

    struct Case {
        const char* what;
        void (*call)(BlockStructure* S);
    };
    const Case cases[] = {
        {"hand-over", [](BlockStructure*) { HandOverBlockHandle(1.0); }},
        {"caller text", [](BlockStructure*) {
             std::string value;
             GetCallerString("CallerText", value);
         }},
        {"mask type", [](BlockStructure*) { GetBlockMaskType(1.0); }},
        {"name", [](BlockStructure*) { GetBlockName(1.0); }},
        {"execution system", [](BlockStructure*) {
             std::string execSys, error;
             std::int32_t code = 0;
             GetExecutionSystem(1.0, execSys, code, error);
         }},
        {"mask field", [](BlockStructure* S) {
             std::string value, error;
             GetMaskField(S, "Text", value, error);
         }},
        {"factory and purge", [](BlockStructure* S) {
             CreateBlockObject(1.0, S);
             PurgeRegistry();
         }},
    };
    for (const Case& c : cases) {
        for (const Failure failure : {Failure::Once, Failure::FromThereOn}) {
            for (std::size_t k = 0;; ++k) {
                SCOPED_TRACE(std::string(c.what) + ", allocation " + std::to_string(k) + ", " + FailureName(failure));
                const quillon::ExtensionHoldings before = quillon::HeldByExtensions();
                const FailedCall call = CallFailing(failure, k, BadAllocToo, [&] { c.call(S); });
                DeleteAllBlockObjects();
                EXPECT_FALSE(call.other);
                EXPECT_EQ(quillon::HeldByExtensions(), before);
                if (!call.failed) break;  // the call made fewer allocations
            }
        }
    }
    quillon::ClearWorkspaces();
    quillon::ClearBlocks();
}

// dqvCalloc records a block before it makes it: when the record cannot grow,
// the call ends with the host's error and leaves no block the host would not
// reclaim (LeakSanitizer reports one).
TEST(HostOutOfMemoryTest, DqvCallocLeavesNoBlockUnrecorded)
{
    // Each round asks for more blocks in one call than the host has recorded
    // before, so that its record has to grow.
    for (std::size_t blocks = 16; blocks <= 4096; blocks *= 2) {
        for (const Failure failure : {Failure::Once, Failure::FromThereOn}) {
            SCOPED_TRACE(std::to_string(blocks) + " blocks, " + FailureName(failure));
            std::size_t made = 0;
            bool hostError = false;
            bool other = false;
            Arm(failure, 0);
            try {
                for (; made < blocks; ++made) static_cast<char*>(dqvCalloc(1, 8))[7] = 'x';
            } catch (const quillon::HostError&) {
                hostError = true;
            } catch (...) {
                other = true;
            }
            const bool failed = failing_allocation::Failed();
            failing_allocation::Disarm();
            EXPECT_FALSE(other);
            EXPECT_EQ(hostError, failed);
            EXPECT_EQ(quillon::OutstandingHostMemory(), made);
            quillon::ReclaimCallMemory();
        }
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

// dravent-sim's main with `args`, failing at each of `points`: every run that
// does not complete as the clean one did ends with status 2, prints nothing
// on stdout and one of the `expected` lines on stderr. Returns the lines seen.
std::set<std::string> LinesWhereMemoryRunsOut(const std::vector<std::string>& args,
                                              const std::vector<std::size_t>& points, const std::string& dir,
                                              const DriverRun& clean, const std::set<std::string>& expected)
{
    std::set<std::string> lines;
    for (std::size_t k : points) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        const DriverRun run = RunSimFailing(args, k, dir);
        if (clean.status == 0 && run.status == 0 && run.out == clean.out && run.err.empty()) continue;
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out.substr(0, 200);
        EXPECT_EQ(expected.count(run.err), 1u) << run.err;
        lines.insert(run.err);
    }
    return lines;
}

// dravent-sim's arguments for the demo model.
const std::vector<std::string> kDemoArgs = {"dravent-sim", "--json", "--plugin", ZELMAR_PLUGIN_PATH,
                                            ZELMAR_DEMO_MODEL};

TEST(DriverOutOfMemoryTest, EndsWithStatusTwoAndOneLine)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // A clean run, and how many allocations it makes.
    const DriverRun clean = RunSimFailing(kDemoArgs, SIZE_MAX, dir.path);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::size_t total = CountAllocations(kDemoArgs, dir.path);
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
    EXPECT_EQ(LinesWhereMemoryRunsOut(kDemoArgs, points, dir.path, clean, expected), expected);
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
    std::vector<std::size_t> points(total);
    for (std::size_t k = 0; k < total; ++k) points[k] = k;
    // The model's line alone also where memory ran out while the run unwound.
    EXPECT_EQ(LinesWhereMemoryRunsOut(args, points, dir.path, clean, expected), expected);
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
