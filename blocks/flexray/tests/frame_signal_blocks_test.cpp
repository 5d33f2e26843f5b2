// The frame-signal read and write blocks: the order of their sizing steps,
// port counts, types and status or trigger ports, the members carried from
// one sizing to the next, their records, work-vector definitions and
// signal-index settings.
#include "report_support.h"

#include "dravent/block_structure.h"

#include <algorithm>

namespace zelmar_test {
namespace {

using FrameSignalBlocksHostTest = PluginTest;

// A physical frame of two signals, as each block reads it.
const Mask kReadFrameMask = {
    {"MaskType", "ReadFrameSignals"}, {"DeviceIndex", "1"}, {"ConfigValid", "1"}, {"FrameLabel", "BrakeStatus_Rx"},
    {"FrameIndex", "5"}, {"AccessLevel", "Physical"}, {"NumberOfSignals", "2"}, {"SignalsIndexes", "5 6"},
    {"SignalsDTypes", ""}, {"EnableUSO", "off"}, {"EnableVSO", "off"},
    {"QPLInitFile", "zelmar_readframe_init.qpl"}, {"QPLFile", "zelmar_readframe.qpl"},
};
const Mask kWriteFrameMask = {
    {"MaskType", "WriteFrameSignals"}, {"DeviceIndex", "0"}, {"ConfigValid", "1"}, {"FrameLabel", "GearCmd_Tx"},
    {"FrameIndex", "6"}, {"AccessLevel", "Physical"}, {"NumberOfSignals", "2"}, {"SignalsIndexes", "20 21"},
    {"SignalsDTypes", "uint8 int16"}, {"FrameTiming", "cyclic"}, {"TriggerEdge", "rising"},
    {"QPLInitFile", "zelmar_writeframe_init.qpl"}, {"QPLFile", "zelmar_writeframe.qpl"},
};

// The integer work vector of the write block: two elements.
constexpr int kWriteIWork = 2;

// A sizing that stopped or failed registered no integer work vector: at
// code generation the write block's definitions do not add up.
const std::string kWorkVectorTotal =
    "Error in dvsWriteVGNWorkVect.  The total number of IWorkDefines written to the .vgn file (= 2), should be "
    "equal to number of IWork (= 0), registered in mdlInitializeSizes";

std::string TooManyPorts(const std::string& n, const std::string& text, const std::string& ports)
{
    return "Number of signals " + n + " (value read " + text + ") needs " + ports +
           " ports, more than the 2147483647 ports a block can have";
}

// The keys of a block of `maskType` without mask data; its code generation
// finds no field.
nlohmann::json NoMaskData(const char* maskType)
{
    return {{"maskType", maskType}, {"mask", nullptr}};
}

// Each case's outputs list the ports as width/type. For a coded block the types follow
// SignalsDTypes in order: "uint8 int16 boolean uint32" gives 3 4 8 7. An enabled USO or VSO port
// adds one port of type 8. AccessLevel and the check boxes count only when they match exactly:
// "coded", "On" and "on " leave type-0 ports and no status port. A failed type conversion leaves
// the declared ports at -1.
TEST(FrameSignalBlocksTest, ReadFrameSigSizing)
{
    // The read block converts NumberOfSignals before it tests the label. So "abc" with label "<>"
    // fails at conversion. "<No configuration data found>", "<No receive frame found>" and "<>"
    // end sizing unfinished and without error, with the ports typed -1. "<No transmit frame
    // found>" and "<> " pass as ordinary labels.
    const std::vector<SizingCase> cases = {
        {.block = "Coded four with USO",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "4"}, {"EnableUSO", "on"},
                 {"SignalsDTypes", "uint8 int16 boolean uint32"}, {"SignalsIndexes", "1 2 3 4"}},
         .keys = {{"sampleTime", 0.002}}, .outputs = "1/3 1/4 1/8 1/7 1/8", .finished = true},
        {.block = "Coded two with VSO",
         .set = {{"AccessLevel", "Coded"}, {"EnableVSO", "on"}, {"SignalsDTypes", "  A_INT32   A_UINT8 "}},
         .outputs = "1/6 1/3 1/8", .finished = true},
        {.block = "Access level in other case",
         .set = {{"AccessLevel", "coded"}, {"EnableUSO", "on"}, {"EnableVSO", "on"}},
         .outputs = "1/0 1/0 1/8 1/8", .finished = true},
        {.block = "Check boxes not quite on",
         .set = {{"NumberOfSignals", "1"}, {"EnableUSO", "On"}, {"EnableVSO", "on "}},
         .outputs = "1/0", .finished = true},
        {.block = "Three types for four signals",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "04"}, {"SignalsDTypes", "uint8 uint8 uint8"}},
         .outputs = "1/-1 1/-1 1/-1 1/-1",
         .error = "Error converting block data type string uint8 uint8 uint8 in identifier: The length of the "
                  "obtained identifiers vector 3 is not equal to the number of signals 4 (value read 04)\n"},
        {.block = "Unknown type with percent", .set = {{"AccessLevel", "Coded"}, {"SignalsDTypes", "uint8 int%s%d"}},
         .outputs = "1/-1 1/-1",
         .error = "Cannot convert following data type from string to Dravent data type identifier: int%s%d"},
        {.block = "No signals",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "0"}, {"EnableUSO", "on"}, {"SignalsIndexes", " "}},
         .outputs = "1/8", .finished = true},
        {.block = "No signals and empty indexes",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "0"}, {"SignalsIndexes", ""}},
         .error = "Error converting empty string to vector of uint32."},
        // The port count is declared before the label is tested.
        {.block = "No configuration data",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "1"}, {"EnableUSO", "on"},
                 {"FrameLabel", "<No configuration data found>"}},
         .outputs = "1/-1 1/-1"},
        {.block = "No receive frame",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "1"}, {"EnableUSO", "on"},
                 {"FrameLabel", "<No receive frame found>"}},
         .outputs = "1/-1 1/-1"},
        {.block = "Empty label",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "1"}, {"EnableUSO", "on"}, {"FrameLabel", "<>"}},
         .outputs = "1/-1 1/-1"},
        {.block = "No transmit frame is a label",
         .set = {{"NumberOfSignals", "1"}, {"EnableUSO", "on"}, {"FrameLabel", "<No transmit frame found>"}},
         .outputs = "1/0 1/8", .finished = true},
        {.block = "Empty label with blank is a label", .set = {{"NumberOfSignals", "1"}, {"FrameLabel", "<> "}},
         .outputs = "1/0", .finished = true},
        {.block = "Count converted before the label",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "abc"}, {"EnableUSO", "on"}, {"FrameLabel", "<>"}},
         .error = "Error converting string abc to uint32."},
        {.block = "No mask data", .keys = NoMaskData("ReadFrameSignals"), .outputs = "1/0",
         .error = FieldNotFound("MaskType"), .errorStep = "vgn"},
        {.block = "Without AccessLevel", .set = {{"NumberOfSignals", "1"}}, .drop = {"AccessLevel"},
         .error = FieldNotFound("AccessLevel")},
        {.block = "Largest count", .set = {{"NumberOfSignals", "4294967295"}, {"EnableUSO", "on"}},
         .error = TooManyPorts("4294967295", "4294967295", "4294967296")},
        {.block = "Minus one", .set = {{"NumberOfSignals", "-1"}, {"EnableVSO", "on"}},
         .error = TooManyPorts("4294967295", "-1", "4294967296")},
        {.block = "Largest port count and a status output",
         .set = {{"NumberOfSignals", "2147483647"}, {"EnableUSO", "on"}},
         .error = TooManyPorts("2147483647", "2147483647", "2147483648")},
        // Counts the host does not accept stop sizing with the host's error alone.
        {.block = "Largest port count refused", .set = {{"NumberOfSignals", "2147483647"}},
         .error = "Block 'Largest port count refused' asks for 2147483647 output ports; this host allows 0 to 65536"},
        {.block = "Port count refused", .set = {{"NumberOfSignals", "4"}, {"EnableUSO", "on"}},
         .keys = {{"maxPortCount", 4}},
         .error = "Block 'Port count refused' asks for 5 output ports; this host allows 0 to 4"},
    };
    // The last argument is 0 here and kWriteIWork in the write test, whose integer work vector has
    // two elements.
    const auto run = RunSizing(kReadFrameMask, cases, kFinishedOptions, 0);

    // The sample time comes from dialog parameter 1.
    EXPECT_EQ(BlockNamed(run, "Coded four with USO")["sampleTime"], 0.002);
    // Only the sample time varies by case; the offset is checked as 1.0 on a case that sets no
    // keys.
    EXPECT_EQ(BlockNamed(run, "Coded two with VSO")["offsetTime"], 1.0);
}

