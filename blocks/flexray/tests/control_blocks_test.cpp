// The Config, CommitFrame, POCStatus, ReadCycleCount and StartStopNetwork
// blocks: what they declare when sized and what they write at code
// generation, through the built plug-in in the stand-in host. What they
// share with every other kind is tested in block_kinds_test.cpp.
#include "report_support.h"

#include "dravent/block_structure.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmar_test {
namespace {

// A realistic mask of each kind.
const Mask kConfigMask = {
    {"MaskType", "ZELMARConfig"}, {"ConfigValid", "1"}, {"BuildBoardA", "on"}, {"BuildBoardB", "on"},
    {"BuildBoardC", "off"}, {"QPLInitFile", "zelmar_config_init.qpl"}, {"QPLFile", "zelmar_config.qpl"},
    {"MaxIterations", "250"}, {"DeviceIndex", "1"}, {"PCIBus", "4"}, {"PCISlot", "7"}, {"StartBusComm", "on"},
    {"ErrorOut", "on"},
};
// The CommitFrame mask. Its record writes FrameIndex quoted but ConfigValid and DeviceIndex bare.
const Mask kCommitFrameMask = {
    {"MaskType", "ZELMARCommitFrame"}, {"ConfigValid", "1"}, {"TriggerType", "edge"}, {"TriggerEdge", "rising"},
    {"FrameIndex", "3"}, {"FrameLabel", "EngineStatus_Tx"}, {"QPLInitFile", "zelmar_commit_init.qpl"},
    {"QPLFile", "zelmar_commit.qpl"}, {"DeviceIndex", "0"},
};
// The POCStatus mask, which also carries "StatusVar" and "CtrlIndex".
const Mask kPOCStatusMask = {
    {"MaskType", "ZELMARPOCStatus"}, {"ConfigValid", "1"}, {"QPLInitFile", "zelmar_poc_init.qpl"},
    {"QPLFile", "zelmar_poc.qpl"}, {"StatusVar", "POCState_A"}, {"CtrlIndex", "1"}, {"DeviceIndex", "0"},
};
// Unlike the POCStatus block, no "CtrlIndex" or "StatusVar".
const Mask kReadCycleCountMask = {
    {"MaskType", "ReadCycleCount"}, {"ConfigValid", "1"}, {"QPLInitFile", "zelmar_cycle_init.qpl"},
    {"QPLFile", "zelmar_cycle.qpl"}, {"DeviceIndex", "2"},
};
// The StartStopNetwork mask. Its record writes the fields in the writer's own order: DeviceIndex,
// ConfigValid, NetworkAction, NetworkType, TriggerEdge, then the two file names. That is not the
// mask's order.
const Mask kStartStopNetworkMask = {
    {"MaskType", "ZELMARStartStopNetwork"}, {"ConfigValid", "1"}, {"TriggerEdge", "falling"},
    {"NetworkAction", "stop"}, {"QPLInitFile", "zelmar_network_init.qpl"}, {"QPLFile", "zelmar_network.qpl"},
    {"DeviceIndex", "1"}, {"NetworkType", "FlexRay A"},
};

// The record of kStartStopNetworkMask, on any system type.
const char kStartStopNetworkRecord[] = R"(ZELMARKFunParameters {
        MaskType         "ZELMARStartStopNetwork"
        DeviceIndex      1
        ConfigValid      1
        NetworkAction    "stop"
        NetworkType      "FlexRay A"
        TriggerEdge      "falling"
        QPLInitFile      "zelmar_network_init.qpl"
        QPLFile          "zelmar_network.qpl"
      }
)";

// The records of the work-vector writer for the one IWork element
// "PreviousTriggerValue" of width 1.
const std::vector<std::string> kPreviousTriggerValue = {
    "6 NumIWorkDefines 6 1x1 [1]",
    "IWorkDefine {",
    "1 Name 0 1x1 \"PreviousTriggerValue\"",
    "6 Width 6 1x1 [1]",
    "6 StartIndex 6 1x1 [0]",
    "}",
};

