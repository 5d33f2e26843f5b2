// The driver: a model run in-process through the test plug-in, and
// dravent-sim run as a process.
#include "dravent/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <process.h>
#else
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

#if defined(_WIN32)
// Suffixes added to build file names, so one source can name the plug-ins and dravent-sim on both
// platforms.
constexpr const char* kLibrarySuffix = ".dll";
constexpr const char* kExeSuffix = ".exe";
#else
constexpr const char* kLibrarySuffix = ".so";
constexpr const char* kExeSuffix = "";
#endif

// The build puts every binary in one folder: the test, the plug-ins, dravent-sim.
std::string BinDir()
{
    // DefaultPluginPath(nullptr) gives the plug-in path beside the running executable. Keeping
    // everything up to the last separator leaves the folder with its trailing separator, or an
    // empty text if the path has no separator.
    std::string path = dravent::DefaultPluginPath(nullptr);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// The test plug-in is built into the same folder; RunWithTestPlugin and the process tests both
// load it.
std::string TestPlugin() { return BinDir() + "dravent_test_plugin" + kLibrarySuffix; }

dravent::RunResult RunWithTestPlugin(const std::string& model)
{
    dravent::DriverOptions o;
    o.pluginPath = TestPlugin();
    // json::parse throws on text that is not JSON, so only well-formed model texts go through this
    // helper; an unusable model shows up as exit code 2 in the result.
    return dravent::RunModel(json::parse(model), o);
}

// Sizes 2, 3, 6, 8, 9, 10, 19, 23 and 31 as the test plug-in sets them
// (options 0x280020 with the entry's 0x2000, flags 0x100000).
const char* kGoodBlock = R"({
  "name": "Good", "handle": 1.5, "error": null, "errorStep": null,
  "sizes": [0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 8480229,
            0, 0, 0, 2629664, 0, 0, 0, 0, 0, 0, 0, 1048576, 0, 0, 0, 0, 0, 0, 0, 0],
  "inputs": [{"width": 2, "dataType": 8, "directFeedthrough": true, "flags": 32}],
  "outputs": [{"width": 3, "dataType": 7}],
  "sampleTime": 0.01, "offsetTime": 0.0, "options": 2629664, "flags": 1048576,
  "dialogParamAttributes": [1, 1],
  "records": [
    {"text": "TestParameters {\n  Kind \"test\"\n}\n"},
    {"value": {"code": 0, "name": "Label", "dataType": 0, "rows": 1, "cols": 1, "data": "alpha"}},
    {"value": {"code": 1, "name": "Name", "dataType": 0, "rows": 1, "cols": 1, "data": "PreviousTriggerValue"}},
    {"value": {"code": 2, "name": "List", "dataType": 0, "rows": 3, "cols": 1, "data": ["a", "b", "c"]}},
    {"value": {"code": 3, "name": "Gain", "dataType": 0, "rows": 1, "cols": 1, "data": [2.5]}},
    {"value": {"code": 4, "name": "Vec", "dataType": 0, "rows": 3, "cols": 1, "data": [1.5, -2.0, "Inf"]}},
    {"value": {"code": 5, "name": "Mat", "dataType": 0, "rows": 2, "cols": 2, "data": [1.0, 2.0, 3.0, 4.0]}},
    {"value": {"code": 6, "name": "NumIWorkDefines", "dataType": 6, "rows": 1, "cols": 1, "data": [1]}},
    {"value": {"code": 7, "name": "Bytes", "dataType": 3, "rows": 3, "cols": 1, "data": [1, 255, 0]}},
    {"value": {"code": 8, "name": "Shorts", "dataType": 4, "rows": 2, "cols": 2, "data": [-1, 2, -3, 4]}},
    {"value": {"code": 9, "name": "Pair", "dataType": 65543, "rows": 2, "cols": 1, "data": [1, 4294967295], "second": [2, 3]}},
    {"value": {"code": 10, "name": "PairM", "dataType": 1, "rows": 1, "cols": 2, "data": [0.5, 1.25], "second": null}},
    {"parameter": {"code": 7, "name": "Offsets", "tag": "Tunable", "dataType": 2, "rows": 2, "cols": 1, "data": [-1, -128]}},
    {"text": "}\n"}
  ]
})";

// Good's code-generation text: its text records verbatim, then one TypedRecordLine per typed
// record. Non-integral data types keep a fraction (-2.0), infinity is bare, Pair's 65543 keeps 7
// in its low 16 bits so it prints integers, and PairM's absent second part is "| -".
const char* kVgnOfGood = R"(TestParameters {
  Kind "test"
}
@value 0 Label 0 1x1 = "alpha"
@value 1 Name 0 1x1 = "PreviousTriggerValue"
@value 2 List 0 3x1 = "a" "b" "c"
@value 3 Gain 0 1x1 = 2.5
@value 4 Vec 0 3x1 = 1.5 -2.0 Inf
@value 5 Mat 0 2x2 = 1.0 2.0 3.0 4.0
@value 6 NumIWorkDefines 6 1x1 = 1
@value 7 Bytes 3 3x1 = 1 255 0
@value 8 Shorts 4 2x2 = -1 2 -3 4
@value 9 Pair 65543 2x1 = 1 4294967295 | 2 3
@value 10 PairM 1 1x2 = 0.5 1.25 | -
@param 7 Offsets "Tunable" 2 2x1 = -1 -128
}
)";

