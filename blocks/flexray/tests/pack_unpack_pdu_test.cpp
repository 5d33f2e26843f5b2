// The PDU pack and unpack blocks, driven through the stand-in host.
#include "model_report.h"
#include "plugin_fixture.h"

#include "dravent/block_structure.h"

#include <string>

namespace zelmar_test {
namespace {

using ojson = nlohmann::ordered_json;

// Ports of the three-signal mask (uint8, int16, boolean) with an 8-byte PDU.
constexpr const char* kPackInputs =
    R"([{"width":1,"dataType":3,"directFeedthrough":true,"flags":32},
        {"width":1,"dataType":4,"directFeedthrough":true,"flags":32},
        {"width":1,"dataType":8,"directFeedthrough":true,"flags":32}])";
constexpr const char* kPackUntypedInputs =
    R"([{"width":1,"dataType":-1,"directFeedthrough":false,"flags":0},
        {"width":1,"dataType":-1,"directFeedthrough":false,"flags":0},
        {"width":1,"dataType":-1,"directFeedthrough":false,"flags":0}])";
// Typed, but neither fed through nor flagged: the lists failed after the types.
constexpr const char* kPackUnmarkedInputs =
    R"([{"width":1,"dataType":3,"directFeedthrough":false,"flags":0},
        {"width":1,"dataType":4,"directFeedthrough":false,"flags":0},
        {"width":1,"dataType":8,"directFeedthrough":false,"flags":0}])";
constexpr const char* kPduOut = R"([{"width":8,"dataType":3}])";

constexpr const char* kPduIn = R"([{"width":8,"dataType":3,"directFeedthrough":true,"flags":32}])";
constexpr const char* kUnpackOutputs =
    R"([{"width":1,"dataType":3},{"width":1,"dataType":4},{"width":1,"dataType":8}])";
constexpr const char* kUnpackUntypedOutputs =
    R"([{"width":1,"dataType":-1},{"width":1,"dataType":-1},{"width":1,"dataType":-1}])";

class PackPduTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = RunPluginModel(LoadModel("pack_pdu_blocks.json")); }
    static dravent::RunResult run_;
};
dravent::RunResult PackPduTest::run_;

TEST_F(PackPduTest, SizingAndCountMessages)
{
    ASSERT_EQ(run_.exitCode, 1) << run_.error;
    const SizingCase cases[] = {
        {"Three signals", nullptr, nullptr, kPackInputs, kPduOut, true},
        {"Length zero", nullptr, nullptr, kPackInputs, R"([{"width":1,"dataType":3}])", true},
        {"Length 64", nullptr, nullptr, kPackInputs, R"([{"width":64,"dataType":3}])", true},
        {"Length not a number", "Error converting string abc to uint32.", "size", "[]",
         R"([{"width":-1,"dataType":-1}])", false},
        // Only the PDU output is declared; no input count is set.
        {"Empty label", nullptr, nullptr, "[]", kPduOut, false},
        {"No configuration data", nullptr, nullptr, "[]", kPduOut, false},
        {"Two type names",
         "Error in Pack PDU block: Mismatch in data type string length: String read: uint8 int16, number of "
         "signals: 3, PDU label: BodyPdu_Tx\n",
         "size", kPackUntypedInputs, kPduOut, false},
        {"Unknown type name", "Cannot convert following data type from string to Dravent data type identifier: double",
         "size", kPackUntypedInputs, kPduOut, false},
        {"Offsets stop at a letter",
         "Error in Pack PDU block: Mismatch in signal offsets string length: String read: 0 8 x, number of signals: "
         "3, PDU label: BodyPdu_Tx\n",
         "size", kPackUnmarkedInputs, kPduOut, false},
        {"Two byte orders",
         "Error in Pack PDU block: Mismatch in signal endianess string length: String read: 0 1, number of signals: "
         "3, PDU label: BodyPdu_Tx\n",
         "size", kPackUnmarkedInputs, kPduOut, false},
        // The mask text goes into the message as text, never as a format.
        {"Percent in the offsets",
         "Error in Pack PDU block: Mismatch in signal offsets string length: String read: 0 %s %n, number of "
         "signals: 3, PDU label: BodyPdu_Tx\n",
         "size", kPackUnmarkedInputs, kPduOut, false},
        // Only the counts are tested, not what the values mean.
        {"Offsets and byte orders unchecked", nullptr, nullptr,
         R"([{"width":1,"dataType":6,"directFeedthrough":true,"flags":32},
             {"width":1,"dataType":5,"directFeedthrough":true,"flags":32},
             {"width":1,"dataType":2,"directFeedthrough":true,"flags":32}])",
         kPduOut, true},
        {"Count not a number", "Error converting string three to uint32.", "size", "[]", kPduOut, false},
        // Above the int range the count reaches the host negative, and the
        // host refuses it with its own error; the block adds none.
        {"Count 2147483648", "Block 'Count 2147483648' asks for -2147483648 input ports; this host allows 0 to 65536",
         "size", "[]", kPduOut, false},
        {"Count 4294967295", "Block 'Count 4294967295' asks for -1 input ports; this host allows 0 to 65536", "size",
         "[]", kPduOut, false},
        // The parameter count is tested before any port is declared.
        {"Three dialog parameters", "2 input args expected, 3 passed", "size", "[]", "[]", false},
        {"No QPL file", "Unable to find variable or field \"QPLFile\" in the k-function parameters", "vgn",
         kPackInputs, kPduOut, true},
        {"Record refused", nullptr, nullptr, kPackInputs, kPduOut, true},
    };
    for (const SizingCase& c : cases) ExpectSizing(run_, c, 0);
}

class UnpackPduTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = RunPluginModel(LoadModel("unpack_pdu_blocks.json")); }
    static dravent::RunResult run_;
};
dravent::RunResult UnpackPduTest::run_;

TEST_F(UnpackPduTest, SizingAndCountMessages)
{
    ASSERT_EQ(run_.exitCode, 1) << run_.error;
    const SizingCase cases[] = {
        {"Three signals", nullptr, nullptr, kPduIn, kUnpackOutputs, true},
        {"Length zero", nullptr, nullptr, R"([{"width":1,"dataType":3,"directFeedthrough":true,"flags":32}])",
         kUnpackOutputs, true},
        {"Length 64", nullptr, nullptr, R"([{"width":64,"dataType":3,"directFeedthrough":true,"flags":32}])",
         kUnpackOutputs, true},
        {"Length not a number", "Error converting string abc to uint32.", "size",
         R"([{"width":-1,"dataType":-1,"directFeedthrough":false,"flags":0}])", "[]", false},
        // The PDU input is marked only after the label test.
        {"Empty label", nullptr, nullptr, R"([{"width":8,"dataType":3,"directFeedthrough":false,"flags":0}])", "[]",
         false},
        {"No configuration data", nullptr, nullptr,
         R"([{"width":8,"dataType":3,"directFeedthrough":false,"flags":0}])", "[]", false},
        {"Two type names",
         "Error in Unpack PDU block: Mismatch in data type string length: String read: uint8 int16, number of "
         "signals: 3, PDU label: BodyPdu_Rx\n",
         "size", kPduIn, kUnpackUntypedOutputs, false},
        {"Unknown type name", "Cannot convert following data type from string to Dravent data type identifier: double",
         "size", kPduIn, kUnpackUntypedOutputs, false},
        {"Offsets stop at a letter",
         "Error in Unpack PDU block: Mismatch in signal offsets string length: String read: 0 8 x, number of "
         "signals: 3, PDU label: BodyPdu_Rx\n",
         "size", kPduIn, kUnpackOutputs, false},
        // The byte-order message names the pack block.
        {"Two byte orders",
         "Error in Pack PDU block: Mismatch in signal endianess string length: String read: 0 1, number of signals: "
         "3, PDU label: BodyPdu_Rx\n",
         "size", kPduIn, kUnpackOutputs, false},
        {"Three byte orders for four signals",
         "Error in Pack PDU block: Mismatch in signal endianess string length: String read: 0 1 0, number of "
         "signals: 4, PDU label: BodyPdu_Rx\n",
         "size", kPduIn,
         R"([{"width":1,"dataType":3},{"width":1,"dataType":4},{"width":1,"dataType":8},{"width":1,"dataType":7}])",
         false},
        {"Percent in the offsets",
         "Error in Unpack PDU block: Mismatch in signal offsets string length: String read: 0 %s %n, number of "
         "signals: 3, PDU label: BodyPdu_Rx\n",
         "size", kPduIn, kUnpackOutputs, false},
        {"Offsets and byte orders unchecked", nullptr, nullptr, kPduIn,
         R"([{"width":1,"dataType":6},{"width":1,"dataType":5},{"width":1,"dataType":2}])", true},
        {"Count not a number", "Error converting string three to uint32.", "size", kPduIn, "[]", false},
        {"Count 2147483648",
         "Block 'Count 2147483648' asks for -2147483648 output ports; this host allows 0 to 65536", "size", kPduIn,
         "[]", false},
        {"Count 4294967295", "Block 'Count 4294967295' asks for -1 output ports; this host allows 0 to 65536", "size",
         kPduIn, "[]", false},
        {"Three dialog parameters", "2 input args expected, 3 passed", "size", "[]", "[]", false},
        {"No QPL file", "Unable to find variable or field \"QPLFile\" in the k-function parameters", "vgn", kPduIn,
         kUnpackOutputs, true},
        {"Record refused", nullptr, nullptr, kPduIn, kUnpackOutputs, true},
    };
    for (const SizingCase& c : cases) ExpectSizing(run_, c, 0);
}

