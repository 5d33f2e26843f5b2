// The Config, CommitFrame, POCStatus, ReadCycleCount and StartStopNetwork
// blocks: what they declare when sized and what they write at code
// generation, mostly through the built plug-in in the stand-in host.
#include "plugin_fixture.h"

#include "block_function.h"
#include "dravent/block_structure.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace zelmar_test {
namespace {

using nlohmann::json;

// A report entry as plain JSON, so that it compares with parsed expectations.
json Plain(const nlohmann::ordered_json& j)
{
    return json::parse(j.dump());
}

// The report entry of the block named `name`.
json ReportBlock(const dravent::RunResult& result, const std::string& name)
{
    for (const auto& b : result.report["blocks"])
        if (b["name"] == name) return Plain(b);
    throw std::runtime_error("no block " + name + " in the report");
}

// The error that step `op` of block `name` left; null when none.
json StepError(const dravent::RunResult& result, const std::string& name, const std::string& op)
{
    for (const auto& s : result.report["steps"])
        if (s["block"] == name && s["op"] == op) return Plain(s["error"]);
    throw std::runtime_error("no " + op + " step of " + name);
}

// The model of `file` reduced to its block `name`.
json OneBlockOf(const std::string& file, const std::string& name)
{
    json model = LoadModel(file);
    json kept = json::array();
    for (const auto& b : model["blocks"])
        if (b["name"] == name) kept.push_back(b);
    if (kept.empty()) throw std::runtime_error("no block " + name + " in " + file);
    model["blocks"] = kept;
    return model;
}

// What the execution-system script answers for a block on `sysType`.
json ExecSystemOn(const std::string& sysType)
{
    return json{{"error", ""}, {"execSys", "fr_" + sysType}, {"sysType", sysType}};
}

// What the work-vector writer leaves for the one IWork element
// "PreviousTriggerValue" of width 1.
const json& PreviousTriggerValueRecords()
{
    static const json records = json::parse(R"([
        {"value": {"code": 6, "name": "NumIWorkDefines", "dataType": 6, "rows": 1, "cols": 1, "data": [1]}},
        {"text": "IWorkDefine {"},
        {"value": {"code": 1, "name": "Name", "dataType": 0, "rows": 1, "cols": 1, "data": "PreviousTriggerValue"}},
        {"value": {"code": 6, "name": "Width", "dataType": 6, "rows": 1, "cols": 1, "data": [1]}},
        {"value": {"code": 6, "name": "StartIndex", "dataType": 6, "rows": 1, "cols": 1, "data": [0]}},
        {"text": "}"}
    ])");
    return records;
}

// The records of a block: its parameter record, then the work-vector
// definition where its kind writes one.
json RecordsOf(const std::string& record, bool workVector)
{
    json records = json::array({{{"text", record}}});
    if (workVector)
        for (const auto& r : PreviousTriggerValueRecords()) records.push_back(r);
    return records;
}

// Option word of a complete sizing as the entry returns it: the block's
// 0x00280020 with the entry's registration bit 0x2000.
constexpr std::uint32_t kSizedOptions = 0x00282020;
// Option word of a sizing that stopped early: the registration bit only.
constexpr std::uint32_t kUnfinishedOptions = 0x2000;

// One block kind. Its model file holds the blocks "Realistic", "Quoting",
// "OneParameter", "ThreeParameters", "RefusedPort" (a host that refuses any
// port count above 0), "RefusedPortThreeParameters", "MissingFields" (two
// fields missing) and "RecordRefused" (the code generator refuses raw text).
struct KindCase {
    const char* kind;
    const char* maskType;
    const char* model;
    // Complete sizing of "Realistic".
    const char* inputs;
    const char* outputs;
    int iwork;
    int rwork;
    double sampleTime;
    double offsetTime;
    std::uint32_t flags;  // from the host's 0
    // Ports declared when the parameter count stops the sizing.
    const char* inputsAtCount;
    const char* outputsAtCount;
    // Size error of "RefusedPortThreeParameters": null when the refused port
    // count comes before the parameter count (the host's error alone).
    const char* refusedWithThreeParameters;
    const char* refusedPorts;  // "input" or "output": the count the host refuses
    const char* firstMissingField;
    bool workVector;
    const char* realisticRecord;
    const char* quotingRecord;
    // Common end of InitializeSizes.
    bool registerCount;
    bool keepsModes;
    bool resetsSystemType;
    int systemTypeOnHost;  // after the sample times of a "host" block, from 0
};

