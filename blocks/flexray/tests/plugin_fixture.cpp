/*
 * Helpers run JSON models through the built plug-in with dravent's driver, or build host blocks
 * in-process for PluginTest. LoadModel and DemoModel throw std::runtime_error when the file cannot
 * be opened. DemoMask takes the demo model's masks once, by mask type, and applies the changes
 * through With. SetUp and TearDown empty the block registry, quillon's blocks and workspaces and
 * the recorder log, so each test starts from nothing. AddBlock registers the block with quillon
 * before building its HostBlock.
 */
#include "plugin_fixture.h"

#include <fstream>
#include <stdexcept>

namespace zelmar_test {

dravent::RunResult RunPluginModel(const nlohmann::json& model)
{
    dravent::DriverOptions options;
    options.pluginPath = ZELMAR_PLUGIN_PATH;
    return dravent::RunModel(model, options);
}

nlohmann::json LoadModel(const std::string& fileName)
{
    std::ifstream in(std::string(ZELMAR_MODELS_DIR) + "/" + fileName);
    if (!in) throw std::runtime_error("cannot open model " + fileName);
    return nlohmann::json::parse(in);
}

Mask With(Mask mask, const Mask& changes)
{
    // A field present in both maps takes the value from changes, and fields found only in changes
    // are added.
    for (const auto& [field, value] : changes) mask[field] = value;
    return mask;
}

nlohmann::json DemoModel()
{
    std::ifstream in(std::string(ZELMAR_EXAMPLES_DIR) + "/demo.json");
    if (!in) throw std::runtime_error("cannot open the demo model");
    return nlohmann::json::parse(in);
}

Mask DemoMask(const std::string& maskType, const Mask& changes)
{
    // The static is built once per process. If two demo blocks share a mask type, the later one
    // wins. masks.at throws std::out_of_range for a type absent from the demo.
    static const std::map<std::string, nlohmann::json> masks = [] {
        const nlohmann::json demo = DemoModel();
        std::map<std::string, nlohmann::json> byType;
        for (const auto& block : demo["blocks"]) byType[block["maskType"].get<std::string>()] = block["mask"];
        return byType;
    }();
    Mask mask;
    for (const auto& [field, value] : masks.at(maskType).items()) mask[field] = value.get<std::string>();
    return With(mask, changes);
}

dqvArray* MakeMask(const Mask& fields)
{
    std::vector<std::string> names;
    for (const auto& field : fields) names.push_back(field.first);
    dqvArray* mask = quillon::CreateStruct(names);
    for (const auto& field : fields) quillon::SetField(mask, field.first, quillon::CreateString(field.second));
    return mask;
}

RecorderBlock::~RecorderBlock()
{
    Log().push_back(id_ + " deleted");
}

std::vector<std::string>& RecorderBlock::Log()
{
    // The log is a function-local static shared by every recorder, so destructors can still write
    // to it. SetUp clears it.
    static std::vector<std::string> log;
    return log;
}

void PluginTest::SetUp()
{
    BindBlockRegistry();
    DeleteAllBlockObjects();
    quillon::ClearBlocks();
    quillon::ClearWorkspaces();
    // The warnings are taken only to discard any left over from a previous test.
    quillon::TakeWarnings();
    RecorderBlock::Log().clear();
}

void PluginTest::TearDown()
{
    DeleteAllBlockObjects();
    blocks_.clear();
    quillon::ReclaimCallMemory();
    quillon::ClearBlocks();
    quillon::ClearWorkspaces();
}

dravent::HostBlock& PluginTest::AddBlock(double handle, const std::string& maskType, const Mask& mask,
                                         const std::string& sysType, double sampleTime)
{
    dravent::HostBlockOptions options;
    auto fields = mask;
    // emplace does not overwrite, so a "MaskType" already in mask wins over the maskType argument.
    fields.emplace("MaskType", maskType);
    options.dialogParams = {MakeMask(fields), dqvCreateDoubleScalar(sampleTime)};
    return AddBlock(handle, maskType, sysType, std::move(options));
}

dravent::HostBlock& PluginTest::AddBlock(double handle, const std::string& maskType, const std::string& sysType,
                                         dravent::HostBlockOptions options)
{
    quillon::BlockInfo info;
    info.maskType = maskType;
    // The name counts the blocks added so far: the first is "block0", with path "model/block0".
    info.name = "block" + std::to_string(blocks_.size());
    // For example, sysType "kel" gives {"", "fr_kel", "kel"}.
    info.execSystem = quillon::ExecSystem{"", "fr_" + sysType, sysType};
    quillon::SetBlock(handle, info);

    options.handle = handle;
    options.path = "model/" + info.name;
    blocks_.push_back(std::make_unique<dravent::HostBlock>(std::move(options)));
    // The reference stays valid when blocks_ grows, because each HostBlock lives behind a
    // unique_ptr. It lasts until TearDown clears the vector.
    return *blocks_.back();
}

RecorderBlock* PluginTest::Register(double handle, const std::string& id)
{
    auto block = std::make_unique<RecorderBlock>(id);
    RecorderBlock* raw = block.get();
    GetBlockRegistry().emplace(handle, std::move(block));
    return raw;
}

} // namespace zelmar_test
