// The PDU pack and unpack blocks, driven through the stand-in host.
#include "report_support.h"

#include <string>

namespace zelmar_test {
namespace {

// Three signals (uint8, int16, boolean) in an 8-byte PDU.
const Mask kPackPduMask = {
    {"MaskType", "FlexRayPackPDU"}, {"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Tx"}, {"PduLength", "8"},
    {"NumberOfSignals", "3"}, {"SignalsDTypes", "uint8 int16 boolean"}, {"SignalsOffsets", "0 8 24"},
    {"SignalsEndianess", "0 1 0"}, {"QPLInitFile", "zelmar_pack_init.qpl"}, {"QPLFile", "zelmar_pack.qpl"},
};
// The unpack mask matches the pack mask field for field except mask type, PDU label and the two
// QPL file names, so both case lists can use the same overrides.
const Mask kUnpackPduMask = {
    {"MaskType", "FlexRayUnpackPDU"}, {"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Rx"}, {"PduLength", "8"},
    {"NumberOfSignals", "3"}, {"SignalsDTypes", "uint8 int16 boolean"}, {"SignalsOffsets", "0 8 24"},
    {"SignalsEndianess", "0 1 0"}, {"QPLInitFile", "zelmar_unpack_init.qpl"}, {"QPLFile", "zelmar_unpack.qpl"},
};

// Ports of the three signals and of the 8-byte PDU.
constexpr const char* kPackInputs = "1/3/ft/f32 1/4/ft/f32 1/8/ft/f32";
// A type of -1 marks a port whose type was never set, as after a failed type list.
constexpr const char* kPackUntypedInputs = "1/-1/- 1/-1/- 1/-1/-";
// Typed, but neither fed through nor flagged: the lists failed after the types.
constexpr const char* kPackUnmarkedInputs = "1/3/- 1/4/- 1/8/-";
// One output of 8 elements of id 3, which DataTypeFromName gives for uint8. The Length cases show
// that a length of 0 gives width 1 and a length of 64 gives width 64.
constexpr const char* kPduOut = "8/3";
constexpr const char* kPduIn = "8/3/ft/f32";
// One element per signal, typed 3, 4 and 8, which are uint8, int16 and boolean.
constexpr const char* kUnpackOutputs = "1/3 1/4 1/8";
constexpr const char* kUnpackUntypedOutputs = "1/-1 1/-1 1/-1";

// Each case names a block made from the pack mask, where .set overrides fields and .drop removes
// them. A length that is not a number stops the sizing before any input is declared and leaves the
// outputs at -1/-1. A bad type list leaves the inputs untyped, while a bad offset or byte-order
// list leaves them typed but unmarked. "No QPL file" finishes its sizing and fails only at the vgn
// step.
const std::vector<SizingCase>& PackCases()
{
    static const std::vector<SizingCase> cases = {
        {.block = "Three signals", .inputs = kPackInputs, .outputs = kPduOut, .finished = true},
        {.block = "Length zero", .set = {{"PduLength", "0"}}, .inputs = kPackInputs, .outputs = "1/3",
         .finished = true},
        {.block = "Length 64", .set = {{"PduLength", "64"}}, .inputs = kPackInputs, .outputs = "64/3",
         .finished = true},
        {.block = "Length not a number", .set = {{"PduLength", "abc"}}, .outputs = "-1/-1",
         .error = "Error converting string abc to uint32."},
        // Only the PDU output is declared; no input count is set.
        {.block = "Empty label", .set = {{"PduLabel", "<>"}}, .outputs = kPduOut},
        {.block = "No configuration data", .set = {{"PduLabel", "<No configuration data found>"}},
         .outputs = kPduOut},
        {.block = "Two type names", .set = {{"SignalsDTypes", "uint8 int16"}}, .inputs = kPackUntypedInputs,
         .outputs = kPduOut,
         .error = "Error in Pack PDU block: Mismatch in data type string length: String read: uint8 int16, number of "
                  "signals: 3, PDU label: BodyPdu_Tx\n"},
        {.block = "Unknown type name", .set = {{"SignalsDTypes", "uint8 double boolean"}},
         .inputs = kPackUntypedInputs, .outputs = kPduOut,
         .error = "Cannot convert following data type from string to Dravent data type identifier: double"},
        {.block = "Offsets stop at a letter", .set = {{"SignalsOffsets", "0 8 x"}}, .inputs = kPackUnmarkedInputs,
         .outputs = kPduOut,
         .error = "Error in Pack PDU block: Mismatch in signal offsets string length: String read: 0 8 x, number of "
                  "signals: 3, PDU label: BodyPdu_Tx\n"},
        {.block = "Two byte orders", .set = {{"SignalsEndianess", "0 1"}}, .inputs = kPackUnmarkedInputs,
         .outputs = kPduOut,
         .error = "Error in Pack PDU block: Mismatch in signal endianess string length: String read: 0 1, number of "
                  "signals: 3, PDU label: BodyPdu_Tx\n"},
        // The mask text goes into the message as text, never as a format.
        {.block = "Percent in the offsets", .set = {{"SignalsOffsets", "0 %s %n"}}, .inputs = kPackUnmarkedInputs,
         .outputs = kPduOut,
         .error = "Error in Pack PDU block: Mismatch in signal offsets string length: String read: 0 %s %n, number of "
                  "signals: 3, PDU label: BodyPdu_Tx\n"},
        // Only the counts are tested, not what the values mean.
        {.block = "Offsets and byte orders unchecked",
         .set = {{"SignalsDTypes", "int32 A_UINT16 int8"}, {"SignalsOffsets", "200 0 0"},
                 {"SignalsEndianess", "7 2 9"}},
         .inputs = "1/6/ft/f32 1/5/ft/f32 1/2/ft/f32", .outputs = kPduOut, .finished = true},
        {.block = "Count not a number", .set = {{"NumberOfSignals", "three"}}, .outputs = kPduOut,
         .error = "Error converting string three to uint32."},
        // Above the int range the count reaches the host negative, and the
        // host refuses it with its own error; the block adds none.
        {.block = "Count 2147483648", .set = {{"NumberOfSignals", "2147483648"}}, .outputs = kPduOut,
         .error = "Block 'Count 2147483648' asks for -2147483648 input ports; this host allows 0 to 65536"},
        {.block = "Count 4294967295", .set = {{"NumberOfSignals", "4294967295"}}, .outputs = kPduOut,
         .error = "Block 'Count 4294967295' asks for -1 input ports; this host allows 0 to 65536"},
        {.block = "No QPL file", .drop = {"QPLFile"}, .inputs = kPackInputs, .outputs = kPduOut,
         .error = FieldNotFound("QPLFile"), .errorStep = "vgn", .finished = true},
    };
    // The same static list is returned on every call, so the model built from it and the checks of
    // its report see identical cases.
    return cases;
}

// The unpack cases mirror the pack cases, with the PDU as input and the signals as outputs. Here
// only a failed type list leaves the outputs untyped; failed offsets or byte orders leave them
// typed. With four signals and three byte orders, the fourth output is still typed 7 (uint32)
// before the byte-order count fails. A length that is not a number leaves the PDU input at -1/-1.
const std::vector<SizingCase>& UnpackCases()
{
    static const std::vector<SizingCase> cases = {
        {.block = "Three signals", .inputs = kPduIn, .outputs = kUnpackOutputs, .finished = true},
        {.block = "Length zero", .set = {{"PduLength", "0"}}, .inputs = "1/3/ft/f32", .outputs = kUnpackOutputs,
         .finished = true},
        {.block = "Length 64", .set = {{"PduLength", "64"}}, .inputs = "64/3/ft/f32", .outputs = kUnpackOutputs,
         .finished = true},
        {.block = "Length not a number", .set = {{"PduLength", "abc"}}, .inputs = "-1/-1/-",
         .error = "Error converting string abc to uint32."},
        // The PDU input is marked only after the label test.
        {.block = "Empty label", .set = {{"PduLabel", "<>"}}, .inputs = "8/3/-"},
        {.block = "No configuration data", .set = {{"PduLabel", "<No configuration data found>"}}, .inputs = "8/3/-"},
        {.block = "Two type names", .set = {{"SignalsDTypes", "uint8 int16"}}, .inputs = kPduIn,
         .outputs = kUnpackUntypedOutputs,
         .error = "Error in Unpack PDU block: Mismatch in data type string length: String read: uint8 int16, number "
                  "of signals: 3, PDU label: BodyPdu_Rx\n"},
        {.block = "Unknown type name", .set = {{"SignalsDTypes", "uint8 double boolean"}}, .inputs = kPduIn,
         .outputs = kUnpackUntypedOutputs,
         .error = "Cannot convert following data type from string to Dravent data type identifier: double"},
        {.block = "Offsets stop at a letter", .set = {{"SignalsOffsets", "0 8 x"}}, .inputs = kPduIn,
         .outputs = kUnpackOutputs,
         .error = "Error in Unpack PDU block: Mismatch in signal offsets string length: String read: 0 8 x, number "
                  "of signals: 3, PDU label: BodyPdu_Rx\n"},
        // The byte-order message names the pack block.
        {.block = "Two byte orders", .set = {{"SignalsEndianess", "0 1"}}, .inputs = kPduIn,
         .outputs = kUnpackOutputs,
         .error = "Error in Pack PDU block: Mismatch in signal endianess string length: String read: 0 1, number of "
                  "signals: 3, PDU label: BodyPdu_Rx\n"},
        {.block = "Three byte orders for four signals",
         .set = {{"NumberOfSignals", "4"}, {"SignalsDTypes", "uint8 int16 boolean uint32"},
                 {"SignalsOffsets", "0 8 24 32"}},
         .inputs = kPduIn, .outputs = "1/3 1/4 1/8 1/7",
         .error = "Error in Pack PDU block: Mismatch in signal endianess string length: String read: 0 1 0, number "
                  "of signals: 4, PDU label: BodyPdu_Rx\n"},
        {.block = "Percent in the offsets", .set = {{"SignalsOffsets", "0 %s %n"}}, .inputs = kPduIn,
         .outputs = kUnpackOutputs,
         .error = "Error in Unpack PDU block: Mismatch in signal offsets string length: String read: 0 %s %n, number "
                  "of signals: 3, PDU label: BodyPdu_Rx\n"},
        {.block = "Offsets and byte orders unchecked",
         .set = {{"SignalsDTypes", "int32 A_UINT16 int8"}, {"SignalsOffsets", "200 0 0"},
                 {"SignalsEndianess", "7 2 9"}},
         .inputs = kPduIn, .outputs = "1/6 1/5 1/2", .finished = true},
        {.block = "Count not a number", .set = {{"NumberOfSignals", "three"}}, .inputs = kPduIn,
         .error = "Error converting string three to uint32."},
        {.block = "Count 2147483648", .set = {{"NumberOfSignals", "2147483648"}}, .inputs = kPduIn,
         .error = "Block 'Count 2147483648' asks for -2147483648 output ports; this host allows 0 to 65536"},
        {.block = "Count 4294967295", .set = {{"NumberOfSignals", "4294967295"}}, .inputs = kPduIn,
         .error = "Block 'Count 4294967295' asks for -1 output ports; this host allows 0 to 65536"},
        {.block = "No QPL file", .drop = {"QPLFile"}, .inputs = kPduIn, .outputs = kUnpackOutputs,
         .error = FieldNotFound("QPLFile"), .errorStep = "vgn", .finished = true},
    };
    return cases;
}

// The report of the model made from the pack mask and all pack cases is checked block by block
// against those same cases.
TEST(PackPduTest, SizingAndCountMessages)
{
    ExpectRun(RunOnce(kPackPduMask, PackCases()), PackCases(), kFinishedOptions, 0);
}

TEST(UnpackPduTest, SizingAndCountMessages)
{
    ExpectRun(RunOnce(kUnpackPduMask, UnpackCases()), UnpackCases(), kFinishedOptions, 0);
}

// The parameter settings of a block: the records after its parameter record.
std::vector<std::string> Settings(const ReportJson& records)
{
    auto all = Records(records);
    if (!all.empty()) all.erase(all.begin());
    return all;
}

// Settings of three vectors: offsets, byte orders (int32) and element sizes
// (int8), each given as its elements, e.g. "[0,8,24]".
std::vector<std::string> SettingsOf(const char* offsets, const char* byteOrders, const char* sizes)
{
    // Formats one vector setting. "SignalsOffset" with type 6 and "[0,8,24]" becomes "7
    // SignalsOffset 6 3x1 [0,8,24]", where the 3 is the size of the parsed JSON array; "[]" gives
    // 0x1.
    auto vector = [](const char* name, int dataType, const char* data) {
        return std::string("7 ") + name + ' ' + std::to_string(dataType) + ' ' +
               std::to_string(nlohmann::json::parse(data).size()) + "x1 " + data;
    };
    // The settings sit between an opening and a closing record, in the order offsets, byte orders,
    // element sizes.
    return {"KFcnParamSettings {", vector("SignalsOffset", 6, offsets), vector("SignalsEndianess", 6, byteOrders),
            vector("SignalsDTypeSize", 2, sizes), "}"};
}

TEST(PackUnpackPduTest, RecordAndSignalVectors)
{
    // The value columns: after 27 characters, the PDU label after 25.
    const ReportJson& packRecords = BlockNamed(RunOnce(kPackPduMask, PackCases()), "Three signals")["records"];
    ASSERT_FALSE(packRecords.empty());
    // The parameter record holds only mask type, validity, label, signal count and the two QPL
    // files. PduLength and the three signal lists are not written into it.
    EXPECT_EQ(packRecords[0]["text"], R"(ZELMARKFunParameters {
        MaskType           "FlexRayPackPDU"
        ConfigValid        1
        PduLabel         "BodyPdu_Tx"
        NumberOfSignals    3
        QPLInitFile        "zelmar_pack_init.qpl"
        QPLFile            "zelmar_pack.qpl"
      }
)");
    const ReportJson& unpackRecords = BlockNamed(RunOnce(kUnpackPduMask, UnpackCases()), "Three signals")["records"];
    ASSERT_FALSE(unpackRecords.empty());
    EXPECT_EQ(unpackRecords[0]["text"], R"(ZELMARKFunParameters {
        MaskType           "FlexRayUnpackPDU"
        ConfigValid        1
        PduLabel         "BodyPdu_Rx"
        NumberOfSignals    3
        QPLInitFile        "zelmar_unpack_init.qpl"
        QPLFile            "zelmar_unpack.qpl"
      }
)");

