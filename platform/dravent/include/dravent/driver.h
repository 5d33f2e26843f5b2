// The simulation driver behind dravent-sim: runs a model (JSON) through a
// K-function entry and reports what each block declared and wrote.
#pragma once

#include "quillon/host.h"

#include <nlohmann/json.hpp>

#include <string>

namespace dravent {

struct DriverOptions {
    // The entry to drive; when null, `pluginPath` is loaded and its
    // hvxFunction resolved (and the library unloaded after the run).
    quillon::EntryFunction entry = nullptr;
    std::string pluginPath;
};

struct RunResult {
    int exitCode = 0;             // 0: no block error; 1: a block reported an error; 2: the model cannot be used
    nlohmann::ordered_json report; // the --json report (exit codes 0 and 1)
    std::string table;            // the same facts as a readable table
    std::string vgn;              // the code-generation file
    std::string error;            // exit code 2: what is wrong, one line
};

// Runs `model` from a clean numeric host (block table, workspaces and
// warnings are reset before and after). Never throws for a bad model.
RunResult RunModel(const nlohmann::json& model, const DriverOptions& options);

// dravent-sim [--json] [--vgn FILE] [--plugin PATH] MODEL.json; returns the exit status.
// Memory running out during it ends the process with status 2 and one line
// on stderr. FILE is replaced only by a run that completes (status 0 or 1).
int DriverMain(int argc, char** argv);

// The plug-in file beside the running executable.
std::string DefaultPluginPath(const char* argv0);

} // namespace dravent