// Good runs every phase. Bad's mask makes the test plug-in fail at sampleTimes, and NoScript's
// "fail" exec system makes its script fail at size. Bad and NoScript name no handle, so they get
// 2.5 and 3.5.
const char* kThreeBlocks = R"({
  "blocks": [
    {"name": "Good", "handle": 1.5, "sampleTime": 0.01,
     "mask": {"MaskType": "TestBlock", "Inputs": "1", "Outputs": "1", "Width": "2", "Warn": "careful"}},
    {"name": "Bad", "mask": {"MaskType": "TestBlock", "Fail": "broken", "FailAt": "sampleTimes"}},
    {"name": "NoScript", "execSystem": "fail", "mask": {"MaskType": "TestBlock"}}
  ]
})";

TEST(DriverTest, DefaultSequenceRunsPhaseByPhase)
{
    // Exit 1: the model was usable, but at least one block reported an error.
    const dravent::RunResult r = RunWithTestPlugin(kThreeBlocks);
    ASSERT_EQ(r.exitCode, 1) << r.error;
    // Good's whole report entry must equal kGoodBlock, key for key.
    EXPECT_EQ(r.report["blocks"][0], ojson::parse(kGoodBlock));

    const ojson& bad = r.report["blocks"][1];
    // The first free default handle after Good's explicit 1.5.
    EXPECT_EQ(bad["handle"], 2.5);
    EXPECT_EQ(bad["error"], "broken");
    EXPECT_EQ(bad["errorStep"], "sampleTimes");
    EXPECT_EQ(bad["sampleTime"], -1.0);   // set before the error
    // A block that failed before the vgn phase contributes no records.
    EXPECT_EQ(bad["records"], ojson::array());

    const ojson& noScript = r.report["blocks"][2];
    EXPECT_EQ(noScript["error"], "script failed");
    EXPECT_EQ(noScript["errorStep"], "size");
    // The size call still produced a sizes vector, and its element 19 equals Good's.
    EXPECT_EQ(noScript["sizes"][19], 8480229);
    EXPECT_EQ(noScript["inputs"], ojson::array());
    // Null here, unlike Bad's -1.0, which was set before Bad's error at sampleTimes.
    EXPECT_EQ(noScript["sampleTime"], nullptr);
    EXPECT_EQ(noScript["offsetTime"], nullptr);

    // The default order: every block's size, then sampleTimes, vgn, start, outputs and terminate.
    // A block that failed drops out of all later phases, so Bad and NoScript disappear after their
    // errors.
    const ojson steps = ojson::parse(R"([
      {"op": "size", "block": "Good", "error": null},
      {"op": "size", "block": "Bad", "error": null},
      {"op": "size", "block": "NoScript", "error": "script failed"},
      {"op": "sampleTimes", "block": "Good", "error": null},
      {"op": "sampleTimes", "block": "Bad", "error": "broken"},
      {"op": "vgn", "block": "Good", "error": null},
      {"op": "start", "block": "Good", "error": null},
      {"op": "outputs", "block": "Good", "error": null},
      {"op": "terminate", "block": "Good", "error": null}
    ])");
    EXPECT_EQ(r.report["steps"], steps);
    // Good's Warn mask key becomes the run's only warning.
    EXPECT_EQ(r.report["warnings"], ojson::array({"careful"}));
    // Only Good reaches vgn, so the file holds only Good's text.
    EXPECT_EQ(r.vgn, kVgnOfGood);
}

TEST(DriverTest, CleanRunExitsZero)
{
    // One block whose mask names nothing special, so every phase succeeds.
    const dravent::RunResult r = RunWithTestPlugin(R"({"blocks": [{"name": "A", "mask": {"MaskType": "TestA"}}]})");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.report["blocks"][0]["error"], nullptr);
    // Six steps, one per phase of the default sequence.
    EXPECT_EQ(r.report["steps"].size(), 6u);
}

// A port count the host refuses fails the run: the host reports it, the later
// phases skip the block, and the healthy block beside it goes through.
TEST(DriverTest, RefusedPortCountFailsTheRun)
{
    const dravent::RunResult r = RunWithTestPlugin(R"({"blocks": [
        {"name": "Refused", "maxPortCount": 1, "mask": {"MaskType": "Test", "Inputs": "2"}},
        {"name": "Healthy", "mask": {"MaskType": "Test", "Inputs": "2"}}]})");
    EXPECT_EQ(r.exitCode, 1);
    const ojson steps = ojson::parse(R"([
      {"op": "size", "block": "Refused", "error": "Block 'Refused' asks for 2 input ports; this host allows 0 to 1"},
      {"op": "size", "block": "Healthy", "error": null},
      {"op": "sampleTimes", "block": "Healthy", "error": null},
      {"op": "vgn", "block": "Healthy", "error": null},
      {"op": "start", "block": "Healthy", "error": null},
      {"op": "outputs", "block": "Healthy", "error": null},
      {"op": "terminate", "block": "Healthy", "error": null}
    ])");
    EXPECT_EQ(r.report["steps"], steps);
    // The refused block never reached vgn, so it has no records.
    EXPECT_EQ(r.report["blocks"][0]["records"], ojson::array());
    // The healthy block got both ports, which shows that the limit of 1 applied only to the block
    // that set it.
    EXPECT_EQ(r.report["blocks"][1]["inputs"].size(), 2u);
    EXPECT_FALSE(r.report["blocks"][1]["records"].empty());
    EXPECT_NE(r.table.find("Result: a block reported an error"), std::string::npos);
}