// All five kinds run in one model on "kel". For each one, the sizing step must succeed and declare
// the expected ports, sample time, offset and flag word.
TEST(ControlBlocksTest, CompleteSizingDeclaresTheInterface)
{
    struct Case {
        const char* maskType = "";
        Mask mask = {};  // what the sizing reads besides the mask type
        // This is the sample time given to the block as a parameter, where -1.0 stands for an
        // inherited one. The fields after it are what the block's report must show after sizing.
        double sampleTimeParam = 0.0;
        // Ports are written as the Ports helper prints them, and an empty text means no port.
        const char* inputs = "";
        const char* outputs = "";
        double sampleTime = 0.0;
        double offsetTime = 0.0;
        std::uint32_t flags = 0;  // from the host's 0
    };
    const std::vector<Case> cases = {
        {.maskType = "ZELMARConfig", .mask = {{"ErrorOut", "on"}}, .sampleTimeParam = 0.001, .outputs = "3/7",
         .sampleTime = 0.001, .flags = 0x100000},
        {.maskType = "ZELMARCommitFrame", .sampleTimeParam = 0.01, .inputs = "1/8/ft", .sampleTime = 0.01,
         .flags = 0x100000},
        // Inherited sample time: offset 1.0 and flag bit 0x800.
        {.maskType = "ZELMARPOCStatus", .sampleTimeParam = -1.0, .outputs = "1/3", .sampleTime = -1.0,
         .offsetTime = 1.0, .flags = 0x100800},
        {.maskType = "ReadCycleCount", .sampleTimeParam = 0.005, .outputs = "1/3", .sampleTime = 0.005,
         .flags = 0x100000},
        {.maskType = "ZELMARStartStopNetwork", .sampleTimeParam = 0.01, .inputs = "1/8/ft", .sampleTime = 0.01,
         .flags = 0x100000},
    };
    // Each block is named after its mask type so that BlockNamed and StepError can find it below.
    // Config is the only case whose sizing is given a field besides the mask type.
    nlohmann::json model = {{"execSystem", ExecSystemOn("kel")}, {"blocks", nlohmann::json::array()}};
    for (const Case& c : cases) {
        Mask mask = c.mask;
        mask["MaskType"] = c.maskType;
        model["blocks"].push_back({{"name", c.maskType}, {"mask", mask}, {"sampleTime", c.sampleTimeParam}});
    }
    const auto run = RunPluginModel(model);
    // Only exit code 2 stops the test here. Any other code still leaves each block's report to be
    // checked one by one.
    ASSERT_NE(run.exitCode, 2) << run.error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskType);
        const ReportJson& block = BlockNamed(run, c.maskType);
        EXPECT_EQ(StepError(run, c.maskType, "size"), nullptr);
        EXPECT_EQ(Ports(block["inputs"]), c.inputs);
        EXPECT_EQ(Ports(block["outputs"]), c.outputs);
        EXPECT_EQ(block["sampleTime"], c.sampleTime);
        EXPECT_EQ(block["offsetTime"], c.offsetTime);
        // For POCStatus the inherited time gives 0x100000 | 0x800 = 0x100800. Every other kind
        // gets 0x100000 alone.
        EXPECT_EQ(block["flags"], c.flags);
    }
}