// The third field of each input is "ft" or "-". The failed cases with declared ports show "-", and
// so does the case without mask data. Cyclic timing gives signal ports only, while "event" and
// "mixed" add one type-8 port at the end. Only those three lowercase words pass: "Event" is
// refused with the timing error. The write block's count message puts its values in parentheses
// with "=", unlike the read block's.
TEST(FrameSignalBlocksTest, WriteFrameSigSizing)
{
    // Here the label is tested first. "Empty label before the count is converted" gives no sizing
    // error even with count "abc". Its code generation then fails with kWorkVectorTotal, since no
    // integer work vector was registered. "<No receive frame found>" passes as a label here.
    // NumberOfSignals is converted before FrameTiming is checked, so "x1" fails before
    // "sometimes".
    const std::vector<SizingCase> cases = {
        {.block = "Coded four event",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "4"}, {"FrameTiming", "event"},
                 {"SignalsDTypes", "uint8 int16 boolean uint32"}, {"SignalsIndexes", "1 2 3 4"}},
         .inputs = "1/3/ft 1/4/ft 1/8/ft 1/7/ft 1/8/ft", .finished = true},
        {.block = "Cyclic", .inputs = "1/0/ft 1/0/ft", .finished = true},
        {.block = "Mixed", .set = {{"AccessLevel", "CODED"}, {"NumberOfSignals", "1"}, {"FrameTiming", "mixed"}},
         .inputs = "1/0/ft 1/8/ft", .finished = true},
        {.block = "Event in other case", .set = {{"NumberOfSignals", "1"}, {"FrameTiming", "Event"}},
         .error = "Invalid frame timing type found (Event). Expected values are 'event' or 'cyclic' or 'mixed'.\n"},
        {.block = "Three types for four signals",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "04"}, {"SignalsDTypes", "uint8 uint8 uint8"}},
         .inputs = "1/-1/- 1/-1/- 1/-1/- 1/-1/-",
         .error = "Error converting block data type string (\"uint8 uint8 uint8\") in identifier: The length of the "
                  "obtained identifiers vector (= 3) is not equal to the number of signals (= 4) \n"},
        {.block = "Unknown type with percent",
         .set = {{"AccessLevel", "Coded"}, {"FrameTiming", "event"}, {"SignalsDTypes", "%s%n uint8"}},
         .inputs = "1/-1/- 1/-1/- 1/-1/-",
         .error = "Cannot convert following data type from string to Dravent data type identifier: %s%n"},
        {.block = "No signals cyclic",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "0"}, {"SignalsDTypes", ""}, {"SignalsIndexes", " "}},
         .finished = true},
        {.block = "No signals event",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "0"}, {"FrameTiming", "event"}, {"SignalsDTypes", ""},
                 {"SignalsIndexes", " "}},
         .inputs = "1/8/ft", .finished = true},
        {.block = "No signals and empty indexes",
         .set = {{"AccessLevel", "Coded"}, {"NumberOfSignals", "0"}, {"FrameTiming", "event"}, {"SignalsDTypes", ""},
                 {"SignalsIndexes", ""}},
         .inputs = "1/8/ft", .error = "Error converting empty string to vector of uint32."},
        // The label is tested before anything is declared, converted or timed.
        {.block = "No configuration data",
         .set = {{"ConfigValid", "0"}, {"NumberOfSignals", "1"}, {"FrameLabel", "<No configuration data found>"}},
         .error = kWorkVectorTotal, .errorStep = "vgn"},
        {.block = "No transmit frame", .set = {{"NumberOfSignals", "1"}, {"FrameLabel", "<No transmit frame found>"}},
         .error = kWorkVectorTotal, .errorStep = "vgn"},
        {.block = "Empty label before the count is converted",
         .set = {{"NumberOfSignals", "abc"}, {"FrameLabel", "<>"}}, .error = kWorkVectorTotal, .errorStep = "vgn"},
        {.block = "No receive frame is a label",
         .set = {{"NumberOfSignals", "1"}, {"FrameLabel", "<No receive frame found>"}}, .inputs = "1/0/ft",
         .finished = true},
        {.block = "Count converted before the timing", .set = {{"NumberOfSignals", "x1"}, {"FrameTiming", "sometimes"}},
         .error = "Error converting string x1 to uint32."},
        {.block = "Without ConfigValid", .set = {{"NumberOfSignals", "1"}}, .drop = {"ConfigValid"},
         .error = FieldNotFound("ConfigValid")},
        {.block = "No mask data", .keys = NoMaskData("WriteFrameSignals"), .inputs = "1/0/-",
         .error = FieldNotFound("MaskType"), .errorStep = "vgn"},
        {.block = "Largest count", .set = {{"NumberOfSignals", "4294967295"}},
         .error = TooManyPorts("4294967295", "4294967295", "4294967295")},
        {.block = "Largest port count and a trigger",
         .set = {{"NumberOfSignals", "2147483647"}, {"FrameTiming", "event"}},
         .error = TooManyPorts("2147483647", "2147483647", "2147483648")},
        {.block = "Largest port count refused", .set = {{"NumberOfSignals", "2147483647"}},
         .error = "Block 'Largest port count refused' asks for 2147483647 input ports; this host allows 0 to 65536"},
        {.block = "Port count refused", .set = {{"NumberOfSignals", "1"}, {"FrameTiming", "mixed"}},
         .keys = {{"maxPortCount", 1}},
         .error = "Block 'Port count refused' asks for 2 input ports; this host allows 0 to 1"},
    };
    // kWriteIWork is passed as the two-element integer work vector that a finished write sizing
    // registers.
    const auto run = RunSizing(kWriteFrameMask, cases, kFinishedOptions, kWriteIWork);
    // As in the read test, the offset is checked on a case that sets no keys.
    EXPECT_EQ(BlockNamed(run, "Cyclic")["offsetTime"], 1.0);
}