// The parameter settings of a block: the records after its parameter record.
ojson Settings(const ojson& records)
{
    return records.empty() ? ojson::array() : ojson(records.begin() + 1, records.end());
}

// Settings of three vectors: offsets, byte orders (int32) and element sizes (int8).
std::string SettingsText(const char* offsets, const char* byteOrders, const char* sizes)
{
    auto vector = [](const char* name, int dataType, const char* data) {
        const ojson values = ojson::parse(data);
        return ojson{{"value",
                      {{"code", 7}, {"name", name}, {"dataType", dataType}, {"rows", values.size()}, {"cols", 1},
                       {"data", values}}}};
    };
    ojson settings = ojson::array();
    settings.push_back({{"text", "KFcnParamSettings {"}});
    settings.push_back(vector("SignalsOffset", 6, offsets));
    settings.push_back(vector("SignalsEndianess", 6, byteOrders));
    settings.push_back(vector("SignalsDTypeSize", 2, sizes));
    settings.push_back({{"text", "}"}});
    return settings.dump();
}

TEST(PackUnpackPduTest, RecordAndSignalVectors)
{
    const auto pack = RunPluginModel(LoadModel("pack_pdu_blocks.json"));
    const auto unpack = RunPluginModel(LoadModel("unpack_pdu_blocks.json"));
    // The value columns: after 27 characters, the PDU label after 25.
    const ojson& packRecords = BlockNamed(pack, "Three signals")["records"];
    ASSERT_FALSE(packRecords.empty());
    EXPECT_EQ(packRecords[0]["text"], R"(ZELMARKFunParameters {
        MaskType           "FlexRayPackPDU"
        ConfigValid        1
        PduLabel         "BodyPdu_Tx"
        NumberOfSignals    3
        QPLInitFile        "zelmar_pack_init.qpl"
        QPLFile            "zelmar_pack.qpl"
      }
)");
    const ojson& unpackRecords = BlockNamed(unpack, "Three signals")["records"];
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
        std::string settings;
    };
    const Case cases[] = {
        // uint8, int16, boolean: 1, 2 and 1 bytes.
        {"Three signals", SettingsText("[0,8,24]", "[0,1,0]", "[1,2,1]")},
        // int32, uint16, int8; values the block does not interpret.
        {"Offsets and byte orders unchecked", SettingsText("[200,0,0]", "[7,2,9]", "[4,2,1]")},
        // Stopped at the label before any signal was stored.
        {"Empty label", SettingsText("[]", "[]", "[]")},
        // The host refused the port count: code generation skips the block.
        {"Count 4294967295", "[]"},
        {"No QPL file", "[]"},
        {"Record refused", "[]"},
    };
    for (const auto* run : {&pack, &unpack})
        for (const Case& c : cases)
            EXPECT_EQ(Settings(BlockNamed(*run, c.block)["records"]).dump(), c.settings) << c.block;
}

