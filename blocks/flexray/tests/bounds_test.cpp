// Every fixed buffer of the plug-in fed far past its bound: block messages
// (1023 characters), records (8191), the entry's argument text (255) and the
// work-vector total message; work-vector widths at the ends of the int range.
#include "plugin_fixture.h"

#include "dravent/block_structure.h"
#include "record_writers.h"

#include <climits>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zelmar_test {
namespace {

constexpr std::size_t kFarPast = 100000;
constexpr std::size_t kMessageLimit = 1023;
constexpr std::size_t kRecordLimit = 8191;

// "é" repeated: a cut at an odd byte count falls inside a character.
std::string TwoByteText(std::size_t characters)
{
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += "\xC3\xA9";
    return text;
}

// The demo model's mask of every block kind, by mask type.
std::map<std::string, nlohmann::json> DemoMasks()
{
    std::ifstream in(std::string(ZELMAR_EXAMPLES_DIR) + "/demo.json");
    const nlohmann::json demo = nlohmann::json::parse(in);
    std::map<std::string, nlohmann::json> masks;
    for (const auto& block : demo["blocks"]) masks[block["maskType"].get<std::string>()] = block["mask"];
    return masks;
}

class BoundsTest : public PluginTest {};

TEST_F(BoundsTest, ExecutionSystemMessagesAreCutAt1023)
{
    struct Case {
        const char* what;
        std::string text;
        bool atSampleTimes;
    };
    const Case cases[] = {
        {"sizing", "%s%n" + std::string(kFarPast, 'e'), false},
        {"sample times", std::string(kFarPast, 's') + "%d", true},
        {"sizing, two-byte characters", TwoByteText(kFarPast), false},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ZELMARConfig");
        Register(1.0, "rec");
        quillon::SetBlock(1.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{c.text, "x", "kel"}});
        if (c.atSampleTimes) mdlInitializeSampleTimes(block.S());
        else mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), c.text.substr(0, kMessageLimit)) << c.what;
        DeleteAllBlockObjects();
    }
}

TEST_F(BoundsTest, EntryArgumentTextIsCutAt255)
{
    const std::string start = "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", "
                              "whereas name of the K-function HVX file is \"";
    for (const std::string& name : {std::string(kFarPast, 'n'), TwoByteText(kFarPast), std::string(kFarPast, '%')}) {
        dravent::HostBlockOptions options;
        options.structureName = name;
        dravent::HostBlock block(std::move(options));
        const auto result = dravent::RegisterSizes(hvxFunction, block);
        ASSERT_TRUE(result.hostError);
        EXPECT_EQ(*result.hostError, (start + name).substr(0, 255));
    }
}

TEST_F(BoundsTest, WorkVectorTotalMessageHoldsTheLongestNumbers)
{
    struct Case {
        const char* vect;
        int registered;
        int width;
        std::string message;
    };
    const auto message = [](const std::string& vect, const std::string& total, const std::string& registered) {
        return "Error in dvsWriteVGNWorkVect.  The total number of " + vect +
               "Defines written to the .vgn file (= " + total + "), should be equal to number of " + vect +
               " (= " + registered + "), registered in mdlInitializeSizes";
    };
    const Case cases[] = {
        {"PWork", INT_MIN, INT_MIN + 1, message("PWork", "-2147483647", "-2147483648")},
        {"RWork", INT_MAX, INT_MIN, message("RWork", "-2147483648", "2147483647")},
        {"IWork", INT_MIN, INT_MAX, message("IWork", "2147483647", "-2147483648")},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ErrorInjection");
        BlockStructure* S = block.S();
        SetNumIWork(S, c.registered);
        SetNumRWork(S, c.registered);
        SetNumPWork(S, c.registered);
        EXPECT_EQ(dvsWriteVGNWorkVect(S, c.vect, 1, {"Element", c.width}), 0) << c.vect;
        EXPECT_EQ(block.ErrorStatus(), c.message) << c.vect;
    }
}

