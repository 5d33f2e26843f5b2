// The frame-signal read and write blocks: the order of their sizing steps,
// port counts, types and status or trigger ports, the members carried from
// one sizing to the next, their records, work-vector definitions and
// signal-index settings.
#include "signal_blocks_report.h"

#include "block_classes.h"
#include "dravent/block_structure.h"

#include <algorithm>

namespace zelmar_test {
namespace {

using FrameSignalBlocksTest = PluginTest;

constexpr std::uint32_t kRegisteredOption = 0x2000;  // added by the entry after every sizing
constexpr std::uint32_t kBlockOptions = 0x280020;

std::string NotFound(const std::string& field)
{
    return "Unable to find variable or field \"" + field + "\" in the k-function parameters";
}

struct SizingCase {
    const char* block;
    const char* ports;  // outputs of the read block, inputs of the write block
    std::optional<std::string> error;
    bool finished;  // the common end of sizing ran
};

// Checks the sizing of every case; `iwork` is the class's integer work vector.
void ExpectSizing(const dravent::RunResult& result, const std::vector<SizingCase>& cases, bool read, int iwork)
{
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.block);
        const auto& block = BlockNamed(result, c.block);
        EXPECT_EQ(StepError(result, "size", c.block), c.error ? ReportJson(*c.error) : ReportJson(nullptr));
        EXPECT_EQ(Ports(block[read ? "outputs" : "inputs"]), c.ports);
        EXPECT_EQ(Ports(block[read ? "inputs" : "outputs"]), "");
        EXPECT_EQ(block["options"], (c.finished ? kBlockOptions : 0u) | kRegisteredOption);
        EXPECT_EQ(block["sizes"][8], c.finished ? iwork : 0);
    }
}

std::string TooManyPorts(const std::string& n, const std::string& text, const std::string& ports)
{
    return "Number of signals " + n + " (value read " + text + ") needs " + ports +
           " ports, more than the 2147483647 ports a block can have";
}