// A block that addresses a port beyond the count it declared fails the run:
// the host reports the operation and the index, and no port record changes.
TEST(DriverTest, PortBeyondTheDeclaredCountFailsTheRun)
{
    const dravent::RunResult r = RunWithTestPlugin(R"({"blocks": [
        {"name": "Input", "mask": {"MaskType": "Test", "Inputs": "2", "StrayInput": "2"}},
        {"name": "Output", "mask": {"MaskType": "Test", "Outputs": "1", "StrayOutput": "-1"}},
        {"name": "Declared", "mask": {"MaskType": "Test", "Inputs": "2", "StrayInput": "1"}}]})");
    EXPECT_EQ(r.exitCode, 1);
    // StrayInput 2 addresses index 2 when only ports 0 and 1 exist; the host refuses it, naming
    // the call and the declared count.
    EXPECT_EQ(r.report["blocks"][0]["error"],
              "SetInputPortWidth: input port 2 does not exist; the block declared 2 input ports");
    EXPECT_EQ(r.report["blocks"][0]["errorStep"], "size");
    EXPECT_EQ(r.report["blocks"][0]["inputs"].size(), 2u);
    for (const auto& port : r.report["blocks"][0]["inputs"]) EXPECT_EQ(port["width"], 1);
    // Index -1 is refused just as an index past the end is.
    EXPECT_EQ(r.report["blocks"][1]["error"],
              "SetOutputPortDataType: output port -1 does not exist; the block declared 1 output port");
    EXPECT_EQ(r.report["blocks"][1]["outputs"][0]["dataType"], 7);
    EXPECT_EQ(r.report["blocks"][2]["error"], nullptr);
    // Index 1 of two ports is in range, so this write goes through and sets width 4.
    EXPECT_EQ(r.report["blocks"][2]["inputs"][1]["width"], 4);
}

// The plug-in writes every error into one buffer; each block keeps its own text.
TEST(DriverTest, ErrorTextsAreCopiedPerBlock)
{
    const dravent::RunResult r = RunWithTestPlugin(R"({"blocks": [
        {"name": "A", "mask": {"MaskType": "Test", "Fail": "first"}},
        {"name": "B", "mask": {"MaskType": "Test", "Fail": "second"}}]})");
    ASSERT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.report["blocks"][0]["error"], "first");
    EXPECT_EQ(r.report["blocks"][1]["error"], "second");
}

TEST(DriverTest, ExplicitStepsRunAsGiven)
{
    // ReportTask makes the test plug-in warn with each outputs step's task, which shows that -2
    // and 3 pass through as given.
    const dravent::RunResult r = RunWithTestPlugin(R"({
      "blocks": [{"name": "A", "mask": {"MaskType": "Test", "ReportTask": "on"}}],
      "steps": [{"op": "size", "block": "A"}, {"op": "outputs", "block": "A", "task": -2},
                {"op": "outputs", "block": "A", "task": 3}, {"op": "delete", "block": "A"},
                {"op": "size", "block": "A"}, {"op": "terminate", "block": "A"}]})");
    ASSERT_EQ(r.exitCode, 1);
    // Explicit steps run in the given order and do not drop a block after an error: terminate
    // still runs after the second size fails. That size, run after delete, fails with "mask type
    // unknown".
    const ojson steps = ojson::parse(R"([
      {"op": "size", "block": "A", "error": null},
      {"op": "outputs", "block": "A", "error": null},
      {"op": "outputs", "block": "A", "error": null},
      {"op": "delete", "block": "A", "error": null},
      {"op": "size", "block": "A", "error": "mask type unknown"},
      {"op": "terminate", "block": "A", "error": null}
    ])");
    EXPECT_EQ(r.report["steps"], steps);
    EXPECT_EQ(r.report["warnings"], ojson::array({"task -2", "task 3"}));
    EXPECT_EQ(r.report["blocks"][0]["error"], "mask type unknown");
    // The block's error and errorStep come from the failed second size step.
    EXPECT_EQ(r.report["blocks"][0]["errorStep"], "size");
}

TEST(DriverTest, HostErrorBecomesTheBlockError)
{
    const dravent::RunResult r =
        RunWithTestPlugin(R"({"blocks": [{"name": "A", "mask": {"MaskType": "Test", "Throw": "argument error"}}]})");
    ASSERT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.report["blocks"][0]["error"], "argument error");
    EXPECT_EQ(r.report["blocks"][0]["sizes"], nullptr);   // the call ended before the sizes vector
}

