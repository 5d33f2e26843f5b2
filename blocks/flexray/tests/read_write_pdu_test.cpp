// The PDU read and write blocks, driven through the stand-in host.
#include "report_support.h"

#include <string>

namespace zelmar_test {
namespace {

const Mask kReadPduMask = {
    {"MaskType", "FlexRayReadPDU"}, {"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Rx"}, {"PduIndex", "2"},
    {"PduLength", "8"}, {"SignalIndex", "30"}, {"EnableUSO", "off"}, {"EnableUpdtBit", "off"},
    {"QPLInitFile", "zelmar_readpdu_init.qpl"}, {"QPLFile", "zelmar_readpdu.qpl"}, {"DeviceIndex", "0"},
};
const Mask kWritePduMask = {
    {"MaskType", "FlexRayWritePDU"}, {"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Tx"}, {"PduIndex", "3"},
    {"PduLength", "8"}, {"QPLInitFile", "zelmar_writepdu_init.qpl"}, {"QPLFile", "zelmar_writepdu.qpl"},
    {"DeviceIndex", "0"},
};

// The integer work vector of both blocks: one element.
constexpr int kPduIWork = 1;

const std::vector<SizingCase>& ReadPduCases()
{
    static const std::vector<SizingCase> cases = {
        {.block = "Both off", .outputs = "8/3", .finished = true},
        {.block = "Update bit only", .set = {{"EnableUpdtBit", "on"}}, .outputs = "8/3 1/8", .finished = true},
        {.block = "Status only", .set = {{"EnableUSO", "on"}}, .outputs = "8/3 1/8", .finished = true},
        {.block = "Both on", .set = {{"EnableUSO", "on"}, {"EnableUpdtBit", "on"}}, .outputs = "8/3 1/8 1/8",
         .finished = true},
        // "On" and "on " are off.
        {.block = "Check boxes not exactly on", .set = {{"EnableUSO", "On"}, {"EnableUpdtBit", "on "}},
         .outputs = "8/3", .finished = true},
        {.block = "Length zero", .set = {{"PduLength", "0"}}, .outputs = "1/3", .finished = true},
        {.block = "Length 64", .set = {{"PduLength", "64"}}, .outputs = "64/3", .finished = true},
        // The optional output is declared before the length is read; the PDU
        // port then stays unset.
        {.block = "Length empty", .set = {{"PduLength", ""}, {"EnableUSO", "on"}}, .outputs = "-1/-1 1/8",
         .error = "Error converting empty string to uint32."},
        {.block = "Length not a number", .set = {{"PduLength", "eight"}}, .outputs = "-1/-1",
         .error = "Error converting string eight to uint32."},
        // A placeholder label keeps the ports but ends the sizing.
        {.block = "No configuration data",
         .set = {{"PduLabel", "<No configuration data found>"}, {"EnableUpdtBit", "on"}}, .outputs = "8/3 1/8"},
        {.block = "Empty label", .set = {{"PduLabel", "<>"}}, .outputs = "8/3"},
        {.block = "Receive label is ordinary", .set = {{"PduLabel", "<No receive frame found>"}}, .outputs = "8/3",
         .finished = true},
        // Not read while sizing, only for the record.
        {.block = "No signal index", .drop = {"SignalIndex"}, .outputs = "8/3", .error = FieldNotFound("SignalIndex"),
         .errorStep = "vgn", .finished = true},
        // Three outputs against a host that takes two: the host's error, none of the block's.
        {.block = "Output count refused", .set = {{"EnableUSO", "on"}, {"EnableUpdtBit", "on"}},
         .keys = {{"maxPortCount", 2}},
         .error = "Block 'Output count refused' asks for 3 output ports; this host allows 0 to 2"},
    };
    return cases;
}

const std::vector<SizingCase>& WritePduCases()
{
    static const std::vector<SizingCase> cases = {
        {.block = "Eight bytes", .inputs = "8/3/ft/f32", .finished = true},
        {.block = "Length zero", .set = {{"PduLength", "0"}}, .inputs = "1/3/ft/f32", .finished = true},
        // Feedthrough and data type are set before the length is read.
        {.block = "Length empty", .set = {{"PduLength", ""}}, .inputs = "-1/3/ft",
         .error = "Error converting empty string to uint32."},
        {.block = "Length not a number", .set = {{"PduLength", "eight"}}, .inputs = "-1/3/ft",
         .error = "Error converting string eight to uint32."},
        // The port flag follows the label test.
        {.block = "No configuration data", .set = {{"PduLabel", "<No configuration data found>"}},
         .inputs = "8/3/ft"},
        {.block = "Empty label", .set = {{"PduLabel", "<>"}}, .inputs = "8/3/ft"},
        {.block = "Receive label is ordinary", .set = {{"PduLabel", "<No receive frame found>"}},
         .inputs = "8/3/ft/f32", .finished = true},
        {.block = "No QPL file", .drop = {"QPLFile"}, .inputs = "8/3/ft/f32", .error = FieldNotFound("QPLFile"),
         .errorStep = "vgn", .finished = true},
    };
    return cases;
}

// The parameter record of each block, its only write.
struct RecordCase {
    const char* block;
    const char* record;  // null: nothing written
};

void ExpectRecords(const dravent::RunResult& run, const std::vector<RecordCase>& cases)
{
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(Records(BlockNamed(run, c.block)["records"]),
                  c.record ? std::vector<std::string>{c.record} : std::vector<std::string>{});
    }
}

TEST(ReadPduTest, OutputsFromCheckBoxesAndLength)
{
    ExpectRun(RunOnce(kReadPduMask, ReadPduCases()), ReadPduCases(), kFinishedOptions, kPduIWork);
}

TEST(WritePduTest, InputFromLengthAndLabel)
{
    ExpectRun(RunOnce(kWritePduMask, WritePduCases()), WritePduCases(), kFinishedOptions, kPduIWork);
}

// The value columns differ from line to line: after 30 characters as a rule,
// 28 for the PDU label, index and length, 29 and 33 for the check boxes.
TEST(ReadPduTest, RecordRepeatsTheMaskTexts)
{
    ExpectRecords(RunOnce(kReadPduMask, ReadPduCases()), {
        {"Both on", R"(ZELMARKFunParameters {
        MaskType              "FlexRayReadPDU"
        ConfigValid           1
        DeviceIndex           0
        PduLabel            "BodyPdu_Rx"
        PduIndex            2
        PduLength           8
        EnableUSO            "on"
        EnableUpdtBit            "on"
        SignalIndex           30
        QPLInitFile           "zelmar_readpdu_init.qpl"
        QPLFile               "zelmar_readpdu.qpl"
      }
)"},
        // The port is 1 wide; the record keeps the 0 as entered.
        {"Length zero", R"(ZELMARKFunParameters {
        MaskType              "FlexRayReadPDU"
        ConfigValid           1
        DeviceIndex           0
        PduLabel            "BodyPdu_Rx"
        PduIndex            2
        PduLength           0
        EnableUSO            "off"
        EnableUpdtBit            "off"
        SignalIndex           30
        QPLInitFile           "zelmar_readpdu_init.qpl"
        QPLFile               "zelmar_readpdu.qpl"
      }
)"},
        // Written although the sizing stopped at the label.
        {"Empty label", R"(ZELMARKFunParameters {
        MaskType              "FlexRayReadPDU"
        ConfigValid           1
        DeviceIndex           0
        PduLabel            "<>"
        PduIndex            2
        PduLength           8
        EnableUSO            "off"
        EnableUpdtBit            "off"
        SignalIndex           30
        QPLInitFile           "zelmar_readpdu_init.qpl"
        QPLFile               "zelmar_readpdu.qpl"
      }
)"},
        {"No signal index", nullptr},
    });
}