TEST_F(FrameSignalBlocksTest, ReadFrameSigSizing)
{
    const auto result = RunPluginModel(LoadModel("read_frame_sig_sizes.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;  // the masks hold no record fields
    const std::vector<SizingCase> cases = {
        {"Coded four with USO", "1/3 1/4 1/8 1/7 1/8", std::nullopt, true},
        {"Coded two with VSO", "1/6 1/3 1/8", std::nullopt, true},
        {"Access level in other case", "1/0 1/0 1/8 1/8", std::nullopt, true},
        {"Check boxes not quite on", "1/0", std::nullopt, true},
        {"Three types for four signals", "1/-1 1/-1 1/-1 1/-1",
         "Error converting block data type string uint8 uint8 uint8 in identifier: The length of the obtained "
         "identifiers vector 3 is not equal to the number of signals 4 (value read 04)\n",
         false},
        {"Unknown type with percent", "1/-1 1/-1",
         "Cannot convert following data type from string to Dravent data type identifier: int%s%d", false},
        {"No signals", "1/8", std::nullopt, true},
        {"No signals and empty indexes", "", "Error converting empty string to vector of uint32.", false},
        // The port count is declared before the label is tested.
        {"No configuration data", "1/-1 1/-1", std::nullopt, false},
        {"No receive frame", "1/-1 1/-1", std::nullopt, false},
        {"Empty label", "1/-1 1/-1", std::nullopt, false},
        {"No transmit frame is a label", "1/0 1/8", std::nullopt, true},
        {"Empty label with blank is a label", "1/0", std::nullopt, true},
        {"Count converted before the label", "", "Error converting string abc to uint32.", false},
        {"No mask data", "1/0", std::nullopt, false},
        {"Three dialog parameters", "", "2 input args expected, 3 passed", false},
        {"Without AccessLevel", "", NotFound("AccessLevel"), false},
        {"Largest count", "", TooManyPorts("4294967295", "4294967295", "4294967296"), false},
        {"Minus one", "", TooManyPorts("4294967295", "-1", "4294967296"), false},
        {"Largest port count and a status output", "", TooManyPorts("2147483647", "2147483647", "2147483648"),
         false},
        // Counts the host does not accept stop sizing with the host's error alone.
        {"Largest port count refused", "",
         "Block 'Largest port count refused' asks for 2147483647 output ports; this host allows 0 to 65536", false},
        {"Port count refused", "", "Block 'Port count refused' asks for 5 output ports; this host allows 0 to 4",
         false},
    };
    ExpectSizing(result, cases, true, 0);

    // The sample time comes from dialog parameter 1.
    EXPECT_EQ(BlockNamed(result, "Coded four with USO")["sampleTime"], 0.002);
    EXPECT_EQ(BlockNamed(result, "Coded two with VSO")["offsetTime"], 1.0);
}

TEST_F(FrameSignalBlocksTest, WriteFrameSigSizing)
{
    const auto result = RunPluginModel(LoadModel("write_frame_sig_sizes.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;  // the masks hold no record fields
    const std::vector<SizingCase> cases = {
        {"Coded four event", "1/3/ft 1/4/ft 1/8/ft 1/7/ft 1/8/ft", std::nullopt, true},
        {"Cyclic", "1/0/ft 1/0/ft", std::nullopt, true},
        {"Mixed", "1/0/ft 1/8/ft", std::nullopt, true},
        {"Event in other case", "",
         "Invalid frame timing type found (Event). Expected values are 'event' or 'cyclic' or 'mixed'.\n", false},
        {"Three types for four signals", "1/-1/- 1/-1/- 1/-1/- 1/-1/-",
         "Error converting block data type string (\"uint8 uint8 uint8\") in identifier: The length of the obtained "
         "identifiers vector (= 3) is not equal to the number of signals (= 4) \n",
         false},
        {"Unknown type with percent", "1/-1/- 1/-1/- 1/-1/-",
         "Cannot convert following data type from string to Dravent data type identifier: %s%n", false},
        {"No signals cyclic", "", std::nullopt, true},
        {"No signals event", "1/8/ft", std::nullopt, true},
        {"No signals and empty indexes", "1/8/ft", "Error converting empty string to vector of uint32.", false},
        // The label is tested before anything is declared, converted or timed.
        {"No configuration data", "", std::nullopt, false},
        {"No transmit frame", "", std::nullopt, false},
        {"Empty label before the count is converted", "", std::nullopt, false},
        {"No receive frame is a label", "1/0/ft", std::nullopt, true},
        {"Count converted before the timing", "", "Error converting string x1 to uint32.", false},
        {"Without ConfigValid", "", NotFound("ConfigValid"), false},
        {"No mask data", "1/0/-", std::nullopt, false},
        {"No mask data and three dialog parameters", "", "2 input args expected, 3 passed", false},
        {"One dialog parameter", "", "2 input args expected, 1 passed", false},
        {"Largest count", "", TooManyPorts("4294967295", "4294967295", "4294967295"), false},
        {"Largest port count and a trigger", "", TooManyPorts("2147483647", "2147483647", "2147483648"), false},
        {"Largest port count refused", "",
         "Block 'Largest port count refused' asks for 2147483647 input ports; this host allows 0 to 65536", false},
        {"Port count refused", "", "Block 'Port count refused' asks for 2 input ports; this host allows 0 to 1",
         false},
    };
    ExpectSizing(result, cases, false, 2);
    EXPECT_EQ(BlockNamed(result, "Cyclic")["offsetTime"], 1.0);
}

// In the sizes-only mode the signal ports are double and "SignalsDTypes" is
// not read, while the status and trigger ports are typed, the indexes are
// converted and sizing ends as usual.
TEST_F(FrameSignalBlocksTest, SizesOnlyModeSkipsTheTypeList)
{
    const auto result = RunPluginModel(LoadModel("read_frame_sig_and_write_frame_sig_sizes_only.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;
    const std::string emptyIndexes = "Error converting empty string to vector of uint32.";
    ExpectSizing(result, {{"Read coded", "1/0 1/0 1/8 1/8", std::nullopt, true},
                          {"Read coded with empty indexes", "1/0", emptyIndexes, false}},
                 true, 0);
    ExpectSizing(result, {{"Write coded event", "1/0/ft 1/0/ft 1/8/ft", std::nullopt, true},
                          {"Write coded with empty indexes", "1/0/ft", emptyIndexes, false}},
                 false, 2);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> IndexSettings(const std::string& rowsAndData)
{
    return {"KFcnParamSettings {", "7 SignalsIndexes 6 " + rowsAndData, "}"};
}

struct RecordCase {
    const char* block;
    std::optional<std::string> record;  // nullopt: no parameter record written
    std::vector<std::string> after;     // the records after it
    std::optional<std::string> vgnError;
};

void ExpectRecords(const dravent::RunResult& result, const std::vector<RecordCase>& cases)
{
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(StepError(result, "vgn", c.block), c.vgnError ? ReportJson(*c.vgnError) : ReportJson(nullptr));
        auto records = Records(BlockNamed(result, c.block)["records"]);
        if (c.record) {
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.front(), *c.record);
            records.erase(records.begin());
        }
        EXPECT_EQ(records, c.after);
    }
}

// The read block's record of a physical frame with the given varying values.
std::string ReadRecord(const std::string& valid, const std::string& label, const std::string& n,
                       const std::string& indexes)
{
    return "ZELMARKFunParameters {\n"
           "        MaskType           \"ReadFrameSignals\"\n"
           "        DeviceIndex        1\n"
           "        ConfigValid        " + valid + "\n"
           "        FrameLabel         \"" + label + "\"\n"
           "        FrameIndex         5\n"
           "        AccessLevel        \"Physical\"\n"
           "        NumberOfSignals    " + n + "\n"
           "        SignalsIndexes     \"" + indexes + "\"\n"
           "        SignalsDTypes      \"\"\n"
           "        EnableUSO          \"off\"\n"
           "        EnableVSO          \"off\"\n"
           "        QPLInitFile        \"zelmar_readframe_init.qpl\"\n"
           "        QPLFile            \"zelmar_readframe.qpl\"\n"
           "      }\n";
}

TEST_F(FrameSignalBlocksTest, ReadFrameSigRecords)
{
    const auto result = RunPluginModel(LoadModel("read_frame_sig_records.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;
    const std::string coded = R"(ZELMARKFunParameters {
        MaskType           "ReadFrameSignals"
        DeviceIndex        0
        ConfigValid        1
        FrameLabel         "Brake "Status""
        FrameIndex         5
        AccessLevel        "Coded"
        NumberOfSignals    3
        SignalsIndexes     "10 11 4294967295"
        SignalsDTypes      "uint16 boolean uint8"
        EnableUSO          "on"
        EnableVSO          "off"
        QPLInitFile        "zelmar_readframe_init.qpl"
        QPLFile            "zelmar_readframe.qpl"
      }
)";
    ExpectRecords(result, {
        // The unsigned indexes go out as int32.
        {"Record", coded, IndexSettings("3x1 [10,11,-1]"), std::nullopt},
        // At most NumberOfSignals indexes; fewer go out with their own length.
        {"Fewer indexes than signals", ReadRecord("1", "BrakeStatus_Rx", "4", "3 7 x 9"), IndexSettings("2x1 [3,7]"),
         std::nullopt},
        {"More indexes than signals", ReadRecord("1", "BrakeStatus_Rx", "2", "5 6 7"), IndexSettings("2x1 [5,6]"),
         std::nullopt},
        // Sizing stopped before the indexes were converted: none go out.
        {"Stopped at the label", ReadRecord("0", "<>", "2", "1 2"), IndexSettings("0x1 []"), std::nullopt},
        // A record the code generator refuses is not followed by the settings.
        {"Refused record", std::nullopt, {}, std::nullopt},
        {"Without DeviceIndex", std::nullopt, {}, NotFound("DeviceIndex")},
    });
}

const std::vector<std::string> kWorkVector = {
    "6 NumIWorkDefines 6 1x1 [2]",
    "IWorkDefine {",
    "1 Name 0 1x1 \"PrevTrigInputVal\"",
    "6 Width 6 1x1 [1]",
    "6 StartIndex 6 1x1 [0]",
    "}",
    "IWorkDefine {",
    "1 Name 0 1x1 \"CommitTrigger\"",
    "6 Width 6 1x1 [1]",
    "6 StartIndex 6 1x1 [1]",
    "}",
};

TEST_F(FrameSignalBlocksTest, WriteFrameSigRecords)
{
    const auto result = RunPluginModel(LoadModel("write_frame_sig_records.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;
    // "mixed" is written as "event".
    const std::string mixed = R"(ZELMARKFunParameters {
        MaskType           "WriteFrameSignals"
        DeviceIndex        0
        ConfigValid        1
        FrameLabel         "GearCmd_Tx"
        FrameIndex         6
        AccessLevel        "Coded"
        NumberOfSignals    2
        SignalsIndexes     "20 21"
        FrameTiming        "event"
        TriggerEdge        "rising"
        QPLInitFile        "zelmar_writeframe_init.qpl"
        QPLFile            "zelmar_writeframe.qpl"
      }
)";
    // Any other text goes out as entered.
    const std::string invalidTiming = R"(ZELMARKFunParameters {
        MaskType           "WriteFrameSignals"
        DeviceIndex        2
        ConfigValid        1
        FrameLabel         "GearCmd_Tx"
        FrameIndex         6
        AccessLevel        "Physical"
        NumberOfSignals    1
        SignalsIndexes     "20"
        FrameTiming        "Mixed"
        TriggerEdge        "falling"
        QPLInitFile        "zelmar_writeframe_init.qpl"
        QPLFile            "zelmar_writeframe.qpl"
      }
)";
    const std::string stoppedAtLabel = R"(ZELMARKFunParameters {
        MaskType           "WriteFrameSignals"
        DeviceIndex        0
        ConfigValid        1
        FrameLabel         "<No transmit frame found>"
        FrameIndex         6
        AccessLevel        "Physical"
        NumberOfSignals    2
        SignalsIndexes     "20 21"
        FrameTiming        "cyclic"
        TriggerEdge        "rising"
        QPLInitFile        "zelmar_writeframe_init.qpl"
        QPLFile            "zelmar_writeframe.qpl"
      }
)";
    const std::string fewerIndexes = R"(ZELMARKFunParameters {
        MaskType           "WriteFrameSignals"
        DeviceIndex        0
        ConfigValid        1
        FrameLabel         "GearCmd_Tx"
        FrameIndex         6
        AccessLevel        "Physical"
        NumberOfSignals    3
        SignalsIndexes     "8 9"
        FrameTiming        "cyclic"
        TriggerEdge        "rising"
        QPLInitFile        "zelmar_writeframe_init.qpl"
        QPLFile            "zelmar_writeframe.qpl"
      }
)";
    // A sizing that stopped or failed registered no integer work vector: the
    // definitions are written and then refused, and the settings still follow.
    const std::string workVectorTotal =
        "Error in dvsWriteVGNWorkVect.  The total number of IWorkDefines written to the .vgn file (= 2), should be "
        "equal to number of IWork (= 0), registered in mdlInitializeSizes";
    ExpectRecords(result, {
        {"Mixed record", mixed, Join({kWorkVector, IndexSettings("2x1 [20,21]")}), std::nullopt},
        {"Invalid timing as entered", invalidTiming, Join({kWorkVector, IndexSettings("0x1 []")}), workVectorTotal},
        {"Stopped at the label", stoppedAtLabel, Join({kWorkVector, IndexSettings("0x1 []")}), workVectorTotal},
        {"Fewer indexes than signals", fewerIndexes, Join({kWorkVector, IndexSettings("2x1 [8,9]")}), std::nullopt},
        // The refused record is not recorded; the work-vector definitions
        // follow anyway and end at their first refused text.
        {"Refused record", std::nullopt, {kWorkVector.front()}, std::nullopt},
        {"Without TriggerEdge", std::nullopt, {}, NotFound("TriggerEdge")},
    });
}