    struct Case {
        const char* block;
        std::vector<std::string> settings;
    };
    // Every block named here exists in both the pack and the unpack cases, so one table serves
    // both runs. A failed vgn step, as for "No QPL file", leaves no settings at all, unlike a
    // sizing stopped at the label.
    const Case cases[] = {
        // uint8, int16, boolean: 1, 2 and 1 bytes.
        {"Three signals", SettingsOf("[0,8,24]", "[0,1,0]", "[1,2,1]")},
        // int32, uint16, int8; values the block does not interpret.
        {"Offsets and byte orders unchecked", SettingsOf("[200,0,0]", "[7,2,9]", "[4,2,1]")},
        // Stopped at the label before any signal was stored.
        {"Empty label", SettingsOf("[]", "[]", "[]")},
        // The host refused the port count: code generation skips the block.
        {"Count 4294967295", {}},
        {"No QPL file", {}},
    };
    // RunOnce returns an lvalue, so the two reports are iterated by address without being copied.
    for (const auto* run : {&RunOnce(kPackPduMask, PackCases()), &RunOnce(kUnpackPduMask, UnpackCases())})
        for (const Case& c : cases) EXPECT_EQ(Settings(BlockNamed(*run, c.block)["records"]), c.settings) << c.block;
}

TEST(PackUnpackPduSizesOnlyTest, ReadsNoList)
{
    const auto run = RunPluginModel(LoadModel("pack_pdu_unpack_pdu_sizes_only.json"));
    // The saved model must run without error; on failure, the error text and the table are printed
    // before any block is read.
    ASSERT_EQ(run.exitCode, 0) << run.error << run.table;
    // Signals are double and unmarked; the unpack block's PDU input keeps its
    // mark. The lists are neither read nor converted, so missing or bad
    // ones pass.
    const std::vector<SizingCase> cases = {
        {.block = "Pack", .inputs = "1/0/- 1/0/- 1/0/-", .outputs = kPduOut, .finished = true},
        {.block = "Unpack", .inputs = kPduIn, .outputs = "1/0 1/0 1/0", .finished = true},
        {.block = "Pack, lists not read", .inputs = "1/0/- 1/0/- 1/0/-", .outputs = kPduOut, .finished = true},
        {.block = "Unpack, lists not read", .inputs = kPduIn, .outputs = "1/0 1/0 1/0", .finished = true},
    };
    ExpectSizing(run, cases, kFinishedOptions, 0);
    // The signal count is stored, the vectors stay empty: none goes out
    // longer than it is.
    for (const SizingCase& c : cases)
        EXPECT_EQ(Settings(BlockNamed(run, c.block)["records"]), SettingsOf("[]", "[]", "[]")) << c.block;
}