// "PduLength" in quotes after 24 characters; the mask has no "SignalIndex",
// which this block never reads.
TEST(WritePduTest, RecordQuotesTheLength)
{
    ExpectRecords(RunOnce(kWritePduMask, WritePduCases()), {
        {"Eight bytes", R"(ZELMARKFunParameters {
        MaskType              "FlexRayWritePDU"
        ConfigValid           1
        DeviceIndex           0
        PduLabel            "BodyPdu_Tx"
        PduIndex            3
        PduLength       "8"
        QPLInitFile           "zelmar_writepdu_init.qpl"
        QPLFile               "zelmar_writepdu.qpl"
      }
)"},
        {"Length zero", R"(ZELMARKFunParameters {
        MaskType              "FlexRayWritePDU"
        ConfigValid           1
        DeviceIndex           0
        PduLabel            "BodyPdu_Tx"
        PduIndex            3
        PduLength       "0"
        QPLInitFile           "zelmar_writepdu_init.qpl"
        QPLFile               "zelmar_writepdu.qpl"
      }
)"},
        {"No QPL file", nullptr},
    });
}

using ReadWritePduHostTest = PluginTest;

TEST_F(ReadWritePduHostTest, RegisterCountOnlyAtTheEndOfSizing)
{
    struct Case {
        const char* maskType;
        const char* label;
        std::vector<int> calls;
    };
    const Case cases[] = {
        {"FlexRayReadPDU", "BodyPdu", {0}},
        {"FlexRayReadPDU", "<>", {}},
        {"FlexRayWritePDU", "BodyPdu", {0}},
        {"FlexRayWritePDU", "<No configuration data found>", {}},
    };
    double handle = 7.5;
    for (const Case& c : cases) {
        auto& block = AddBlock(handle++, c.maskType,
                               {{"PduLabel", c.label}, {"PduLength", "8"}, {"EnableUSO", "off"},
                                {"EnableUpdtBit", "off"}});
        mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), std::nullopt) << c.maskType << " " << c.label;
        EXPECT_EQ(block.RegisterCountCalls(), c.calls) << c.maskType << " " << c.label;
    }
}

} // namespace
} // namespace zelmar_test