std::map<std::string, std::string> FullMask(std::map<std::string, std::string> fields)
{
    const std::map<std::string, std::string> defaults = {
        {"ConfigValid", "1"},        {"FrameLabel", "Frame_1"},   {"FrameIndex", "5"},
        {"AccessLevel", "Physical"}, {"SignalsDTypes", ""},      {"EnableUSO", "off"},
        {"EnableVSO", "off"},        {"FrameTiming", "cyclic"},   {"TriggerEdge", "rising"},
        {"QPLInitFile", "init.qpl"}, {"QPLFile", "file.qpl"},     {"DeviceIndex", "0"},
    };
    fields.insert(defaults.begin(), defaults.end());
    return fields;
}

// The signal-index settings that the last code generation wrote.
std::string IndexSettingsOf(const dravent::HostBlock& block)
{
    const auto& records = block.Records();
    const auto it = std::find_if(records.begin(), records.end(),
                                 [](const dravent::Record& r) { return r.name == "SignalsIndexes"; });
    if (it == records.end()) return "none";
    std::string out = std::to_string(it->rows) + ':';
    for (double v : it->numbers) out += ' ' + std::to_string(static_cast<long long>(v));
    return out;
}

// Each sizing overwrites the members it reaches: the read block converts
// "NumberOfSignals" before its label test, the write block after it, and a
// sizing that stops before "SignalsIndexes" keeps the earlier indexes.
TEST_F(FrameSignalBlocksTest, MembersCarriedFromOneSizingToTheNext)
{
    struct Case {
        const char* maskType;
        std::map<std::string, std::string> first;
        std::map<std::string, std::string> second;
        const char* settings;  // rows: elements, after the second sizing
    };
    const Case cases[] = {
        {"ReadFrameSignals", {{"NumberOfSignals", "3"}, {"SignalsIndexes", "1 2 3"}},
         {{"NumberOfSignals", "2"}, {"SignalsIndexes", "9"}, {"FrameLabel", "<>"}}, "2: 1 2"},
        {"ReadFrameSignals", {{"NumberOfSignals", "3"}, {"SignalsIndexes", "1 2 3"}},
         {{"NumberOfSignals", "5"}, {"SignalsIndexes", "9"}, {"FrameLabel", "<No receive frame found>"}},
         "3: 1 2 3"},
        {"WriteFrameSignals", {{"NumberOfSignals", "3"}, {"SignalsIndexes", "1 2 3"}},
         {{"NumberOfSignals", "2"}, {"SignalsIndexes", "9"}, {"FrameLabel", "<No transmit frame found>"}},
         "3: 1 2 3"},
        {"WriteFrameSignals", {{"NumberOfSignals", "3"}, {"SignalsIndexes", "1 2 3"}},
         {{"NumberOfSignals", "2"}, {"SignalsIndexes", "9"}, {"FrameTiming", "sporadic"}}, "2: 1 2"},
        {"WriteFrameSignals", {{"NumberOfSignals", "1"}, {"SignalsIndexes", "4"}},
         {{"NumberOfSignals", "2"}, {"SignalsIndexes", "7 8"}}, "2: 7 8"},
    };
    double handle = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maskType) + " " + c.settings);
        auto& first = AddBlock(handle, c.maskType, FullMask(c.first), "kel", 0.01);
        mdlInitializeSizes(first.S());
        ASSERT_EQ(first.ErrorStatus(), std::nullopt);
        // The same block, sized again with other mask values.
        auto& second = AddBlock(handle, c.maskType, FullMask(c.second), "kel", 0.01);
        mdlInitializeSizes(second.S());
        second.ClearErrorStatus();
        mdlVGN(second.S());
        EXPECT_EQ(IndexSettingsOf(second), c.settings);
        handle += 1.0;
    }
}