TEST(PackUnpackPduSettingsTest, SettingsAfterAFailedSizingStayWithinTheVectors)
{
    // Each block fails at a list after storing 4 signals; code generation
    // then finds vectors shorter than the count.
    const Mask fourSignals = {{"NumberOfSignals", "4"}, {"SignalsDTypes", "uint8 int16 boolean uint32"}};
    // Both blocks carry four signals and four type names. The pack block also gets four offsets,
    // so its sizing fails at the three byte orders. The unpack block keeps three offsets and fails
    // there. Both blocks are sized before either one is generated.
    const nlohmann::json model = {
        {"execSystem", ExecSystemOn("kel")},
        {"blocks",
         {ModelBlock("Pack, byte orders short", With(kPackPduMask, fourSignals), {{"SignalsOffsets", "0 8 24 32"}},
                     {}, nullptr),
          ModelBlock("Unpack, offsets short", With(kUnpackPduMask, fourSignals), {}, {}, nullptr)}},
        {"steps",
         {{{"op", "size"}, {"block", "Pack, byte orders short"}},
          {{"op", "size"}, {"block", "Unpack, offsets short"}},
          {{"op", "vgn"}, {"block", "Pack, byte orders short"}},
          {{"op", "vgn"}, {"block", "Unpack, offsets short"}}}},
    };
    const auto run = RunPluginModel(model);
    // The failed sizings make the run end with exit code 1.
    ASSERT_EQ(run.exitCode, 1) << run.error;
    struct Case {
        const char* block;
        std::vector<std::string> settings;
    };
    // The pack block keeps the four offsets it stored and writes empty byte-order and size
    // vectors. The unpack block, which failed at the offsets, writes all three vectors empty.
    const Case cases[] = {
        {"Pack, byte orders short", SettingsOf("[0,8,24,32]", "[]", "[]")},
        {"Unpack, offsets short", SettingsOf("[]", "[]", "[]")},
    };
    for (const Case& c : cases) {
        const ReportJson& block = BlockNamed(run, c.block);
        // The error stays recorded at the size step, while the settings come from the vgn step
        // that follows.
        EXPECT_EQ(block["errorStep"], "size") << c.block;
        EXPECT_EQ(Settings(block["records"]), c.settings) << c.block;
    }
}

