// The driver's model: what a model file says, checked and with its defaults.
#pragma once

#include "quillon/host.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dravent {

// What zelmar_get_execsys2 answers when the model names no execution system.
quillon::ExecSystem DefaultExecSystem();

enum class Op { Size, SampleTimes, Start, Outputs, Terminate, Vgn, Delete };

const char* OpName(Op op);

struct ModelBlock {
    std::string name;
    double handle = 0.0;
    std::optional<std::string> maskType;           // nullopt: get_param fails
    nlohmann::json mask = nlohmann::json::object(); // an object, or null for a parameter without data
    double sampleTime = -1.0;
    int dialogParamCount = 2;
    std::optional<quillon::ExecSystem> execSystem; // nullopt: the script fails
    bool acceptRecords = true;
    int maxPortCount = 65536;
    std::map<long long, int> writeResults;         // answer of the n-th code-generation write, n from 1
};

struct ModelStep {
    Op op = Op::Size;
    std::size_t block = 0;                         // index into Model::blocks
    int task = 0;
};

struct Model {
    bool sizesOnly = false;
    bool registerCount = true;
    std::vector<ModelBlock> blocks;
    std::optional<std::vector<ModelStep>> steps;    // nullopt: the host's phase-by-phase run
};

// Checks `json` and fills `model`; on a model error returns false with one
// line in `error` that names the key and the problem.
bool ParseModel(const nlohmann::json& json, Model& model, std::string& error);

} // namespace dravent