// A record too long for the record buffer is not written. The read block
// then writes no settings; the write block goes on with its work-vector
// definitions and settings, and the record's error stays the block's.
TEST_F(FrameSignalBlocksTest, OverlongRecord)
{
    struct Case {
        const char* maskType;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"ReadFrameSignals", {}},
        {"WriteFrameSignals", Join({kWorkVector, IndexSettings("2x1 [1,2]")})},
    };
    double handle = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskType);
        auto& block = AddBlock(handle, c.maskType,
                               FullMask({{"NumberOfSignals", "2"}, {"SignalsIndexes", "1 2"},
                                         {"QPLFile", std::string(8200, 'q')}}),
                               "kel", 0.01);
        handle += 1.0;
        mdlInitializeSizes(block.S());
        ASSERT_EQ(block.ErrorStatus(), std::nullopt);
        mdlVGN(block.S());
        EXPECT_EQ(Records(block.Records()), c.records);
        const auto error = block.ErrorStatus().value_or("");
        EXPECT_EQ(error.rfind("Parameter record of ", 0), 0u) << error;
    }
}

// A count message longer than 1023 characters is cut there.
TEST_F(FrameSignalBlocksTest, LongTypeListMessageIsCut)
{
    std::string types;
    while (types.size() < 6000) types += "uint8 ";
    const std::size_t count = 1000;
    struct Case {
        const char* maskType;
        std::string message;
    };
    const Case cases[] = {
        {"ReadFrameSignals", "Error converting block data type string " + types +
                                 " in identifier: The length of the obtained identifiers vector " +
                                 std::to_string(count) + " is not equal to the number of signals 4 (value read 4)\n"},
        {"WriteFrameSignals", "Error converting block data type string (\"" + types +
                                  "\") in identifier: The length of the obtained identifiers vector (= " +
                                  std::to_string(count) + ") is not equal to the number of signals (= 4) \n"},
    };
    double handle = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskType);
        auto& block = AddBlock(handle, c.maskType,
                               FullMask({{"NumberOfSignals", "4"}, {"AccessLevel", "Coded"}, {"SignalsDTypes", types},
                                         {"SignalsIndexes", "1 2 3 4"}}),
                               "kel", 0.01);
        handle += 1.0;
        mdlInitializeSizes(block.S());
        const auto error = block.ErrorStatus();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->size(), 1023u);
        EXPECT_EQ(*error, c.message.substr(0, 1023));
    }
}

} // namespace
} // namespace zelmar_test
