// Fixture of the plug-in suites: a bound registry, an empty host, and host
// blocks built the way the simulation host builds them.
#pragma once

#include "block_function.h"
#include "dravent/driver.h"
#include "dravent/host.h"
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelmar_test {

// Mask fields by name, every one a text.
using Mask = std::map<std::string, std::string>;

// `mask` with the fields of `changes` set.
Mask With(Mask mask, const Mask& changes);

// Runs a model through the built plug-in library, loaded afresh for the run,
// exactly as dravent-sim does.
dravent::RunResult RunPluginModel(const nlohmann::json& model);

// Reads a model file of tests/models.
nlohmann::json LoadModel(const std::string& fileName);

// The demo model of examples/, which holds one block of every served kind.
nlohmann::json DemoModel();

// The demo model's mask of `maskType` with the fields of `changes` set.
Mask DemoMask(const std::string& maskType, const Mask& changes = {});

// Builds a 1x1 mask structure whose fields all hold text.
dqvArray* MakeMask(const Mask& fields);

// Records every operation the callbacks call on it.
class RecorderBlock : public BaseFcn {
public:
    explicit RecorderBlock(std::string id) : id_(std::move(id)) {}
    ~RecorderBlock() override;
    void InitializeSizes(BlockStructure*) override { Log().push_back(id_ + " InitializeSizes"); }
    void InitializeSampleTimes(BlockStructure*) override { Log().push_back(id_ + " InitializeSampleTimes"); }
    void OnHostSystem(BlockStructure*) override { Log().push_back(id_ + " OnHostSystem"); }
    void Start(BlockStructure*) override { Log().push_back(id_ + " Start"); }
    void Outputs(BlockStructure*, int tid) override { Log().push_back(id_ + " Outputs " + std::to_string(tid)); }
    void Reserved1() override {}
    void Reserved2() override {}
    void WriteVgnParameters(BlockStructure*) override { Log().push_back(id_ + " WriteVgnParameters"); }

    static std::vector<std::string>& Log();

private:
    std::string id_;
};

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a block with the host language (mask type, system type) and
    // builds its host structure with the given mask and sample time.
    dravent::HostBlock& AddBlock(double handle, const std::string& maskType, const Mask& mask = {},
                                 const std::string& sysType = "kel", double sampleTime = -1.0);

    // The same with the host's further settings and dialog parameters taken
    // from `options`; handle and path are set here.
    dravent::HostBlock& AddBlock(double handle, const std::string& maskType, const std::string& sysType,
                                 dravent::HostBlockOptions options);

    // Puts a recorder object into the registry under `handle`.
    RecorderBlock* Register(double handle, const std::string& id);

    std::vector<std::unique_ptr<dravent::HostBlock>> blocks_;
};

} // namespace zelmar_test