// Each model key, seen through what the test plug-in reports.
TEST(DriverTest, ModelKeys)
{
    // Each case is a model text plus a check run on the report's blocks array; SCOPED_TRACE names
    // the case that fails.
    struct Case {
        const char* label;
        const char* model;
        std::function<void(const ojson& blocks)> check;
    } cases[] = {
        {"defaults", R"({"blocks": [{"name": "A", "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             EXPECT_EQ(b[0]["handle"], 1.5);
             EXPECT_EQ(b[0]["sizes"][9], 0);    // simulation mode
             EXPECT_EQ(b[0]["sizes"][10], 1);   // count registration offered
             EXPECT_EQ(b[0]["sampleTime"], -1.0);
             EXPECT_EQ(b[0]["dialogParamAttributes"], ojson::array({1, 1}));
         }},
        {"sizesOnly", R"({"sizesOnly": true, "blocks": [{"name": "A", "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["sizes"][9], 1); }},
        {"registerCount", R"({"registerCount": false, "blocks": [{"name": "A", "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["sizes"][10], 0); }},
        {"handles", R"({"blocks": [{"name": "A", "mask": {"MaskType": "Test"}},
                                  {"name": "B", "handle": 1.5, "mask": {"MaskType": "Test"}},
                                  {"name": "C", "mask": {"MaskType": "Test"}},
                                  {"name": "D", "handle": 7, "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             // A names no handle and 1.5 belongs to B, so A gets 2.5. C takes the next free value,
             // 3.5. D keeps its 7, reported as 7.0.
             EXPECT_EQ(b[0]["handle"], 2.5);
             EXPECT_EQ(b[1]["handle"], 1.5);
             EXPECT_EQ(b[2]["handle"], 3.5);
             EXPECT_EQ(b[3]["handle"], 7.0);
             for (const auto& x : b) EXPECT_EQ(x["error"], nullptr);
         }},
        {"maskType overrides the mask", R"({"blocks": [{"name": "A", "maskType": "Other", "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["error"], "unexpected mask type Other"); }},
        {"maskType null", R"({"blocks": [{"name": "A", "maskType": null, "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["error"], "mask type unknown"); }},
        {"no MaskType anywhere", R"({"blocks": [{"name": "A", "mask": {"MaskType": 3}}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["error"], "unexpected mask type "); }},
        {"mask null", R"({"blocks": [{"name": "A", "maskType": "Test", "mask": null}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["error"], "mask holds no data"); }},
        {"mask values without text", R"({"blocks": [
             {"name": "N", "mask": {"MaskType": "Test", "Inputs": 2}},
             {"name": "B", "mask": {"MaskType": "Test", "Inputs": true}},
             {"name": "Z", "mask": {"MaskType": "Test", "Inputs": null}},
             {"name": "L", "mask": {"MaskType": "Test", "Inputs": [1, 2]}}]})",
         [](const ojson& b) {
             // A number, a boolean, null and an array each give the same message; only texts are
             // accepted as mask values.
             for (const auto& x : b) EXPECT_EQ(x["error"], "Inputs is not a text") << x["name"];
         }},
        {"sample times", R"({"blocks": [
             {"name": "A", "sampleTime": "NaN", "mask": {"MaskType": "Test"}},
             {"name": "B", "sampleTime": "Inf", "mask": {"MaskType": "Test"}},
             {"name": "C", "sampleTime": "-Inf", "mask": {"MaskType": "Test"}},
             {"name": "D", "sampleTime": 0.25, "mask": {"MaskType": "Test"}},
             {"name": "E", "sampleTime": 2, "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             // NaN and the infinities come back as the same three texts, the way NumberJson writes
             // them.
             EXPECT_EQ(b[0]["sampleTime"], "NaN");
             EXPECT_EQ(b[1]["sampleTime"], "Inf");
             EXPECT_EQ(b[2]["sampleTime"], "-Inf");
             EXPECT_EQ(b[3]["sampleTime"], 0.25);
             // 2 comes back as 2.0 because sample times are written as doubles.
             EXPECT_EQ(b[4]["sampleTime"].dump(), "2.0");
         }},
        {"dialogParamCount", R"({"blocks": [
             {"name": "One", "dialogParamCount": 1, "sampleTime": 5, "mask": {"MaskType": "Test"}},
             {"name": "Three", "dialogParamCount": 3, "mask": {"MaskType": "Test"}},
             {"name": "None", "dialogParamCount": 0, "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             EXPECT_EQ(b[0]["dialogParamAttributes"], ojson::array({1}));
             EXPECT_EQ(b[0]["sampleTime"], -1.0);   // parameter 1 dropped
             // dialogParamAttributes has one entry per dialog parameter.
             EXPECT_EQ(b[1]["dialogParamAttributes"], ojson::array({1, 1, 1}));
             EXPECT_EQ(b[2]["dialogParamAttributes"], ojson::array());
             // With no dialog parameters, the mask has no data to read.
             EXPECT_EQ(b[2]["error"], "mask holds no data");
         }},
        {"execSystem default and override", R"({"execSystem": {"error": "bad system"}, "blocks": [
             {"name": "A", "mask": {"MaskType": "Test"}},
             {"name": "B", "execSystem": {"sysType": "kel"}, "mask": {"MaskType": "Test"}},
             {"name": "C", "execSystem": "fail", "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             // The model-wide error applies to A. B's own object replaces the model-wide system
             // and starts from the built-in default, so B has no error.
             EXPECT_EQ(b[0]["error"], "bad system");
             EXPECT_EQ(b[1]["error"], nullptr);
             EXPECT_EQ(b[2]["error"], "script failed");
         }},
        {"model-wide failing script", R"({"execSystem": "fail", "blocks": [{"name": "A", "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) { EXPECT_EQ(b[0]["error"], "script failed"); }},
        {"acceptRecords", R"({"blocks": [{"name": "A", "acceptRecords": false, "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             ASSERT_EQ(b[0]["records"].size(), 12u);   // the two texts refused
             for (const auto& rec : b[0]["records"]) EXPECT_FALSE(rec.contains("text"));
         }},
        // The fifth write (the value "Gain") answers 0 and is not recorded;
        // the third answers 2 and is. The test plug-in writes on regardless.
        {"writeResults", R"({"blocks": [{"name": "A", "writeResults": {"3": 2, "5": 0}, "mask": {"MaskType": "Test"}}]})",
         [](const ojson& b) {
             const ojson& records = b[0]["records"];
             // kGoodBlock holds 14 records, and dropping Gain leaves 13. Index 2 is still Name,
             // and index 4, Gain's place, now holds Vec.
             ASSERT_EQ(records.size(), 13u);
             EXPECT_EQ(records[2]["value"]["name"], "Name");
             EXPECT_EQ(records[4]["value"]["name"], "Vec");
             EXPECT_EQ(b[0]["error"], nullptr);
         }},
        // A refused count is the host's own error, at the op that asked for it.
        {"maxPortCount", R"({"maxPortCount": 1, "blocks": [
             {"name": "A", "mask": {"MaskType": "Test", "Inputs": "2"}},
             {"name": "B", "maxPortCount": 2, "mask": {"MaskType": "Test", "Inputs": "2"}},
             {"name": "C", "mask": {"MaskType": "Test", "Outputs": "-3"}}]})",
         [](const ojson& b) {
             // The model's limit is 1 and the block asks for 2, so the error arises at the size
             // step.
             EXPECT_EQ(b[0]["error"], "Block 'A' asks for 2 input ports; this host allows 0 to 1");
             EXPECT_EQ(b[0]["errorStep"], "size");
             // The count was refused before any port was set, so no inputs are listed.
             EXPECT_EQ(b[0]["inputs"], ojson::array());
             // B's own limit of 2 overrides the model's 1.
             EXPECT_EQ(b[1]["error"], nullptr);
             EXPECT_EQ(b[1]["inputs"].size(), 2u);
             // A negative count is refused too, and the message gives the allowed range, 0 to 1.
             EXPECT_EQ(b[2]["error"], "Block 'C' asks for -3 output ports; this host allows 0 to 1");
             EXPECT_EQ(b[2]["errorStep"], "size");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const dravent::RunResult r = RunWithTestPlugin(c.model);
        // Exit 2 would mean the model itself was refused, leaving no blocks in the report to
        // check.
        ASSERT_NE(r.exitCode, 2) << r.error;
        c.check(r.report["blocks"]);
    }
}