// In the sizes-only mode the signal ports are double and "SignalsDTypes" is
// not read, while the status and trigger ports are typed, the indexes are
// converted and sizing ends as usual.
TEST(FrameSignalBlocksTest, SizesOnlyModeSkipsTheTypeList)
{
    // The model file holds two read and two write blocks sized in the sizes-only mode.
    const auto run = RunPluginModel(LoadModel("read_frame_sig_and_write_frame_sig_sizes_only.json"));
    // The run must end with exit code 1; run.error is streamed only when it does not.
    ASSERT_EQ(run.exitCode, 1) << run.error;
    // An empty SignalsIndexes still fails in this mode, after one signal port has been declared
    // with type 0.
    const std::string emptyIndexes = "Error converting empty string to vector of uint32.";
    // "Read coded" shows type 0 on its two signal ports, the double of the comment above. Its USO
    // and VSO ports keep type 8.
    ExpectSizing(run,
                 {{.block = "Read coded", .outputs = "1/0 1/0 1/8 1/8", .finished = true},
                  {.block = "Read coded with empty indexes", .outputs = "1/0", .error = emptyIndexes}},
                 kFinishedOptions, 0);
    // The write blocks follow the same pattern: type-0 signal ports and a type-8 trigger for event
    // timing.
    ExpectSizing(run,
                 {{.block = "Write coded event", .inputs = "1/0/ft 1/0/ft 1/8/ft", .finished = true},
                  {.block = "Write coded with empty indexes", .inputs = "1/0/ft", .error = emptyIndexes}},
                 kFinishedOptions, kWriteIWork);
}