// Expected records are typed out from the block formats, independently of
// the class templates. Lines that end in blanks are written as separate
// pieces so that the blanks stay visible.
TEST(ControlBlocksTest, RecordsMatchTheFormatByteForByte)
{
    // Each case names a block, gives its complete mask in set, and gives the exact text of its one
    // record.
    struct Case {
        const char* block = "";
        Mask set = {};  // every field of the realistic mask of the block's kind replaced
        // drop and keys stay at their defaults in every case below.
        std::vector<std::string> drop = {};
        nlohmann::json keys = nlohmann::json::object();
        std::string record;
        bool workVector = false;  // the record is followed by the definition of "PreviousTriggerValue"
    };
    // Double quotes inside values are written unescaped, so say "A" appears as "say "A"". An empty
    // bare value leaves the field name followed only by its padding blanks. The Config include
    // line carries the DeviceIndex text: 1 in one case, nothing in the other.
    const std::vector<Case> cases = {
        {.block = "Config", .set = kConfigMask, .record = R"(ZELMARKFunParameters {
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
)"},
        // Double quotes, "%" and empty values go in unchanged.
        {.block = "Config quoting",
         .set = {{"MaskType", "ZELMARConfig"}, {"ConfigValid", "1"}, {"BuildBoardA", "say \"A\""},
                 {"BuildBoardB", "100%"}, {"BuildBoardC", "%s%d%n"}, {"QPLInitFile", ""},
                 {"QPLFile", "cfg \"main\".qpl"}, {"MaxIterations", ""}, {"DeviceIndex", ""}, {"PCIBus", "%x"},
                 {"PCISlot", "7"}, {"StartBusComm", "\""}, {"ErrorOut", "off"}},
         .record = R"(ZELMARKFunParameters {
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
)"},
        // Quoted values open in column 22 or 23, bare values begin in column 24.
        {.block = "CommitFrame", .set = kCommitFrameMask, .record = R"(ZELMARKFunParameters {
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
         .workVector = true},
        {.block = "CommitFrame quoting",
         .set = {{"MaskType", "ZELMARCommitFrame"}, {"ConfigValid", ""}, {"TriggerType", "\"edge\""},
                 {"TriggerEdge", "%s"}, {"FrameIndex", ""}, {"FrameLabel", "<>"},
                 {"QPLInitFile", "50% \"init\".qpl"}, {"QPLFile", "zelmar_commit.qpl"}, {"DeviceIndex", "%d"}},
         .record = R"(ZELMARKFunParameters {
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
         .workVector = true},
        {.block = "POCStatus", .set = kPOCStatusMask, .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARPOCStatus"
        DeviceIndex      0
        StatusVar        "POCState_A"
        CtrlIndex        1
        ConfigValid      1
        QPLInitFile      "zelmar_poc_init.qpl"
        QPLFile          "zelmar_poc.qpl"
      }
)"},
        {.block = "POCStatus quoting",
         .set = {{"MaskType", "ZELMARPOCStatus"}, {"ConfigValid", "1"}, {"QPLInitFile", "\"poc\"_init.qpl"},
                 {"QPLFile", "100%"}, {"StatusVar", "POC \"state\""}, {"CtrlIndex", ""}, {"DeviceIndex", "%s"}},
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARPOCStatus"
        DeviceIndex      %s
        StatusVar        "POC "state""
)"
                   "        CtrlIndex        \n"
                   R"(        ConfigValid      1
        QPLInitFile      ""poc"_init.qpl"
        QPLFile          "100%"
      }
)"},
        {.block = "ReadCycleCount", .set = kReadCycleCountMask, .record = R"(ZELMARKFunParameters {
        MaskType         "ReadCycleCount"
        DeviceIndex      2
        ConfigValid      1
        QPLInitFile      "zelmar_cycle_init.qpl"
        QPLFile          "zelmar_cycle.qpl"
      }
)"},
        {.block = "ReadCycleCount quoting",
         .set = {{"MaskType", "ReadCycleCount"}, {"ConfigValid", "%d%%"}, {"QPLInitFile", "\"q\""},
                 {"QPLFile", ""}, {"DeviceIndex", ""}},
         .record = "ZELMARKFunParameters {\n"
                   "        MaskType         \"ReadCycleCount\"\n"
                   "        DeviceIndex      \n"
                   R"(        ConfigValid      %d%%
        QPLInitFile      ""q""
        QPLFile          ""
      }
)"},
        {.block = "StartStopNetwork", .set = kStartStopNetworkMask, .record = kStartStopNetworkRecord,
         .workVector = true},
        {.block = "StartStopNetwork quoting",
         .set = {{"MaskType", "ZELMARStartStopNetwork"}, {"ConfigValid", "1"}, {"TriggerEdge", ""},
                 {"NetworkAction", "\"start\""}, {"QPLInitFile", "zelmar_network_init.qpl"},
                 {"QPLFile", "%s.qpl"}, {"DeviceIndex", "%%"}, {"NetworkType", "A \"and\" B 100%"}},
         .record = R"(ZELMARKFunParameters {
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
         .workVector = true},
    };
    // Each case's set already holds the whole mask, so the shared base mask is empty.
    const auto run = RunPluginModel(ModelOf({}, cases));
    ASSERT_EQ(run.exitCode, 0) << run.error << run.table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        std::vector<std::string> expected = {c.record};
        // The CommitFrame and StartStopNetwork records are followed by the work-vector lines of
        // their one IWork element. Config, POCStatus and ReadCycleCount write their record alone.
        if (c.workVector) expected.insert(expected.end(), kPreviousTriggerValue.begin(), kPreviousTriggerValue.end());
        EXPECT_EQ(Records(BlockNamed(run, c.block)["records"]), expected);
    }
}