TEST_F(BoundsTest, WorkVectorWidthsPastTheIntRangeAreRefused)
{
    struct Case {
        const char* what;
        int n;
        VgnArgs elements;
        std::size_t definitionsWritten;
    };
    const Case cases[] = {
        {"past the top", 2, {"A", INT_MAX, "B", 1}, 2},
        {"past the bottom", 2, {"A", INT_MIN, "B", -1}, 2},
        // Wrapped, this total would be 0 and match the registered length.
        {"once around", 3, {"A", INT_MAX, "B", INT_MAX, "C", 2}, 2},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ErrorInjection");
        SetNumIWork(block.S(), 0);
        EXPECT_EQ(dvsWriteVGNWorkVect(block.S(), "IWork", c.n, c.elements), 0) << c.what;
        EXPECT_EQ(block.ErrorStatus(), "Invalid arguments passed to dvsWriteVGNWorkVect") << c.what;
        std::size_t closed = 0;
        for (const auto& r : block.Records()) closed += r.kind == dravent::Record::Kind::Text && r.text == "}";
        EXPECT_EQ(closed, c.definitionsWritten) << c.what;
    }
}

// Every served class with every mask text of the demo model replaced by a
// huge text: whatever it reports stays within the message buffer, whatever
// it writes within the record buffer. The sanitizer build also sees that
// nothing is written past either.
TEST_F(BoundsTest, EveryServedClassHoldsItsBuffersAgainstHugeMaskTexts)
{
    const auto masks = DemoMasks();
    // Three record buffers long: far past both bounds.
    const std::size_t length = 3 * (kRecordLimit + 1);
    const std::string fillers[] = {std::string(length, 'x'), std::string(length, '9'), TwoByteText(length / 2),
                                   std::string(length, '%'), "1 " + std::string(length, '7')};
    std::size_t count = 0;
    const MaskTypeEntry* table = MaskTypeTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!table[i].create) continue;
        const auto mask = masks.find(table[i].name);
        ASSERT_NE(mask, masks.end()) << "the demo model lacks " << table[i].name;
        for (const std::string& filler : fillers) {
            for (const bool keepMaskType : {true, false}) {
                nlohmann::json huge = mask->second;
                for (auto& [field, value] : huge.items())
                    if (!keepMaskType || field != "MaskType") value = filler;
                const nlohmann::json model = {
                    {"blocks", {{{"name", "B"}, {"maskType", table[i].name}, {"mask", huge}, {"sampleTime", 0.01}}}}};
                dravent::DriverOptions options;
                options.entry = &hvxFunction;
                const auto result = dravent::RunModel(model, options);
                ASSERT_NE(result.exitCode, 2) << result.error;
                const auto& block = result.report["blocks"][0];
                const std::string what = std::string(table[i].name) + " filled with " + filler.substr(0, 4);
                if (block["error"].is_string()) {
                    EXPECT_LE(block["error"].get<std::string>().size(), kMessageLimit) << what;
                }
                for (const auto& record : block["records"]) {
                    if (record.contains("text")) {
                        EXPECT_LE(record["text"].get<std::string>().size(), kRecordLimit) << what;
                    }
                }
                DeleteAllBlockObjects();
            }
        }
    }
}

// Runs dravent-sim's command line in this process on `model`; returns its
// exit status and what it printed.
int RunDriverMain(const nlohmann::json& model, const std::vector<std::string>& flags, std::string& printed)
{
    const std::string path = ::testing::TempDir() + "bounds_model.json";
    std::ofstream(path) << model.dump();
    std::vector<std::string> args{"dravent-sim"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"--plugin", ZELMAR_PLUGIN_PATH, path});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out;
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    const int status = dravent::DriverMain(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(previous);
    printed = out.str();
    return status;
}

// A message cut at 1023 bytes inside a two-byte character (input a fuzzer
// found: the driver's report threw on the incomplete character and the
// driver ended without a report).
TEST_F(BoundsTest, MessageCutInsideACharacterIsStillReported)
{
    const std::string text = TwoByteText(600);
    const nlohmann::json model = {
        {"execSystem", {{"error", text}, {"execSys", "x"}, {"sysType", "kel"}}},
        {"blocks", {{{"name", "Config"}, {"mask", {{"MaskType", "ZELMARConfig"}}}}}}};
    // The 1023 bytes end with the first byte of a character, which the report replaces.
    const std::string reported = TwoByteText(511) + "\xEF\xBF\xBD";

    std::string printed;
    ASSERT_EQ(RunDriverMain(model, {"--json"}, printed), 1);
    const auto report = nlohmann::json::parse(printed);
    EXPECT_EQ(report["blocks"][0]["error"], reported);
    ASSERT_EQ(RunDriverMain(model, {}, printed), 1);
    EXPECT_NE(printed.find(reported), std::string::npos);
}

} // namespace
} // namespace zelmar_test