// Concatenates the vectors in the order given. It builds the expected records after a parameter
// record, work-vector definitions first and index settings second.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Builds the three expected record lines of the signal-index setting. rowsAndData is "<rows>x1
// [<values>]", e.g. "2x1 [20,21]", or "0x1 []" when no indexes were converted.
std::vector<std::string> IndexSettings(const std::string& rowsAndData)
{
    return {"KFcnParamSettings {", "7 SignalsIndexes 6 " + rowsAndData, "}"};
}

// A block's code generation: its parameter record, what follows it, and the
// error it ends with.
struct RecordCase {
    // Names the block both in the built model and in the run's results; BlockNamed finds it by
    // this name.
    const char* block = "";
    Mask set = {};
    // Fields removed from the mask, used to make code generation fail with FieldNotFound.
    std::vector<std::string> drop = {};
    nlohmann::json keys = {};
    std::optional<std::string> record = {};  // nullopt: no parameter record written
    std::vector<std::string> after = {};     // the records after it
    // nullopt expects the vgn step to report no error; it is compared through TextOrNull.
    std::optional<std::string> vgnError = {};
};

// Sizes each block and generates its code, whatever the sizing ended with.
void ExpectRecords(const Mask& base, const std::vector<RecordCase>& cases)
{
    // After the model is built, a size and a vgn step are appended for every case in order. Each
    // block is generated right after its own sizing, however that sizing ended.
    nlohmann::json model = ModelOf(base, cases);
    for (const RecordCase& c : cases)
        for (const char* op : {"size", "vgn"}) model["steps"].push_back({{"op", op}, {"block", c.block}});
    const auto run = RunPluginModel(model);
    // Only exit code 2 stops the check. Errors of single blocks are compared case by case below.
    ASSERT_NE(run.exitCode, 2) << run.error;
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(StepError(run, c.block, "vgn"), TextOrNull(c.vgnError));
        auto records = Records(BlockNamed(run, c.block)["records"]);
        // An expected record must be the first one and is removed, so that the rest compares with
        // after. Without one, the whole list must equal after, which is empty by default: "Without
        // DeviceIndex" expects no records at all.
        if (c.record) {
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.front(), *c.record);
            records.erase(records.begin());
        }
        EXPECT_EQ(records, c.after);
    }
}