// The fields are read in the record's reading order, and the first one
// missing ends the code generation before anything is written.
TEST(ControlBlocksTest, FirstMissingFieldIsReportedAndNothingWritten)
{
    // Two fields are dropped from a complete mask, and the one reported is whichever is read
    // first. That reading order is not the order of the record's layout.
    struct Case {
        const char* block;
        Mask set;                       // the realistic mask of the block's kind
        std::vector<std::string> drop;  // two fields removed from it
        nlohmann::json keys;
        const char* firstMissing;
    };
    // Config writes StartBusComm second in its record, but PCISlot is reported, so PCISlot is read
    // first. Likewise CommitFrame reports ConfigValid before TriggerType, and POCStatus reports
    // StatusVar before DeviceIndex, the reverse of the written order.
    const std::vector<Case> cases = {
        {"Config", kConfigMask, {"PCISlot", "StartBusComm"}, {}, "PCISlot"},
        {"CommitFrame", kCommitFrameMask, {"ConfigValid", "TriggerType"}, {}, "ConfigValid"},
        {"POCStatus", kPOCStatusMask, {"StatusVar", "DeviceIndex"}, {}, "StatusVar"},
        {"ReadCycleCount", kReadCycleCountMask, {"QPLFile", "DeviceIndex"}, {}, "QPLFile"},
        {"StartStopNetwork", kStartStopNetworkMask, {"TriggerEdge", "DeviceIndex"}, {}, "TriggerEdge"},
    };
    const auto run = RunPluginModel(ModelOf({}, cases));
    // Every block fails at code generation, and the run must end with code 1.
    ASSERT_EQ(run.exitCode, 1) << run.error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const ReportJson& block = BlockNamed(run, c.block);
        // The sizing passes although two fields are missing, so it needs neither of them.
        EXPECT_EQ(StepError(run, c.block, "size"), nullptr);
        EXPECT_EQ(block["error"], FieldNotFound(c.firstMissing));
        EXPECT_EQ(block["errorStep"], "vgn");
        // The records are an empty array: the missing field is found before a single line is
        // written.
        EXPECT_EQ(block["records"], ReportJson::array());
    }
}

// Only the exact text "on" adds the error output "3/7". "On", an empty value and " on" with a
// leading blank all size without it.
TEST(ConfigTest, ErrorOutputOnlyForOn)
{
    const std::vector<SizingCase> cases = {
        {.block = "on", .set = {{"ErrorOut", "on"}}, .outputs = "3/7", .finished = true},
        {.block = "off", .set = {{"ErrorOut", "off"}}, .finished = true},
        {.block = "On", .set = {{"ErrorOut", "On"}}, .finished = true},
        {.block = "empty", .set = {{"ErrorOut", ""}}, .finished = true},
        {.block = "blank on", .set = {{"ErrorOut", " on"}}, .finished = true},
        // A mask without data gives a block without ports; its code
        // generation finds no field.
        {.block = "No mask data", .keys = {{"maskType", "ZELMARConfig"}, {"mask", nullptr}, {"sampleTime", 0.001}},
         .error = FieldNotFound("MaskType"), .errorStep = "vgn"},
    };
    // kConfigMask is the base mask, and each case replaces only "ErrorOut" or supplies its own
    // keys.
    const auto run = RunSizing(kConfigMask, cases, kFinishedOptions, 0);
    // The counts preset by the sizing callback stay: RWork 0, not 1; and
    // the end of sizing does not touch the flag word.
    EXPECT_EQ(BlockNamed(run, "No mask data")["sizes"][dravent::kSizeRWork], 0);
    EXPECT_EQ(BlockNamed(run, "No mask data")["flags"], 0);
}