struct ModelErrorCase {
    const char* model;
    const char* message;
};

// Each message must be the start of the error text, so entries ending in "between 0 and" leave the
// upper bound unchecked. The handle case fails because 1 and 1.0 are the same double.
const ModelErrorCase kModelErrors[] = {
    {R"([])", "model: expected a JSON object"},
    {R"({})", "model: missing \"blocks\""},
    {R"({"blocks": {}})", "blocks: expected an array"},
    {R"({"blocks": [3]})", "blocks[0]: expected an object"},
    {R"({"blocks": [{}]})", "blocks[0]: missing \"name\""},
    {R"({"blocks": [{"name": ""}]})", "blocks[0].name: expected a non-empty text"},
    {R"({"blocks": [{"name": "A"}, {"name": "A"}]})", "blocks[1].name: repeated block name \"A\""},
    {R"({"blocks": [{"name": "A", "handle": 1}, {"name": "B", "handle": 1.0}]})", "blocks[1].handle: repeated handle 1.0"},
    {R"({"blocks": [{"name": "A", "handle": "1"}]})", "blocks[0].handle: expected a number"},
    {R"({"blocks": [{"name": "A", "maskTyp": "X"}]})", "blocks[0]: unknown key \"maskTyp\""},
    {R"({"blocks": [{"name": "A", "maskType": 5}]})", "blocks[0].maskType: expected a text or null"},
    {R"({"blocks": [{"name": "A", "mask": "X"}]})", "blocks[0].mask: expected an object or null"},
    {R"({"blocks": [{"name": "A", "sampleTime": "fast"}]})",
     "blocks[0].sampleTime: expected a number or one of \"NaN\", \"Inf\", \"-Inf\""},
    {R"({"blocks": [{"name": "A", "sampleTime": null}]})", "blocks[0].sampleTime: expected a number"},
    {R"({"blocks": [{"name": "A", "dialogParamCount": 1.5}]})", "blocks[0].dialogParamCount: expected an integer"},
    {R"({"blocks": [{"name": "A", "dialogParamCount": -1}]})", "blocks[0].dialogParamCount: must lie between 0 and"},
    {R"({"blocks": [{"name": "A", "acceptRecords": "yes"}]})", "blocks[0].acceptRecords: expected true or false"},
    {R"({"blocks": [{"name": "A", "execSystem": "broken"}]})", "blocks[0].execSystem: expected an object"},
    {R"({"blocks": [{"name": "A", "execSystem": {"sysType": 1}}]})", "blocks[0].execSystem.sysType: expected a text"},
    {R"({"blocks": [{"name": "A", "execSystem": {"system": "x"}}]})", "blocks[0].execSystem: unknown key \"system\""},
    {R"({"blocks": [{"name": "A", "writeResults": [2]}]})", "blocks[0].writeResults: expected an object"},
    {R"({"blocks": [{"name": "A", "writeResults": {"0": 2}}]})",
     "blocks[0].writeResults: key \"0\" is no write number (1 to 2147483647)"},
    {R"({"blocks": [{"name": "A", "writeResults": {"03": 2}}]})",
     "blocks[0].writeResults: key \"03\" is no write number"},
    {R"({"blocks": [{"name": "A", "writeResults": {"+3": 2}}]})",
     "blocks[0].writeResults: key \"+3\" is no write number"},
    {R"({"blocks": [{"name": "A", "writeResults": {"third": 2}}]})",
     "blocks[0].writeResults: key \"third\" is no write number"},
    {R"({"blocks": [{"name": "A", "writeResults": {"2147483648": 2}}]})",
     "blocks[0].writeResults: key \"2147483648\" is no write number"},
    {R"({"blocks": [{"name": "A", "writeResults": {"99999999999999999999": 2}}]})",
     "blocks[0].writeResults: key \"99999999999999999999\" is no write number"},
    {R"({"blocks": [{"name": "A", "writeResults": {"3": 1.5}}]})", "blocks[0].writeResults.3: expected an integer"},
    {R"({"blocks": [{"name": "A", "writeResults": {"3": "2"}}]})", "blocks[0].writeResults.3: expected an integer"},
    {R"({"blocks": [{"name": "A", "writeResults": {"3": 2147483648}}]})",
     "blocks[0].writeResults.3: must lie between -2147483648 and 2147483647"},
    {R"({"sizesOnly": 1, "blocks": []})", "model.sizesOnly: expected true or false"},
    {R"({"maxPortCount": -1, "blocks": []})", "model.maxPortCount: must lie between 0 and"},
    {R"({"execSystem": 3, "blocks": []})", "execSystem: expected an object"},
    {R"({"blocks": [], "extra": 1})", "model: unknown key \"extra\""},
    {R"({"blocks": [{"name": "A"}], "steps": {}})", "steps: expected an array"},
    {R"({"blocks": [{"name": "A"}], "steps": [{"block": "A"}]})", "steps[0]: missing \"op\""},
    {R"({"blocks": [{"name": "A"}], "steps": [{"op": "size"}]})", "steps[0]: missing \"block\""},
    {R"({"blocks": [{"name": "A"}], "steps": [{"op": "run", "block": "A"}]})", "steps[0].op: unknown op \"run\""},
    {R"({"blocks": [{"name": "A"}], "steps": [{"op": "size", "block": "B"}]})", "steps[0].block: unknown block \"B\""},
    {R"({"blocks": [{"name": "A"}], "steps": [{"op": "size", "block": "A", "task": 1}]})",
     "steps[0].task: only an \"outputs\" step takes a task"},
    {R"({"blocks": [{"name": "A"}], "steps": [{"op": "outputs", "block": "A", "task": "0"}]})",
     "steps[0].task: expected an integer"},
};