const char kTrigger[] = R"([{"width": 1, "dataType": 8, "directFeedthrough": true, "flags": 0}])";
const char kUnsetInput[] = R"([{"width": -1, "dataType": -1, "directFeedthrough": false, "flags": 0}])";
const char kUint8Output[] = R"([{"width": 1, "dataType": 3}])";
const char kUnsetOutput[] = R"([{"width": -1, "dataType": -1}])";
const char kNone[] = "[]";
const char kThreePassed[] = "2 input args expected, 3 passed";

// Expected records are typed out from the block formats, independently of
// the class templates. Lines that end in blanks are written as separate
// pieces so that the blanks stay visible.
const KindCase kKinds[] = {
    {"Config", "ZELMARConfig", "config_cases.json",
     kNone, R"([{"width": 3, "dataType": 7}])", 0, 1, 0.001, 0.0, 0x100000,
     kNone, kNone, kThreePassed, "output", "PCISlot", false,
     R"(ZELMARKFunParameters {
        MaskType         "ZELMARConfig"
        StartBusComm     "on"
        ConfigValid      1
        BuildBoardA      "on"
        BuildBoardB      "on"
        BuildBoardC      "off"
        MaxIterations    250
        DeviceIndex      1
        PCIBus           4
        PCISlot          7
        QPLInitFile      "zelmar_config_init.qpl"
        QPLFile          "zelmar_config.qpl"
        qvl_include_file "Firmware_1.h"
        ErrorOut         "on"
      }
)",
     R"(ZELMARKFunParameters {
        MaskType         "ZELMARConfig"
        StartBusComm     """
        ConfigValid      1
        BuildBoardA      "say "A""
        BuildBoardB      "100%"
        BuildBoardC      "%s%d%n"
)"
     "        MaxIterations    \n"
     "        DeviceIndex      \n"
     R"(        PCIBus           %x
        PCISlot          7
        QPLInitFile      ""
        QPLFile          "cfg "main".qpl"
        qvl_include_file "Firmware_.h"
        ErrorOut         "off"
      }
)",
     false, false, true, 0},

    {"CommitFrame", "ZELMARCommitFrame", "commit_frame_cases.json",
     kTrigger, kNone, 1, 0, 0.01, 0.0, 0x100000,
     kUnsetInput, kNone, nullptr, "input", "ConfigValid", true,
     // Quoted values open in column 22 or 23, bare values begin in column 24.
     R"(ZELMARKFunParameters {
        MaskType     "ZELMARCommitFrame"
        TriggerType  "edge"
        TriggerEdge  "rising"
        FrameIndex   "3"
        FrameLabel   "EngineStatus_Tx"
        ConfigValid    1
        QPLInitFile   "zelmar_commit_init.qpl"
        QPLFile       "zelmar_commit.qpl"
        DeviceIndex    0
      }
)",
     R"(ZELMARKFunParameters {
        MaskType     "ZELMARCommitFrame"
        TriggerType  ""edge""
        TriggerEdge  "%s"
        FrameIndex   ""
        FrameLabel   "<>"
)"
     "        ConfigValid    \n"
     R"(        QPLInitFile   "50% "init".qpl"
        QPLFile       "zelmar_commit.qpl"
        DeviceIndex    %d
      }
)",
     false, false, true, 0},

    // Inherited sample time: offset 1.0 and flag bit 0x800.
    {"POCStatus", "ZELMARPOCStatus", "poc_status_cases.json",
     kNone, kUint8Output, 0, 0, -1.0, 1.0, 0x100800,
     kNone, kNone, kThreePassed, "output", "StatusVar", false,
     R"(ZELMARKFunParameters {
        MaskType         "ZELMARPOCStatus"
        DeviceIndex      0
        StatusVar        "POCState_A"
        CtrlIndex        1
        ConfigValid      1
        QPLInitFile      "zelmar_poc_init.qpl"
        QPLFile          "zelmar_poc.qpl"
      }
)",
     R"(ZELMARKFunParameters {
        MaskType         "ZELMARPOCStatus"
        DeviceIndex      %s
        StatusVar        "POC "state""
)"
     "        CtrlIndex        \n"
     R"(        ConfigValid      1
        QPLInitFile      ""poc"_init.qpl"
        QPLFile          "100%"
      }
)",
     false, false, false, 0},

    // The "Realistic" mask has no "CtrlIndex" or "StatusVar".
    {"ReadCycleCount", "ReadCycleCount", "read_cycle_count_cases.json",
     kNone, kUint8Output, 0, 0, 0.005, 0.0, 0x100000,
     kNone, kUnsetOutput, nullptr, "output", "QPLFile", false,
     R"(ZELMARKFunParameters {
        MaskType         "ReadCycleCount"
        DeviceIndex      2
        ConfigValid      1
        QPLInitFile      "zelmar_cycle_init.qpl"
        QPLFile          "zelmar_cycle.qpl"
      }
)",
     "ZELMARKFunParameters {\n"
     "        MaskType         \"ReadCycleCount\"\n"
     "        DeviceIndex      \n"
     R"(        ConfigValid      %d%%
        QPLInitFile      ""q""
        QPLFile          ""
      }
)",
     true, true, false, 0},

    {"StartStopNetwork", "ZELMARStartStopNetwork", "start_stop_network_cases.json",
     kTrigger, kNone, 1, 1, 0.01, 0.0, 0x100000,
     kUnsetInput, kNone, nullptr, "input", "TriggerEdge", true,
     R"(ZELMARKFunParameters {
        MaskType         "ZELMARStartStopNetwork"
        DeviceIndex      1
        ConfigValid      1
        NetworkAction    "stop"
        NetworkType      "FlexRay A"
        TriggerEdge      "falling"
        QPLInitFile      "zelmar_network_init.qpl"
        QPLFile          "zelmar_network.qpl"
      }
)",
     R"(ZELMARKFunParameters {
        MaskType         "ZELMARStartStopNetwork"
        DeviceIndex      %%
        ConfigValid      1
        NetworkAction    ""start""
        NetworkType      "A "and" B 100%"
        TriggerEdge      ""
        QPLInitFile      "zelmar_network_init.qpl"
        QPLFile          "%s.qpl"
      }
)",
     false, false, true, 1},
};

// Names the case in test output.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.kind;
}

const KindCase& Kind(const std::string& kind)
{
    for (const KindCase& c : kKinds)
        if (c.kind == kind) return c;
    throw std::runtime_error("no kind " + kind);
}

std::string KindName(const ::testing::TestParamInfo<KindCase>& info)
{
    return info.param.kind;
}

// ---------------------------------------------------------------------------
// Through the driver
// ---------------------------------------------------------------------------

class ControlBlocksTest : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override
    {
        result_ = RunPluginModel(LoadModel(GetParam().model));
        ASSERT_NE(result_.exitCode, 2) << result_.error;
    }

    dravent::RunResult result_;
};

TEST_P(ControlBlocksTest, CompleteSizingDeclaresTheInterface)
{
    const KindCase& c = GetParam();
    const json b = ReportBlock(result_, "Realistic");
    EXPECT_TRUE(b["error"].is_null()) << b["error"];
    EXPECT_EQ(b["inputs"], json::parse(c.inputs));
    EXPECT_EQ(b["outputs"], json::parse(c.outputs));
    const json& sizes = b["sizes"];
    EXPECT_EQ(sizes[dravent::kSizeContStates], 0);
    EXPECT_EQ(sizes[dravent::kSizeDiscStates], 0);
    EXPECT_EQ(sizes[dravent::kSizeSampleTimes], 1);
    EXPECT_EQ(sizes[dravent::kSizeExpectedParams], 2);
    EXPECT_EQ(sizes[dravent::kSizeIWork], c.iwork);
    EXPECT_EQ(sizes[dravent::kSizeRWork], c.rwork);
    EXPECT_EQ(sizes[dravent::kSizePWork], 0);
    EXPECT_EQ(sizes[dravent::kSizeModes], 0);
    EXPECT_EQ(sizes[dravent::kSizeNonsampledZCs], 0);
    EXPECT_EQ(b["options"], kSizedOptions);
    EXPECT_EQ(b["flags"], c.flags);
    EXPECT_EQ(b["dialogParamAttributes"], json::parse("[1, 1]"));  // both non-tunable
    EXPECT_EQ(b["sampleTime"], c.sampleTime);
    EXPECT_EQ(b["offsetTime"], c.offsetTime);
}

TEST_P(ControlBlocksTest, ParameterCountOtherThanTwoStopsTheSizing)
{
    const KindCase& c = GetParam();
    const std::pair<const char*, const char*> cases[] = {
        {"OneParameter", "2 input args expected, 1 passed"},
        {"ThreeParameters", kThreePassed},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        const json b = ReportBlock(result_, name);
        EXPECT_EQ(b["error"], message);
        EXPECT_EQ(b["errorStep"], "size");
        // What the kind declared before the count, and nothing after it.
        EXPECT_EQ(b["inputs"], json::parse(c.inputsAtCount));
        EXPECT_EQ(b["outputs"], json::parse(c.outputsAtCount));
        EXPECT_EQ(b["sizes"][dravent::kSizeExpectedParams], 2);
        EXPECT_EQ(b["sizes"][dravent::kSizeIWork], 0);
        EXPECT_EQ(b["sizes"][dravent::kSizeRWork], 0);
        EXPECT_EQ(b["options"], kUnfinishedOptions);
        EXPECT_EQ(b["flags"], 0);
    }
}

// The host's own error for a port count it refuses; the block adds none.
std::string HostRefusal(const char* block, const char* ports)
{
    return std::string("Block '") + block + "' asks for 1 " + ports + " port; this host allows 0 to 0";
}

TEST_P(ControlBlocksTest, RefusedPortCountStopsWithTheHostsErrorAlone)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(StepError(result_, "RefusedPort", "size"), HostRefusal("RefusedPort", c.refusedPorts));
    const json b = ReportBlock(result_, "RefusedPort");
    EXPECT_EQ(b["inputs"], json::parse(kNone));
    EXPECT_EQ(b["outputs"], json::parse(kNone));
    EXPECT_EQ(b["sizes"][dravent::kSizeIWork], 0);
    EXPECT_EQ(b["sizes"][dravent::kSizeRWork], 0);
    EXPECT_EQ(b["options"], kUnfinishedOptions);

    // With three parameters: the kinds that count the parameters first report the count.
    EXPECT_EQ(StepError(result_, "RefusedPortThreeParameters", "size"),
              c.refusedWithThreeParameters ? std::string(c.refusedWithThreeParameters)
                                           : HostRefusal("RefusedPortThreeParameters", c.refusedPorts));
}

TEST_P(ControlBlocksTest, RecordsMatchTheFormatByteForByte)
{
    const KindCase& c = GetParam();
    const std::pair<const char*, const char*> cases[] = {
        {"Realistic", c.realisticRecord},
        // Double quotes, "%" and empty values go in unchanged.
        {"Quoting", c.quotingRecord},
    };
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        const json b = ReportBlock(result_, name);
        EXPECT_TRUE(b["error"].is_null()) << b["error"];
        ASSERT_FALSE(b["records"].empty());
        EXPECT_EQ(b["records"][0]["text"], record);
        EXPECT_EQ(b["records"], RecordsOf(record, c.workVector));
    }
}

TEST_P(ControlBlocksTest, FirstMissingFieldInReadingOrderIsReportedAndNothingWritten)
{
    const KindCase& c = GetParam();
    const json b = ReportBlock(result_, "MissingFields");
    EXPECT_TRUE(StepError(result_, "MissingFields", "size").is_null());
    EXPECT_EQ(b["error"], "Unable to find variable or field \"" + std::string(c.firstMissingField) +
                              "\" in the k-function parameters");
    EXPECT_EQ(b["errorStep"], "vgn");
    EXPECT_EQ(b["records"], json::array());
}

TEST_P(ControlBlocksTest, RefusedRecordEndsTheCodeGenerationWithoutError)
{
    const json b = ReportBlock(result_, "RecordRefused");
    EXPECT_TRUE(b["error"].is_null()) << b["error"];
    // The refused text is not recorded, and no work-vector definition follows it.
    EXPECT_EQ(b["records"], json::array());
}

INSTANTIATE_TEST_SUITE_P(FiveKinds, ControlBlocksTest, ::testing::ValuesIn(kKinds), KindName);

// ---------------------------------------------------------------------------
// On a host structure directly
// ---------------------------------------------------------------------------

class ControlBlocksHostTest : public PluginTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ControlBlocksHostTest, EndOfSizingSetsTheKindsValues)
{
    const KindCase& c = GetParam();
    auto& block = AddBlock(1.5, c.maskType, {{"ErrorOut", "on"}}, "host", 0.01);
    BlockStructure* S = block.S();
    mdlInitializeSizes(S);
    ASSERT_EQ(block.ErrorStatus(), std::nullopt);
    const std::vector<int> once = c.registerCount ? std::vector<int>{0} : std::vector<int>{};
    EXPECT_EQ(block.RegisterCountCalls(), once);
    BaseFcn* object = FindBlockObject(1.5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->systemType, 0);

    // Set everything the end of the sizing sets to something else, then size again.
    S->sizes[dravent::kSizeModes] = 5;
    for (int i = 0; i < 2; ++i) S->dialogParamAttributes[i] = dravent::kDialogParamTunable;
    SetFlags(S, 0xFFFFFFFF);
    SetOptions(S, 0xFFFFFFFF);
    object->systemType = 7;
    object->InitializeSizes(S);
    ASSERT_EQ(block.ErrorStatus(), std::nullopt);

    EXPECT_EQ(GetOptions(S), 0x00280020u);
    // Bits 0x00080000, 0x00200000 and 0x00400000 cleared, 0x00100000 set, the rest kept.
    EXPECT_EQ(GetFlags(S), 0xFF97FFFFu);
    EXPECT_EQ(block.DialogParamAttribute(0), 0x1u);
    EXPECT_EQ(block.DialogParamAttribute(1), 0x1u);
    EXPECT_EQ(S->sizes[dravent::kSizeModes], c.keepsModes ? 5 : 0);
    EXPECT_EQ(block.RegisterCountCalls().size(), c.registerCount ? 2u : 0u);
    EXPECT_EQ(object->systemType, c.resetsSystemType ? 0 : 7);

    // The sample times of a block on "host" call OnHostSystem.
    object->systemType = 0;
    mdlInitializeSampleTimes(S);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    EXPECT_EQ(object->systemType, c.systemTypeOnHost);
}

INSTANTIATE_TEST_SUITE_P(FiveKinds, ControlBlocksHostTest, ::testing::ValuesIn(kKinds), KindName);

// ---------------------------------------------------------------------------
// What one kind does of its own
// ---------------------------------------------------------------------------

TEST(ConfigTest, ErrorOutputOnlyForOn)
{
    struct Case {
        const char* errorOut;
        const char* outputs;
    };
    const Case cases[] = {
        {"on", R"([{"width": 3, "dataType": 7}])"},
        {"off", kNone},
        {"On", kNone},
        {"", kNone},
        {" on", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorOut);
        json model = OneBlockOf("config_cases.json", "Realistic");
        model["blocks"][0]["mask"]["ErrorOut"] = c.errorOut;
        const auto result = RunPluginModel(model);
        const json b = ReportBlock(result, "Realistic");
        EXPECT_TRUE(b["error"].is_null()) << b["error"];
        EXPECT_EQ(b["outputs"], json::parse(c.outputs));
        EXPECT_EQ(b["options"], kSizedOptions);
    }
}

TEST(ConfigTest, MaskWithoutDataGivesNoPortsAndNoError)
{
    json model = OneBlockOf("config_cases.json", "Realistic");
    model["blocks"][0]["maskType"] = "ZELMARConfig";
    model["blocks"][0]["mask"] = nullptr;
    model["steps"] = json::parse(R"([{"op": "size", "block": "Realistic"}])");
    const auto result = RunPluginModel(model);
    ASSERT_EQ(result.exitCode, 0) << result.table;
    const json b = ReportBlock(result, "Realistic");
    EXPECT_EQ(b["inputs"], json::parse(kNone));
    EXPECT_EQ(b["outputs"], json::parse(kNone));
    // The counts preset by the sizing callback stay: RWork 0, not 1.
    EXPECT_EQ(b["sizes"][dravent::kSizeRWork], 0);
    EXPECT_EQ(b["options"], kUnfinishedOptions);
    EXPECT_EQ(b["flags"], 0);
}

TEST(ConfigTest, IncludeFileNameFromDeviceIndex)
{
    // The include-file name has room for 127 characters: a "DeviceIndex" of
    // up to 116 characters.
    const std::string fits(116, '7');
    const std::string tooLong(117, '7');
    struct Case {
        std::string deviceIndex;
        std::string includeLine;  // empty: no record
        std::string error;
    };
    const Case cases[] = {
        {"0", "        qvl_include_file \"Firmware_0.h\"\n", ""},
        {"", "        qvl_include_file \"Firmware_.h\"\n", ""},
        {fits, "        qvl_include_file \"Firmware_" + fits + ".h\"\n", ""},
        {tooLong, "",
         "The \"DeviceIndex\" text of 117 characters is too long for the firmware include file name (at most 116 "
         "characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceIndex.size());
        json model = OneBlockOf("config_cases.json", "Realistic");
        model["blocks"][0]["mask"]["DeviceIndex"] = c.deviceIndex;
        const auto result = RunPluginModel(model);
        const json b = ReportBlock(result, "Realistic");
        if (c.error.empty()) {
            EXPECT_TRUE(b["error"].is_null()) << b["error"];
            ASSERT_EQ(b["records"].size(), 1u);
            const std::string record = b["records"][0]["text"];
            EXPECT_NE(record.find(c.includeLine), std::string::npos) << record;
            EXPECT_NE(record.find("        DeviceIndex      " + c.deviceIndex + "\n"), std::string::npos) << record;
        } else {
            EXPECT_EQ(b["error"], c.error);
            EXPECT_EQ(b["errorStep"], "vgn");
            EXPECT_EQ(b["records"], json::array());
        }
    }
}

TEST(ConfigTest, ErrorOutIsTheLastFieldReadAtCodeGeneration)
{
    json model = OneBlockOf("config_cases.json", "Realistic");
    model["blocks"][0]["mask"].erase("ErrorOut");
    model["steps"] = json::parse(R"([{"op": "size", "block": "Realistic"}, {"op": "vgn", "block": "Realistic"}])");
    const auto result = RunPluginModel(model);
    const std::string missing = "Unable to find variable or field \"ErrorOut\" in the k-function parameters";
    EXPECT_EQ(StepError(result, "Realistic", "size"), missing);
    EXPECT_EQ(StepError(result, "Realistic", "vgn"), missing);
    EXPECT_EQ(ReportBlock(result, "Realistic")["records"], json::array());
}

TEST(CommitFrameTest, PlaceholderLabelsAreOrdinaryValues)
{
    for (const char* label : {"<>", "<No configuration data found>", "<No transmit frame found>"}) {
        SCOPED_TRACE(label);
        json model = OneBlockOf("commit_frame_cases.json", "Realistic");
        model["blocks"][0]["mask"]["FrameLabel"] = label;
        const auto result = RunPluginModel(model);
        ASSERT_EQ(result.exitCode, 0) << result.table;
        const json b = ReportBlock(result, "Realistic");
        EXPECT_EQ(b["inputs"], json::parse(kTrigger));
        EXPECT_EQ(b["sizes"][dravent::kSizeIWork], 1);
        const std::string record = b["records"][0]["text"];
        EXPECT_NE(record.find("        FrameLabel   \"" + std::string(label) + "\"\n"), std::string::npos) << record;
    }
}

TEST(ReadCycleCountTest, HostWithoutCountRegistrationIsNoError)
{
    json model = OneBlockOf("read_cycle_count_cases.json", "Realistic");
    model["registerCount"] = false;
    const auto result = RunPluginModel(model);
    ASSERT_EQ(result.exitCode, 0) << result.table;
    const json b = ReportBlock(result, "Realistic");
    EXPECT_EQ(b["outputs"], json::parse(kUint8Output));
    EXPECT_EQ(b["options"], kSizedOptions);
    EXPECT_EQ(b["records"].size(), 1u);
}

TEST(StartStopNetworkTest, RecordIsTheSameOnEverySystemType)
{
    const std::string expected = Kind("StartStopNetwork").realisticRecord;
    for (const char* sysType : {"kel", "host", "krt", "opalrt"}) {
        SCOPED_TRACE(sysType);
        json one = OneBlockOf("start_stop_network_cases.json", "Realistic");
        one["blocks"][0]["execSystem"] = ExecSystemOn(sysType);
        const auto result = RunPluginModel(one);
        ASSERT_EQ(result.exitCode, 0) << result.table;
        EXPECT_EQ(ReportBlock(result, "Realistic")["records"], RecordsOf(expected, true));
    }
}

TEST(StartStopNetworkTest, NetworkTypeIsReadLast)
{
    for (const char* sysType : {"kel", "host"}) {
        SCOPED_TRACE(sysType);
        json model = OneBlockOf("start_stop_network_cases.json", "Realistic");
        model["blocks"][0]["execSystem"] = ExecSystemOn(sysType);
        model["blocks"][0]["mask"].erase("NetworkType");
        const auto result = RunPluginModel(model);
        const json b = ReportBlock(result, "Realistic");
        EXPECT_EQ(b["error"], "Unable to find variable or field \"NetworkType\" in the k-function parameters");
        EXPECT_EQ(b["errorStep"], "vgn");
        EXPECT_EQ(b["records"], json::array());
    }
}

} // namespace
} // namespace zelmar_test