TEST(PackUnpackPduMessageTest, LongListInACountMessageIsCutAt1023Characters)
{
    std::string names;
    // 1000 repetitions of "uint8 " make a 6000-character type list for a block of three signals.
    // The count message that quotes this list therefore runs past 1023 characters.
    for (int i = 0; i < 1000; ++i) names += "uint8 ";
    struct Case {
        const Mask* mask;
        std::string message;
    };
    const Case cases[] = {
        {&kPackPduMask, "Error in Pack PDU block: Mismatch in data type string length: String read: " + names +
                            ", number of signals: 3, PDU label: BodyPdu_Tx\n"},
        {&kUnpackPduMask, "Error in Unpack PDU block: Mismatch in data type string length: String read: " + names +
                              ", number of signals: 3, PDU label: BodyPdu_Rx\n"},
    };
    for (const Case& c : cases) {
        // Each run holds a single block, "Long list", made from the mask with only its type list
        // replaced.
        const auto run = RunPluginModel(
            ModelOf(*c.mask, std::vector<SizingCase>{{.block = "Long list", .set = {{"SignalsDTypes", names}}}}));
        ASSERT_EQ(run.exitCode, 1) << run.error;
        // Ensures that the full message really exceeds the limit, so the cut is exercised.
        ASSERT_GT(c.message.size(), 1023u);
        // The report holds exactly the first 1023 characters of the full message, so the label and
        // the closing newline are lost.
        EXPECT_EQ(BlockNamed(run, "Long list")["error"], c.message.substr(0, 1023)) << c.mask->at("MaskType");
    }
}

} // namespace
} // namespace zelmar_test
