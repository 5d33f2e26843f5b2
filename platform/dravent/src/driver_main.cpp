// Command line of dravent-sim.
#include "dravent/driver.h"

#include "plugin_library.h"
#include "report.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace dravent {

std::string DefaultPluginPath(const char* argv0)
{
    return ExecutableDirectory(argv0) + PluginFileName();
}

namespace {

constexpr const char* kUsage = "usage: dravent-sim [--json] [--vgn FILE] [--plugin PATH] MODEL.json";

int Fail(const std::string& message)
{
    std::cerr << "dravent-sim: " << message << '\n';
    return 2;
}

} // namespace

int DriverMain(int argc, char** argv)
{
    bool json = false;
    std::string vgnPath;
    std::string pluginPath;
    std::string modelPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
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
    RunResult result = RunModel(model, options);
    if (result.exitCode == 2) return Fail(modelPath + ": " + result.error);

    if (!vgnPath.empty()) {
        std::ofstream out(vgnPath, std::ios::binary);
        if (!(out << result.vgn) || !out.flush()) return Fail("cannot write '" + vgnPath + "'");
    }
    if (json) std::cout << Dump(result.report, 2) << '\n';
    else std::cout << result.table;
    std::cout.flush();
    return result.exitCode;
}

} // namespace dravent