// The read block's record of kReadFrameMask with the given varying values.
std::string ReadRecord(const std::string& valid, const std::string& label, const std::string& n,
                       const std::string& indexes)
{
    // Field names are padded to one column, strings are quoted and numbers are bare. Only
    // ConfigValid, FrameLabel, NumberOfSignals and SignalsIndexes vary. SignalsDTypes stays empty
    // as in kReadFrameMask.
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

// The read block writes no work-vector definitions, so after holds the index settings alone.
// Quotes in FrameLabel are written as they are, giving "Brake "Status"". 4294967295 goes out as -1
// in the settings while the record keeps the text.
TEST(FrameSignalBlocksTest, ReadFrameSigRecords)
{
    // "3 7 x 9" converts up to the first non-number, giving [3,7] for four signals. "5 6 7" with
    // two signals keeps [5,6]. After a stop at label "<>", the settings still follow with "0x1
    // []".
    ExpectRecords(kReadFrameMask, {
        // The unsigned indexes go out as int32.
        {.block = "Coded",
         .set = {{"DeviceIndex", "0"}, {"FrameLabel", "Brake \"Status\""}, {"AccessLevel", "Coded"},
                 {"NumberOfSignals", "3"}, {"SignalsIndexes", "10 11 4294967295"},
                 {"SignalsDTypes", "uint16 boolean uint8"}, {"EnableUSO", "on"}},
         .record = R"(ZELMARKFunParameters {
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
)",
         .after = IndexSettings("3x1 [10,11,-1]")},
        // At most NumberOfSignals indexes; fewer go out with their own length.
        {.block = "Fewer indexes than signals", .set = {{"NumberOfSignals", "4"}, {"SignalsIndexes", "3 7 x 9"}},
         .record = ReadRecord("1", "BrakeStatus_Rx", "4", "3 7 x 9"), .after = IndexSettings("2x1 [3,7]")},
        {.block = "More indexes than signals", .set = {{"SignalsIndexes", "5 6 7"}},
         .record = ReadRecord("1", "BrakeStatus_Rx", "2", "5 6 7"), .after = IndexSettings("2x1 [5,6]")},
        // Sizing stopped before the indexes were converted: none go out.
        {.block = "Stopped at the label",
         .set = {{"ConfigValid", "0"}, {"FrameLabel", "<>"}, {"SignalsIndexes", "1 2"}},
         .record = ReadRecord("0", "<>", "2", "1 2"), .after = IndexSettings("0x1 []")},
        {.block = "Without DeviceIndex", .drop = {"DeviceIndex"}, .vgnError = FieldNotFound("DeviceIndex")},
    });
}