TEST(DriverTest, ModelErrorsStopBeforeAnything)
{
    for (const auto& c : kModelErrors) {
        SCOPED_TRACE(c.model);
        const dravent::RunResult r = RunWithTestPlugin(c.model);
        // Exit 2 before any block runs: no report, no table, no vgn text, and a one-line error.
        EXPECT_EQ(r.exitCode, 2);
        // rfind at position 0 tests that the message is a prefix of the error.
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_TRUE(r.report.is_null());
        EXPECT_TRUE(r.table.empty());
        EXPECT_TRUE(r.vgn.empty());
    }
}

TEST(DriverTest, PluginThatCannotServe)
{
    // The model needs no mask here, because the run must fail while loading the plug-in, before
    // any block runs.
    const json model = json::parse(R"({"blocks": [{"name": "A"}]})");
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {BinDir() + "no_such_plugin" + kLibrarySuffix, "cannot load plug-in"},
        {BinDir() + "dravent_not_a_plugin" + kLibrarySuffix, "has no hvxFunction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        dravent::DriverOptions o;
        o.pluginPath = c.path;
        const dravent::RunResult r = dravent::RunModel(model, o);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // Both messages must name the plug-in path.
        EXPECT_NE(r.error.find(c.path), std::string::npos) << r.error;
    }
}

// An entry already in the process is driven without loading anything.
void SilentEntry(int nlhs, dqvArray* plhs[], int, const dqvArray*[])
{
    // Fills the first output with a 40-by-1 real matrix and ignores the inputs; the report lists
    // it as 40 zeros.
    if (nlhs >= 0) plhs[0] = dqvCreateDoubleMatrix(40, 1, dqvREAL);
}

