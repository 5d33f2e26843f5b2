// Command line of dravent-sim.
#include "dravent/driver.h"

#include "plugin_library.h"
#include "report.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#if defined(_WIN32)
#  include <process.h>
#  include <wchar.h>
#else
#  include <unistd.h>
#endif

namespace dravent {

std::string DefaultPluginPath(const char* argv0)
{
    return ExecutableDirectory(argv0) + PluginFileName();
}

namespace {

constexpr const char* kUsage = "usage: dravent-sim [--json] [--vgn FILE] [--plugin PATH] MODEL.json";

// What the driver is doing, for the message when memory runs out.
const char* gActivity = "starting";
// The exit status once the run's outcome is out (its report, or the line of
// a failed run); -1 before.
int gFinishedStatus = -1;
// The temporary code-generation file while it is not yet in place; null
// before and after.
const std::filesystem::path* gPendingFile = nullptr;

int Fail(const std::string& message)
{
    std::cerr << "dravent-sim: " << message << '\n';
    gFinishedStatus = 2;
    return 2;
}

// Removes `path` without allocating, so that it also serves when memory has
// run out.
void RemoveFile(const std::filesystem::path& path)
{
#if defined(_WIN32)
    _wremove(path.c_str());
#else
    std::remove(path.c_str());
#endif
}

// A file beside `target` that no other run of this program uses.
std::filesystem::path TemporaryBeside(const std::string& target)
{
#if defined(_WIN32)
    const long pid = _getpid();
#else
    const long pid = static_cast<long>(getpid());
#endif
    return std::filesystem::path(target + "." + std::to_string(pid) + ".tmp");
}

int Run(int argc, char** argv)
{
    bool json = false;
    std::string vgnPath;
    std::string pluginPath;
    std::string modelPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << '\n';
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--vgn" || arg == "--plugin") {
            if (i + 1 >= argc) return Fail(arg + " needs a value\n" + kUsage);
            (arg == "--vgn" ? vgnPath : pluginPath) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Fail("unknown option '" + arg + "'\n" + kUsage);
        } else if (modelPath.empty()) {
            modelPath = arg;
        } else {
            return Fail(std::string("more than one model file\n") + kUsage);
        }
    }
    if (modelPath.empty()) return Fail(std::string("no model file\n") + kUsage);

    gActivity = "reading the model";
    std::ifstream in(modelPath, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) return Fail("cannot read model file '" + modelPath + "'");
    nlohmann::json model;
    try {
        model = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        return Fail(modelPath + ": not valid JSON: " + e.what());
    }

    DriverOptions options;
    options.pluginPath = pluginPath.empty() ? DefaultPluginPath(argc > 0 ? argv[0] : nullptr) : pluginPath;
    gActivity = "running the model";
    RunResult result = RunModel(model, options);
    if (result.exitCode == 2) return Fail(modelPath + ": " + result.error);

    gActivity = "writing the report";

    // The code-generation file is written to a temporary file beside it and
    // put in its place only once the report is out, so that a run that fails
    // leaves an existing file as it was.
    std::filesystem::path vgnTemporary;
    const auto vgnFailed = [&] {
        RemoveFile(vgnTemporary);
        gPendingFile = nullptr;
        return Fail("cannot write '" + vgnPath + "'");
    };
    if (!vgnPath.empty()) {
        vgnTemporary = TemporaryBeside(vgnPath);
        gPendingFile = &vgnTemporary;
        std::ofstream out(vgnTemporary, std::ios::binary);
        out << result.vgn;
        out.close();
        if (!out) return vgnFailed();
    }
    if (json) std::cout << Dump(result.report, 2) << '\n';
    else std::cout << result.table;
    std::cout.flush();
    if (!vgnPath.empty()) {
        std::error_code error;
        std::filesystem::rename(vgnTemporary, std::filesystem::path(vgnPath), error);
        if (error) return vgnFailed();
        gPendingFile = nullptr;
    }
    gFinishedStatus = result.exitCode;
    return result.exitCode;
}

// Memory running out anywhere in a run ends it at once with one line on
// stderr and status 2. Nothing is thrown, so nothing unwinds through code
// that is not ready for it (the JSON library's destructors allocate), and
// the line is written from fixed texts, which needs no memory. The
// temporary code-generation file is removed. Once the run's outcome is out
// (its report, or the line of a failed run), the run ends with its own
// status and nothing more is written.
[[noreturn]] void OnOutOfMemory()
{
    if (gPendingFile) RemoveFile(*gPendingFile);
    if (gFinishedStatus >= 0) std::_Exit(gFinishedStatus);
    std::fputs("dravent-sim: out of memory while ", stderr);
    std::fputs(gActivity, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

int DriverMain(int argc, char** argv)
{
    gActivity = "starting";
    gFinishedStatus = -1;
    gPendingFile = nullptr;
    const std::new_handler previous = std::set_new_handler(OnOutOfMemory);
    const int status = Run(argc, argv);
    std::set_new_handler(previous);
    gPendingFile = nullptr;
    return status;
}

} // namespace dravent