// The write block's two integer work-vector definitions, PrevTrigInputVal and CommitTrigger, each
// one element wide at start indexes 0 and 1. Their count 2 matches kWriteIWork and the "(= 2)" of
// kWorkVectorTotal.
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

// The write record carries FrameTiming and TriggerEdge in place of SignalsDTypes, EnableUSO and
// EnableVSO. "Mixed" is an invalid timing, so sizing fails before the indexes and the settings are
// "0x1 []". "Fewer indexes than signals" writes [8,9] for three signals with no code-generation
// error.
TEST(FrameSignalBlocksTest, WriteFrameSigRecords)
{
    // Every case with a record is followed by kWorkVector, even when sizing stopped or failed.
    // "Without TriggerEdge" writes nothing and fails with FieldNotFound.
    ExpectRecords(kWriteFrameMask, {
        // "mixed" is written as "event".
        {.block = "Mixed",
         .set = {{"AccessLevel", "Coded"}, {"FrameTiming", "mixed"}},
         .record = R"(ZELMARKFunParameters {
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
)",
         .after = Join({kWorkVector, IndexSettings("2x1 [20,21]")})},
        // Any other text goes out as entered. A sizing that stopped or failed
        // registered no integer work vector: the definitions are written and
        // then refused, and the settings still follow.
        {.block = "Invalid timing as entered",
         .set = {{"DeviceIndex", "2"}, {"NumberOfSignals", "1"}, {"SignalsIndexes", "20"}, {"FrameTiming", "Mixed"},
                 {"TriggerEdge", "falling"}},
         .record = R"(ZELMARKFunParameters {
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
)",
         .after = Join({kWorkVector, IndexSettings("0x1 []")}), .vgnError = kWorkVectorTotal},
        {.block = "Stopped at the label", .set = {{"FrameLabel", "<No transmit frame found>"}},
         .record = R"(ZELMARKFunParameters {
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
)",
         .after = Join({kWorkVector, IndexSettings("0x1 []")}), .vgnError = kWorkVectorTotal},
        {.block = "Fewer indexes than signals", .set = {{"NumberOfSignals", "3"}, {"SignalsIndexes", "8 9"}},
         .record = R"(ZELMARKFunParameters {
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
)",
         .after = Join({kWorkVector, IndexSettings("2x1 [8,9]")})},
        {.block = "Without TriggerEdge", .set = {{"FrameTiming", "event"}}, .drop = {"TriggerEdge"},
         .vgnError = FieldNotFound("TriggerEdge")},
    });
}

// The frame block's mask of `maskType` with the fields of `changes` set.
Mask FrameMask(const std::string& maskType, const Mask& changes)
{
    // Any maskType other than "ReadFrameSignals" gets the write mask.
    return With(maskType == "ReadFrameSignals" ? kReadFrameMask : kWriteFrameMask, changes);
}

// The signal-index settings that the last code generation wrote.
std::string IndexSettingsOf(const dravent::HostBlock& block)
{
    const auto& records = block.Records();
    // Only the first record named SignalsIndexes is used.
    const auto it = std::find_if(records.begin(), records.end(),
                                 [](const dravent::Record& r) { return r.name == "SignalsIndexes"; });
    // "none" marks a block whose records hold no signal-index setting.
    if (it == records.end()) return "none";
    // The row count, a colon, then each number truncated to an integer: rows 2 with 1.0 and 2.0
    // give "2: 1 2".
    std::string out = std::to_string(it->rows) + ':';
    for (double v : it->numbers) out += ' ' + std::to_string(static_cast<long long>(v));
    return out;
}