TEST(DriverTest, EntryInProcess)
{
    dravent::DriverOptions o;
    // With entry set, pluginPath is ignored; loading "never loaded" would end the run with exit 2.
    o.entry = &SilentEntry;
    o.pluginPath = "never loaded";
    const dravent::RunResult r = dravent::RunModel(json::parse(R"({"blocks": [{"name": "A"}]})"), o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report["blocks"][0]["sizes"], ojson(std::vector<int>(40, 0)));
    // This entry sets nothing but the sizes, so no sample time is reported.
    EXPECT_EQ(r.report["blocks"][0]["sampleTime"], nullptr);
}

TEST(DriverTest, TableShowsTheSameFacts)
{
    const dravent::RunResult r = RunWithTestPlugin(kThreeBlocks);
    // Each fact from the kThreeBlocks report must appear in the text table: the block header with
    // its handle, a port line, the times, the options in hex, an error with its step, a step line,
    // the warning and the result line.
    for (const char* fact : {"Block Good  (handle 1.5)", "#0  width 2, data type 8, feedthrough yes, flags 0x00000020",
                             "sample time   0.01, offset 0.0", "options       0x00282020", "error         \"broken\" (at sampleTimes)",
                             "sampleTimes  Bad                 error \"broken\"", "\"careful\"",
                             "Result: a block reported an error"})
        EXPECT_NE(r.table.find(fact), std::string::npos) << fact << "\n" << r.table;
}

// ---- dravent-sim as a process ------------------------------------------------------

struct Outcome {
    // Stays -1 when the process did not exit normally.
    int exit = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty text, which the vgn tests rely on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps a path with spaces together as one shell argument.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string TempPath(const std::string& name)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two builds running the same test apart.
#if defined(_WIN32)
    const int pid = _getpid();
#else
    const int pid = static_cast<int>(getpid());
#endif
    // File names carry the current test's name, so files from different tests do not collide.
    return ::testing::TempDir() + "dravent_" + std::to_string(pid) + "_" + info->name() + "_" + name;
}

// Runs dravent-sim through the shell with stdout and stderr redirected to temporary files, then
// reads and deletes those files.
Outcome RunSim(const std::vector<std::string>& args)
{
    const std::string outPath = TempPath("stdout.txt");
    const std::string errPath = TempPath("stderr.txt");
    std::string command = Quoted(BinDir() + "dravent-sim" + kExeSuffix);
    for (const auto& a : args) command += " " + Quoted(a);
    command += " >" + Quoted(outPath) + " 2>" + Quoted(errPath);
    Outcome o;
#if defined(_WIN32)
    o.exit = std::system(Quoted(command).c_str());   // cmd.exe strips the outer quotes
#else
    const int status = std::system(command.c_str());
    // std::system returns a wait status here; WEXITSTATUS takes the exit code, and a process ended
    // by a signal gives -1.
    o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    o.out = ReadFile(outPath);
    o.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return o;
}

std::string WriteModel(const std::string& name, const std::string& text)
{
    const std::string path = TempPath(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SimTest, ReportsMatchTheInProcessRun)
{
    struct Case {
        const char* model;
        bool json;
        int exit;
    } cases[] = {
        {R"({"blocks": [{"name": "A", "mask": {"MaskType": "Test", "Inputs": "1"}}]})", true, 0},
        {R"({"blocks": [{"name": "A", "mask": {"MaskType": "Test", "Inputs": "1"}}]})", false, 0},
        {kThreeBlocks, true, 1},
        {kThreeBlocks, false, 1},
    };
    // n numbers the model files so that each case writes its own.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(n));
        const std::string model = WriteModel("model" + std::to_string(n++) + ".json", c.model);
        std::vector<std::string> args = {"--plugin", TestPlugin(), model};
        // --json goes before the other arguments and asks for the JSON report instead of the
        // table.
        if (c.json) args.insert(args.begin(), "--json");
        const Outcome o = RunSim(args);
        const dravent::RunResult in = RunWithTestPlugin(c.model);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_EQ(o.err, "");
        // The process must print the same table byte for byte, or a report equal to the in-process
        // one once parsed.
        if (c.json) EXPECT_EQ(ojson::parse(o.out), in.report);
        else EXPECT_EQ(o.out, in.table);
        std::remove(model.c_str());
    }
}

TEST(SimTest, VgnOptionWritesTheCodeGenerationFile)
{
    const std::string model = WriteModel("model.json", kThreeBlocks);
    const std::string vgn = TempPath("out.vgn");
    const Outcome o = RunSim({"--vgn", vgn, "--plugin", TestPlugin(), model});
    EXPECT_EQ(o.exit, 1) << o.err;
    // The file the process wrote equals the vgn text of the in-process run.
    EXPECT_EQ(ReadFile(vgn), kVgnOfGood);
    std::remove(vgn.c_str());
    std::remove(model.c_str());
}

