// The built plug-in loaded by the stand-in host and driven like a host does.
#include "plugin_fixture.h"

namespace zelmar_test {
namespace {

// Runs the demo model through the plug-in and expects exit code 0 with 14 blocks in the report.
// Each block must have a null error, the exact value the test fixes in sizes entry 19, and bit
// 0x2000 set in sizes entry 23.
TEST(PluginDriverTest, DemoModelRunsEveryKindWithoutError)
{
    const auto result = RunPluginModel(DemoModel());
    ASSERT_EQ(result.exitCode, 0) << result.error << result.table;
    const auto& blocks = result.report["blocks"];
    ASSERT_EQ(blocks.size(), 14u);
    for (const auto& block : blocks) {
        EXPECT_TRUE(block["error"].is_null()) << block["name"] << ": " << block["error"];
        EXPECT_EQ(block["sizes"][19], 8480229) << block["name"];
        // The mask tests only bit 0x2000, so other bits of entry 23 may differ from block to
        // block.
        EXPECT_EQ(block["sizes"][23].get<std::uint32_t>() & 0x2000u, 0x2000u) << block["name"];
    }
}

TEST(PluginDriverTest, EntryRoadThroughTheHost)
{
    const auto result = RunPluginModel(LoadModel("entry_road.json"));
    // Exit code 1 is expected because some steps of this model are refused.
    ASSERT_EQ(result.exitCode, 1) << result.error;
    const std::string unknown = "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";
    const nlohmann::json steps = nlohmann::json::parse(result.report["steps"].dump());
    // There is one expected error per report step, in step order, and null means the step ran
    // without error. The unknown system-type message is expected at steps 2 and 4 (0-based), the
    // mask-type message at step 1.
    const std::vector<nlohmann::json> errors = {
        nullptr, "Invalid ZELMAR MaskType found", unknown, nullptr, unknown, nullptr, nullptr,
    };
    ASSERT_EQ(steps.size(), errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(steps[i]["error"], errors[i]) << steps[i];
    // Every dialog parameter was made non-tunable, also for the refused block.
    for (const auto& block : result.report["blocks"])
        EXPECT_EQ(block["dialogParamAttributes"].dump(), "[1,1]") << block["name"];
}

} // namespace
} // namespace zelmar_test