TEST(PackUnpackPduTest, SizesOnlyReadsNoList)
{
    const auto run = RunPluginModel(LoadModel("pack_pdu_unpack_pdu_sizes_only.json"));
    ASSERT_EQ(run.exitCode, 0) << run.error << run.table;
    constexpr const char* kDoubleInputs =
        R"([{"width":1,"dataType":0,"directFeedthrough":false,"flags":0},
            {"width":1,"dataType":0,"directFeedthrough":false,"flags":0},
            {"width":1,"dataType":0,"directFeedthrough":false,"flags":0}])";
    constexpr const char* kDoubleOutputs =
        R"([{"width":1,"dataType":0},{"width":1,"dataType":0},{"width":1,"dataType":0}])";
    // Signals are double and unmarked; the unpack block's PDU input keeps its
    // mark. The lists are neither read nor converted, so missing or bad
    // ones pass.
    const SizingCase cases[] = {
        {"Pack", nullptr, nullptr, kDoubleInputs, kPduOut, true},
        {"Unpack", nullptr, nullptr, kPduIn, kDoubleOutputs, true},
        {"Pack, lists not read", nullptr, nullptr, kDoubleInputs, kPduOut, true},
        {"Unpack, lists not read", nullptr, nullptr, kPduIn, kDoubleOutputs, true},
    };
    for (const SizingCase& c : cases) {
        ExpectSizing(run, c, 0);
        // The signal count is stored, the vectors stay empty: none goes out
        // longer than it is.
        EXPECT_EQ(Settings(BlockNamed(run, c.block)["records"]).dump(), SettingsText("[]", "[]", "[]")) << c.block;
    }
}

TEST(PackUnpackPduTest, SettingsAfterAFailedSizingStayWithinTheVectors)
{
    // Each block fails at a list after storing 4 signals; code generation
    // then finds vectors shorter than the count.
    const auto run = RunPluginModel(LoadModel("pack_pdu_unpack_pdu_settings_after_error.json"));
    ASSERT_EQ(run.exitCode, 1) << run.error;
    struct Case {
        const char* block;
        std::string settings;
    };
    const Case cases[] = {
        {"Pack, byte orders short", SettingsText("[0,8,24,32]", "[]", "[]")},
        {"Unpack, offsets short", SettingsText("[]", "[]", "[]")},
    };
    for (const Case& c : cases) {
        const ojson& block = BlockNamed(run, c.block);
        EXPECT_EQ(block["errorStep"], "size") << c.block;
        EXPECT_EQ(Settings(block["records"]).dump(), c.settings) << c.block;
    }
}

TEST(PackUnpackPduTest, LongListInACountMessageIsCutAt1023Characters)
{
    std::string names;
    for (int i = 0; i < 1000; ++i) names += "uint8 ";
    struct Case {
        const char* model;
        const char* messageStart;
    };
    const Case cases[] = {
        {"pack_pdu_blocks.json", "Error in Pack PDU block: Mismatch in data type string length: String read: "},
        {"unpack_pdu_blocks.json", "Error in Unpack PDU block: Mismatch in data type string length: String read: "},
    };
    for (const Case& c : cases) {
        nlohmann::json model = LoadModel(c.model);
        nlohmann::json block = model["blocks"][0];
        block["mask"]["SignalsDTypes"] = names;
        model["blocks"] = nlohmann::json::array({block});
        const auto run = RunPluginModel(model);
        ASSERT_EQ(run.exitCode, 1) << run.error;
        const std::string full = c.messageStart + names + ", number of signals: 3, PDU label: " +
                                 block["mask"]["PduLabel"].get<std::string>() + "\n";
        const std::string error = run.report["blocks"][0]["error"];
        EXPECT_EQ(error.size(), 1023u) << c.model;
        EXPECT_EQ(error, full.substr(0, 1023)) << c.model;
    }
}

using PackUnpackPduFixtureTest = PluginTest;

TEST_F(PackUnpackPduFixtureTest, NoCountRegistration)
{
    double handle = 9.5;
    for (const char* maskType : {"FlexRayPackPDU", "FlexRayUnpackPDU"}) {
        auto& block = AddBlock(handle++, maskType,
                               {{"PduLabel", "BodyPdu"}, {"PduLength", "8"}, {"NumberOfSignals", "1"},
                                {"SignalsDTypes", "uint16"}, {"SignalsOffsets", "0"}, {"SignalsEndianess", "1"}});
        mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), std::nullopt) << maskType;
        EXPECT_EQ(GetOptions(block.S()), 0x00280020u) << maskType;
        EXPECT_TRUE(block.RegisterCountCalls().empty()) << maskType;
    }
}

} // namespace
} // namespace zelmar_test