// --vgn FILE: a run that completes (status 0 or 1) puts the whole new file in
// place of an existing one; a run that fails (status 2) leaves it as it was.
// No temporary file stays beside it.
TEST(SimTest, VgnFileIsReplacedOnlyByARunThatCompletes)
{
    // Each case first writes this content into the vgn file, to show whether the run replaced it.
    const std::string before = "the file of an earlier run\n";
    struct Case {
        const char* label;
        const char* model;
        const char* file;  // below the test's folder
        int exit;
        const char* message;  // status 2: part of the line on stderr
    } cases[] = {
        {"no block error", R"({"blocks": [{"name": "A", "mask": {"MaskType": "Test", "Inputs": "1"}}]})", "out.vgn", 0,
         nullptr},
        {"block errors", kThreeBlocks, "out.vgn", 1, nullptr},
        {"unusable model", R"({"blocks": [{"name": "A"}, {"name": "A"}]})", "out.vgn", 2, "repeated block name"},
        {"missing folder", kThreeBlocks, "missing/out.vgn", 2, "cannot write '"},
    };
    const std::filesystem::path folder = TempPath("folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case, so the file listing below sees only this case's files.
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string vgn = (folder / c.file).string();
        // False when the file cannot be created, as in the missing-folder case.
        const bool existed = static_cast<bool>(std::ofstream(vgn, std::ios::binary) << before);
        const std::string model = WriteModel("model.json", c.model);
        const Outcome o = RunSim({"--vgn", vgn, "--plugin", TestPlugin(), model});
        EXPECT_EQ(o.exit, c.exit) << o.err;
        if (c.exit == 2) {
            EXPECT_EQ(o.out, "");
            EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
            // A failed run leaves the earlier content, or no file where none could be created.
            EXPECT_EQ(ReadFile(vgn), existed ? before : "");
        } else {
            EXPECT_EQ(o.err, "");
            // A completed run leaves exactly the in-process vgn text.
            EXPECT_EQ(ReadFile(vgn), RunWithTestPlugin(c.model).vgn);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Only out.vgn may remain, or nothing where the subfolder did not exist, so no temporary
        // file may be left beside it.
        EXPECT_EQ(names, existed ? std::vector<std::string>{"out.vgn"} : std::vector<std::string>{});
        std::remove(model.c_str());
    }
    std::filesystem::remove_all(folder);
}

// Exit 2: one line on stderr that names the problem, nothing on stdout.
TEST(SimTest, UnusableModelsAndArguments)
{
    struct Case {
        const char* label;
        const char* model;    // null: the file does not exist
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"not JSON", "{\"blocks\": [", {}, "not valid JSON"},
        {"no blocks", "{}", {}, "model: missing \"blocks\""},
        {"repeated name", R"({"blocks": [{"name": "A"}, {"name": "A"}]})", {}, "repeated block name \"A\""},
        {"unknown block", R"({"blocks": [{"name": "A"}], "steps": [{"op": "size", "block": "B"}]})", {},
         "unknown block \"B\""},
        {"unknown op", R"({"blocks": [{"name": "A"}], "steps": [{"op": "run", "block": "A"}]})", {}, "unknown op \"run\""},
        {"wrong type", R"({"blocks": [{"name": "A", "sampleTime": true}]})", {}, "blocks[0].sampleTime"},
        {"unreadable file", nullptr, {}, "cannot read model file"},
        {"unknown option", "{}", {"--fast"}, "unknown option '--fast'"},
        {"option without value", "{}", {"--vgn"}, "--vgn needs a value"},
        {"missing plug-in", R"({"blocks": []})", {"--plugin", "no_such_plugin.so"}, "cannot load plug-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A null model text uses a path that is never written.
        const std::string model = c.model ? WriteModel("model.json", c.model) : TempPath("absent.json");
        std::vector<std::string> args = {"--plugin", TestPlugin()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // In the --vgn case the model path is left off, so --vgn ends the arguments without a
        // value.
        if (c.options.empty() || c.options[0] != "--vgn") args.push_back(model);
        const Outcome o = RunSim(args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // Every error line starts with the program name.
        EXPECT_EQ(o.err.rfind("dravent-sim: ", 0), 0u) << o.err;
        std::remove(model.c_str());
    }
    // With no arguments at all, the missing model file is the error.
    const Outcome none = RunSim({});
    EXPECT_EQ(none.exit, 2);
    EXPECT_NE(none.err.find("no model file"), std::string::npos);
}

// --help and -h print the usage on stdout; a wrong option prints it on stderr.
TEST(SimTest, HelpPrintsTheUsage)
{
    // The usage line expected on stdout for help, and on stderr after an unknown option.
    const std::string usage = "usage: dravent-sim [--json] [--vgn FILE] [--plugin PATH] MODEL.json\n";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--json", "--help", "absent.json"}, 0, usage, ""},
        {{"--hlep"}, 2, "", "dravent-sim: unknown option '--hlep'\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome o = RunSim(c.args);
        EXPECT_EQ(o.exit, c.exit);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
    }
}

TEST(SimTest, DefaultPluginLiesBesideTheExecutable)
{
    const std::string path = dravent::DefaultPluginPath(nullptr);
    const std::string file = path.substr(path.find_last_of("\\/") + 1);
    // The default path names zelmar_blocks with the platform's library suffix.
    EXPECT_EQ(file, std::string("zelmar_blocks") + kLibrarySuffix);
    // Checks that BinDir, derived from that path, is the folder that holds dravent-sim.
    std::ifstream self(BinDir() + "dravent-sim" + kExeSuffix, std::ios::binary);
    EXPECT_TRUE(self.good()) << BinDir();
}

} // namespace