// "Firmware_" is 9 characters and ".h" is 2, so a DeviceIndex of 116 characters gives 9 + 116 + 2
// = 127. One more character does not fit.
TEST(ConfigTest, IncludeFileNameFromDeviceIndex)
{
    // The include-file name has room for 127 characters: a "DeviceIndex" of
    // up to 116 characters.
    const std::string fits(116, '7');
    // With 117 characters, code generation stops with the length error and writes no record.
    const std::string tooLong(117, '7');
    struct Case {
        const char* block = "";
        Mask set = {};
        std::vector<std::string> drop = {};
        nlohmann::json keys = nlohmann::json::object();
        std::string includeLine = {};  // empty: no record
        std::optional<std::string> error = {};
    };
    const std::vector<Case> cases = {
        {.block = "0", .set = {{"DeviceIndex", "0"}}, .includeLine = "        qvl_include_file \"Firmware_0.h\"\n"},
        {.block = "empty", .set = {{"DeviceIndex", ""}}, .includeLine = "        qvl_include_file \"Firmware_.h\"\n"},
        {.block = "116 characters", .set = {{"DeviceIndex", fits}},
         .includeLine = "        qvl_include_file \"Firmware_" + fits + ".h\"\n"},
        {.block = "117 characters", .set = {{"DeviceIndex", tooLong}},
         .error = "The \"DeviceIndex\" text of 117 characters is too long for the firmware include file name (at "
                  "most 116 characters)"},
    };
    const auto run = RunPluginModel(ModelOf(kConfigMask, cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const ReportJson& block = BlockNamed(run, c.block);
        EXPECT_EQ(block["error"], TextOrNull(c.error));
        // An error case must fail at code generation and write nothing.
        if (c.error) {
            EXPECT_EQ(block["errorStep"], "vgn");
            EXPECT_EQ(block["records"], ReportJson::array());
            continue;
        }
        ASSERT_EQ(block["records"].size(), 1u);
        const std::string record = block["records"][0]["text"];
        // The include line and the DeviceIndex line carry the same text: "0", nothing, or the 116
        // sevens.
        EXPECT_NE(record.find(c.includeLine), std::string::npos) << record;
        EXPECT_NE(record.find("        DeviceIndex      " + c.set.at("DeviceIndex") + "\n"), std::string::npos)
            << record;
    }
}

// With only "ErrorOut" dropped, both the sizing and the code generation fail on it. No record is
// written, although every other field is present.
TEST(ConfigTest, ErrorOutIsTheLastFieldReadAtCodeGeneration)
{
    nlohmann::json model = ModelOf(kConfigMask, std::vector<SizingCase>{{.block = "Config", .drop = {"ErrorOut"}}});
    // Explicit steps run the sizing and then the code generation on the same block, so the second
    // step still runs after the first has failed.
    model["steps"] = {{{"op", "size"}, {"block", "Config"}}, {{"op", "vgn"}, {"block", "Config"}}};
    const auto run = RunPluginModel(model);
    EXPECT_EQ(StepError(run, "Config", "size"), FieldNotFound("ErrorOut"));
    EXPECT_EQ(StepError(run, "Config", "vgn"), FieldNotFound("ErrorOut"));
    EXPECT_EQ(BlockNamed(run, "Config")["records"], ReportJson::array());
}

// A Config block sized on a structure that still holds what an earlier
// sizing declared, as when the host sizes the block again.
class ConfigResizingTest : public PluginTest {};

// A mask without data declares no output, also where an earlier sizing
// with "ErrorOut" on left one.
TEST_F(ConfigResizingTest, MaskWithoutDataDropsAnEarlierErrorOutput)
{
    // The mask parameter is an empty struct, and the sample time is 0.001.
    dravent::HostBlockOptions options;
    options.dialogParams = {quillon::CreateEmptyStruct(), dqvCreateDoubleScalar(0.001)};
    auto& block = AddBlock(1.5, "ZELMARConfig", "kel", std::move(options));
    // One output port is declared first, as an earlier sizing with "ErrorOut" on would have left
    // it.
    ASSERT_TRUE(SetOutputPortCount(block.S(), 1));
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    // The sizing sets the count back to 0 and leaves no output port.
    EXPECT_EQ(GetOutputPortCount(block.S()), 0);
    EXPECT_TRUE(block.OutputPorts().empty());
}

// Labels in angle brackets are written into the record like any other text, quoted in the
// FrameLabel line.
TEST(CommitFrameTest, PlaceholderLabelsAreOrdinaryValues)
{
    const std::vector<SizingCase> cases = {
        {.block = "<>", .set = {{"FrameLabel", "<>"}}, .inputs = "1/8/ft", .finished = true},
        {.block = "<No configuration data found>", .set = {{"FrameLabel", "<No configuration data found>"}},
         .inputs = "1/8/ft", .finished = true},
        {.block = "<No transmit frame found>", .set = {{"FrameLabel", "<No transmit frame found>"}},
         .inputs = "1/8/ft", .finished = true},
    };
    const auto run = RunSizing(kCommitFrameMask, cases, kFinishedOptions, 1);
    for (const SizingCase& c : cases) {
        const std::string record = BlockNamed(run, c.block)["records"][0]["text"];
        // Each block is named after its label, so the expected line is built from the block name.
        EXPECT_NE(record.find("        FrameLabel   \"" + std::string(c.block) + "\"\n"), std::string::npos) << record;
    }
}

// When the host does not register a count, ReadCycleCount still sizes with output "1/3" and writes
// its one record.
TEST(ReadCycleCountTest, HostWithoutCountRegistrationIsNoError)
{
    const std::vector<SizingCase> cases = {{.block = "ReadCycleCount", .outputs = "1/3", .finished = true}};
    const auto run = RunSizing(kReadCycleCountMask, cases, kFinishedOptions, 0, {{"registerCount", false}});
    EXPECT_EQ(BlockNamed(run, "ReadCycleCount")["records"].size(), 1u);
}

// Four blocks, one per system type, must each write kStartStopNetworkRecord followed by the
// work-vector lines.
TEST(StartStopNetworkTest, RecordIsTheSameOnEverySystemType)
{
    std::vector<SizingCase> cases;
    for (const char* sysType : {"kel", "host", "krt", "opalrt"})
        cases.push_back({.block = sysType, .keys = {{"execSystem", ExecSystemOn(sysType)}}, .inputs = "1/8/ft",
                         .finished = true});
    const auto run = RunSizing(kStartStopNetworkMask, cases, kFinishedOptions, 1);
    std::vector<std::string> expected = {kStartStopNetworkRecord};
    expected.insert(expected.end(), kPreviousTriggerValue.begin(), kPreviousTriggerValue.end());
    for (const SizingCase& c : cases) EXPECT_EQ(Records(BlockNamed(run, c.block)["records"]), expected) << c.block;
}

// Dropping NetworkType alone makes the code generation fail on both "kel" and "host", and no
// record is written, although the sizing still declares the input.
TEST(StartStopNetworkTest, NetworkTypeIsReadLast)
{
    std::vector<SizingCase> cases;
    for (const char* sysType : {"kel", "host"})
        cases.push_back({.block = sysType, .drop = {"NetworkType"}, .keys = {{"execSystem", ExecSystemOn(sysType)}},
                         .inputs = "1/8/ft", .error = FieldNotFound("NetworkType"), .errorStep = "vgn",
                         .finished = true});
    const auto run = RunSizing(kStartStopNetworkMask, cases, kFinishedOptions, 1);
    for (const SizingCase& c : cases) EXPECT_EQ(BlockNamed(run, c.block)["records"], ReportJson::array()) << c.block;
}

} // namespace
} // namespace zelmar_test