// Each sizing overwrites the members it reaches: the read block converts
// "NumberOfSignals" before its label test, the write block after it, and a
// sizing that stops before "SignalsIndexes" keeps the earlier indexes.
TEST_F(FrameSignalBlocksHostTest, MembersCarriedFromOneSizingToTheNext)
{
    struct Case {
        const char* maskType;
        std::map<std::string, std::string> first;
        std::map<std::string, std::string> second;
        const char* settings;  // rows: elements, after the second sizing
    };
    // Read, first case: the count 2 is converted before label "<>" stops sizing, so the first two
    // of the kept "1 2 3" go out. Read, second case: count 5 with kept "1 2 3" gives 3 rows, fewer
    // indexes going out with their own length. Write, third case: the label stops before the
    // count, so 3 stays. Write, fourth case: the count 2 is taken before timing "sporadic" fails.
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
        // A failed conversion of the indexes leaves the earlier ones.
        {"ReadFrameSignals", {{"NumberOfSignals", "3"}, {"SignalsIndexes", "1 2 3"}},
         {{"NumberOfSignals", "3"}, {"SignalsIndexes", ""}}, "3: 1 2 3"},
    };
    // Both sizings of one case use the same handle, so the second reaches the block the first one
    // sized. The handle grows by 1.0 per case, so cases share no block.
    double handle = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maskType) + " " + c.settings);
        auto& first = AddBlock(handle, c.maskType, FrameMask(c.maskType, c.first), "kel", 0.01);
        mdlInitializeSizes(first.S());
        // The first sizing must finish without error, so that every member it reaches is set.
        ASSERT_EQ(first.ErrorStatus(), std::nullopt);
        // The same block, sized again with other mask values.
        auto& second = AddBlock(handle, c.maskType, FrameMask(c.maskType, c.second), "kel", 0.01);
        mdlInitializeSizes(second.S());
        // Any error of the second sizing is cleared before mdlVGN, and only the written settings
        // are compared.
        second.ClearErrorStatus();
        mdlVGN(second.S());
        EXPECT_EQ(IndexSettingsOf(second), c.settings);
        handle += 1.0;
    }
}

// A record too long for the record buffer is not written. The read block
// then writes no settings; the write block goes on with its work-vector
// definitions and settings, and the record's error stays the block's.
TEST_F(FrameSignalBlocksHostTest, OverlongRecord)
{
    struct Case {
        const char* maskType;
        std::size_t recordLength;  // the whole record's length, 8200 of it the value of "QPLFile"
        std::vector<std::string> records;
    };
    // Both lengths pass the 8191-character buffer. The read block then writes no records. The
    // write block still writes its work-vector definitions and "2x1 [1,2]".
    const Case cases[] = {
        {"ReadFrameSignals", 8689, {}},
        {"WriteFrameSignals", 8663, Join({kWorkVector, IndexSettings("2x1 [1,2]")})},
    };
    double handle = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskType);
        // The 8200 characters of QPLFile alone exceed the 8191 characters of the buffer.
        auto& block = AddBlock(handle, c.maskType,
                               FrameMask(c.maskType, {{"NumberOfSignals", "2"}, {"SignalsIndexes", "1 2"},
                                                      {"QPLFile", std::string(8200, 'q')}}),
                               "kel", 0.01);
        handle += 1.0;
        mdlInitializeSizes(block.S());
        // Sizing must succeed; the record length is checked only at code generation.
        ASSERT_EQ(block.ErrorStatus(), std::nullopt);
        mdlVGN(block.S());
        EXPECT_EQ(Records(block.Records()), c.records);
        // The record's error is still the block's after mdlVGN, even though the write block goes
        // on writing.
        EXPECT_EQ(block.ErrorStatus(), "Parameter record of " + std::to_string(c.recordLength) +
                                           " characters exceeds the 8191 characters of the record buffer");
    }
}

// A count message longer than 1023 characters is cut there.
TEST_F(FrameSignalBlocksHostTest, LongTypeListMessageIsCut)
{
    // Six characters per "uint8 " need 1000 repeats to reach 6000, so the list ends with a blank.
    std::string types;
    while (types.size() < 6000) types += "uint8 ";
    // The number of types the conversion finds in that list, against NumberOfSignals 4.
    const std::size_t count = 1000;
    struct Case {
        const char* maskType;
        std::string message;
    };
    // Each message follows its block's format from the sizing tests. The type list makes both well
    // over 1023 characters.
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
                               FrameMask(c.maskType, {{"NumberOfSignals", "4"}, {"AccessLevel", "Coded"},
                                                      {"SignalsDTypes", types}, {"SignalsIndexes", "1 2 3 4"}}),
                               "kel", 0.01);
        handle += 1.0;
        mdlInitializeSizes(block.S());
        // Guards that the expected message is long enough for the cut to matter.
        ASSERT_GT(c.message.size(), 1023u);
        // Only the first 1023 characters of the full message are kept.
        EXPECT_EQ(block.ErrorStatus(), c.message.substr(0, 1023));
    }
}

} // namespace
} // namespace zelmar_test
