// The PDU read and write blocks, driven through the stand-in host.
#include "model_report.h"
#include "plugin_fixture.h"

#include <string>

namespace zelmar_test {
namespace {

using ojson = nlohmann::ordered_json;

constexpr const char* kPdu8 = R"([{"width":8,"dataType":3}])";
constexpr const char* kPdu8AndFlag = R"([{"width":8,"dataType":3},{"width":1,"dataType":8}])";

class ReadPduTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = RunPluginModel(LoadModel("read_pdu_blocks.json")); }
    static dravent::RunResult run_;
};
dravent::RunResult ReadPduTest::run_;

TEST_F(ReadPduTest, OutputsFromCheckBoxesAndLength)
{
    ASSERT_EQ(run_.exitCode, 1) << run_.error;
    const SizingCase cases[] = {
        {"Both off", nullptr, nullptr, "[]", kPdu8, true},
        {"Update bit only", nullptr, nullptr, "[]", kPdu8AndFlag, true},
        {"Status only", nullptr, nullptr, "[]", kPdu8AndFlag, true},
        {"Both on", nullptr, nullptr, "[]",
         R"([{"width":8,"dataType":3},{"width":1,"dataType":8},{"width":1,"dataType":8}])", true},
        // "On" and "on " are off.
        {"Check boxes not exactly on", nullptr, nullptr, "[]", kPdu8, true},
        {"Length zero", nullptr, nullptr, "[]", R"([{"width":1,"dataType":3}])", true},
        {"Length 64", nullptr, nullptr, "[]", R"([{"width":64,"dataType":3}])", true},
        // The optional output is declared before the length is read; the PDU
        // port then stays unset.
        {"Length empty", "Error converting empty string to uint32.", "size", "[]",
         R"([{"width":-1,"dataType":-1},{"width":1,"dataType":8}])", false},
        {"Length not a number", "Error converting string eight to uint32.", "size", "[]",
         R"([{"width":-1,"dataType":-1}])", false},
        // A placeholder label keeps the ports but ends the sizing.
        {"No configuration data", nullptr, nullptr, "[]", kPdu8AndFlag, false},
        {"Empty label", nullptr, nullptr, "[]", kPdu8, false},
        {"Receive label is ordinary", nullptr, nullptr, "[]", kPdu8, true},
        // The input count comes before the parameter count.
        {"Three dialog parameters", "2 input args expected, 3 passed", "size", "[]", "[]", false},
        {"No signal index", "Unable to find variable or field \"SignalIndex\" in the k-function parameters", "vgn",
         "[]", kPdu8, true},
        // Three outputs against a host that takes two: the host's error, none of the block's.
        {"Output count refused", "Block 'Output count refused' asks for 3 output ports; this host allows 0 to 2",
         "size", "[]", "[]", false},
        {"Record refused", nullptr, nullptr, "[]", kPdu8, true},
    };
    for (const SizingCase& c : cases) ExpectSizing(run_, c, 1);
}

TEST_F(ReadPduTest, RecordRepeatsTheMaskTexts)
{
    struct Case {
        const char* block;
        const char* record;
    };
    // The value columns differ from line to line: after 30 characters as a
    // rule, 28 for the PDU label, index and length, 29 and 33 for the check
    // boxes.
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        // The record is the block's only write.
        const ojson& records = BlockNamed(run_, c.block)["records"];
        ASSERT_EQ(records.size(), 1u) << c.block;
        EXPECT_EQ(records[0]["text"], c.record) << c.block;
    }
    EXPECT_EQ(BlockNamed(run_, "No signal index")["records"], ojson::array());
    EXPECT_EQ(BlockNamed(run_, "Record refused")["records"], ojson::array());
}

class WritePduTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = RunPluginModel(LoadModel("write_pdu_blocks.json")); }
    static dravent::RunResult run_;
};
dravent::RunResult WritePduTest::run_;

TEST_F(WritePduTest, InputFromLengthAndLabel)
{
    ASSERT_EQ(run_.exitCode, 1) << run_.error;
    const SizingCase cases[] = {
        {"Eight bytes", nullptr, nullptr, R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":32}])", "[]",
         true},
        {"Length zero", nullptr, nullptr, R"([{"width":1,"dataType":3,"directFeedthrough":true,"flags":32}])", "[]",
         true},
        // Feedthrough and data type are set before the length is read.
        {"Length empty", "Error converting empty string to uint32.", "size",
         R"([{"width":-1,"dataType":3,"directFeedthrough":true,"flags":0}])", "[]", false},
        {"Length not a number", "Error converting string eight to uint32.", "size",
         R"([{"width":-1,"dataType":3,"directFeedthrough":true,"flags":0}])", "[]", false},
        // The port flag follows the label test.
        {"No configuration data", nullptr, nullptr,
         R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":0}])", "[]", false},
        {"Empty label", nullptr, nullptr, R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":0}])", "[]",
         false},
        {"Receive label is ordinary", nullptr, nullptr,
         R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":32}])", "[]", true},
        // Both port counts come before the parameter count.
        {"Three dialog parameters", "2 input args expected, 3 passed", "size",
         R"([{"width":-1,"dataType":-1,"directFeedthrough":false,"flags":0}])", "[]", false},
        {"No QPL file", "Unable to find variable or field \"QPLFile\" in the k-function parameters", "vgn",
         R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":32}])", "[]", true},
        // A refused input count ends the sizing before the parameter count is tested.
        {"Input count refused", "Block 'Input count refused' asks for 1 input port; this host allows 0 to 0", "size",
         "[]", "[]", false},
        {"Record refused", nullptr, nullptr, R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":32}])",
         "[]", true},
    };
    for (const SizingCase& c : cases) ExpectSizing(run_, c, 1);
}

TEST_F(WritePduTest, RecordQuotesTheLength)
{
    struct Case {
        const char* block;
        const char* record;
    };
    // "PduLength" in quotes after 24 characters; the mask has no
    // "SignalIndex", which this block never reads.
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const ojson& records = BlockNamed(run_, c.block)["records"];
        ASSERT_EQ(records.size(), 1u) << c.block;
        EXPECT_EQ(records[0]["text"], c.record) << c.block;
    }
    EXPECT_EQ(BlockNamed(run_, "No QPL file")["records"], ojson::array());
    EXPECT_EQ(BlockNamed(run_, "Record refused")["records"], ojson::array());
}

using ReadWritePduFixtureTest = PluginTest;

TEST_F(ReadWritePduFixtureTest, RegisterCountOnlyAtTheEndOfSizing)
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
