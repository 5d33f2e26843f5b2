// The error-injection block, driven through the stand-in host.
#include "model_report.h"
#include "plugin_fixture.h"

#include <string>

namespace zelmar_test {
namespace {

using ojson = nlohmann::ordered_json;

constexpr const char* kTrigger = R"([{"width":1,"dataType":8,"directFeedthrough":true,"flags":32}])";

constexpr const char* kWorkVectorMismatch =
    "Error in dvsWriteVGNWorkVect.  The total number of IWorkDefines written to the .vgn file (= 1), should be "
    "equal to number of IWork (= 0), registered in mdlInitializeSizes";

class ErrorInjectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = RunPluginModel(LoadModel("error_injection_blocks.json")); }
    static dravent::RunResult run_;
};
dravent::RunResult ErrorInjectionTest::run_;

TEST_F(ErrorInjectionTest, SizingAndErrors)
{
    ASSERT_EQ(run_.exitCode, 1) << run_.error;
    // Every case declares no output.
    const SizingCase cases[] = {
        {"Two signals", nullptr, nullptr, kTrigger, "[]", true},
        // The parameter count is tested before any port is declared.
        {"Three dialog parameters", "2 input args expected, 3 passed", "size", "[]", "[]", false},
        // A placeholder label stops the sizing without registering the work
        // vector, so its definition fails at code generation.
        {"No transmit frame", kWorkVectorMismatch, "vgn", kTrigger, "[]", false},
        {"Empty label", kWorkVectorMismatch, "vgn", kTrigger, "[]", false},
        {"No configuration data", kWorkVectorMismatch, "vgn", kTrigger, "[]", false},
        {"Receive label is ordinary", nullptr, nullptr, kTrigger, "[]", true},
        {"Unknown timing", nullptr, nullptr, kTrigger, "[]", true},
        // Not read while sizing, only for the record.
        {"No frame index", "Unable to find variable or field \"FrameIndex\" in the k-function parameters", "vgn",
         kTrigger, "[]", true},
        {"Count not a number", "Error converting string two to uint32.", "size", kTrigger, "[]", false},
        {"Percent in the count", "Error converting string %s%n to uint32.", "size", kTrigger, "[]", false},
        {"Indexes stop at a letter", nullptr, nullptr, kTrigger, "[]", true},
        {"Empty indexes", "Error converting empty string to vector of uint32.", "size", kTrigger, "[]", false},
        {"Fewer indexes than signals", nullptr, nullptr, kTrigger, "[]", true},
        {"More indexes than signals", nullptr, nullptr, kTrigger, "[]", true},
        {"Inherited sample time", nullptr, nullptr, kTrigger, "[]", true},
        {"Record refused", nullptr, nullptr, kTrigger, "[]", true},
    };
    for (const SizingCase& c : cases) ExpectSizing(run_, c, 1);
    const ojson& inherited = BlockNamed(run_, "Inherited sample time");
    EXPECT_EQ(inherited["sampleTime"], -1.0);
    EXPECT_EQ(inherited["offsetTime"], 1.0);
}

TEST_F(ErrorInjectionTest, RecordWorkVectorAndSignalIndexes)
{
    const ojson& records = BlockNamed(run_, "Two signals")["records"];
    ASSERT_EQ(records.size(), 10u) << records.dump(1);
    EXPECT_EQ(records[0]["text"], R"(ZELMARKFunParameters {
        MaskType              "ErrorInjection"
        ConfigValid           1
        DeviceIndex           0
        FrameLabel            "GearCmd_Tx"
        FrameIndex            6
        ActionToPerform       "corrupt"
        DisableFrameMethod    "disable"
        NumberOfSignals       2
        SignalsIndexes        "4 9"
        FrameTiming           "event"
        QPLInitFile           "zelmar_errinj_init.qpl"
        QPLFile               "zelmar_errinj.qpl"
      }
)");
    const ojson rest(records.begin() + 1, records.end());
    EXPECT_EQ(rest, ojson::parse(R"([
        {"value": {"code": 6, "name": "NumIWorkDefines", "dataType": 6, "rows": 1, "cols": 1, "data": [1]}},
        {"text": "IWorkDefine {"},
        {"value": {"code": 1, "name": "Name", "dataType": 0, "rows": 1, "cols": 1, "data": "PrevTrigInputVal"}},
        {"value": {"code": 6, "name": "Width", "dataType": 6, "rows": 1, "cols": 1, "data": [1]}},
        {"value": {"code": 6, "name": "StartIndex", "dataType": 6, "rows": 1, "cols": 1, "data": [0]}},
        {"text": "}"},
        {"text": "KFcnParamSettings {"},
        {"value": {"code": 7, "name": "SignalsIndexes", "dataType": 6, "rows": 2, "cols": 1, "data": [4, 9]}},
        {"text": "}"}
    ])"));
}

TEST_F(ErrorInjectionTest, FrameTimingInTheRecord)
{
    struct Case {
        const char* block;
        const char* line;
    };
    const Case cases[] = {
        {"Two signals", "        FrameTiming           \"event\"\n"},  // entered as "mixed"
        {"Receive label is ordinary", "        FrameTiming           \"cyclic\"\n"},
        {"Unknown timing", "        FrameTiming           \"burst\"\n"},
    };
    for (const Case& c : cases) {
        const std::string record = BlockNamed(run_, c.block)["records"][0]["text"];
        EXPECT_NE(record.find(c.line), std::string::npos) << c.block << "\n" << record;
    }
}

TEST_F(ErrorInjectionTest, SignalIndexesNeverExceedWhatWasConverted)
{
    // The element count is the signal count, but never more than the indexes
    // the mask gave.
    struct Case {
        const char* block;
        const char* settings;
    };
    const Case cases[] = {
        {"Indexes stop at a letter", R"({"code": 7, "name": "SignalsIndexes", "dataType": 6, "rows": 2, "cols": 1,
                                         "data": [3, 7]})"},
        {"Fewer indexes than signals", R"({"code": 7, "name": "SignalsIndexes", "dataType": 6, "rows": 2,
                                           "cols": 1, "data": [4, 9]})"},
        {"More indexes than signals", R"({"code": 7, "name": "SignalsIndexes", "dataType": 6, "rows": 1,
                                          "cols": 1, "data": [4]})"},
    };
    for (const Case& c : cases) {
        const ojson& records = BlockNamed(run_, c.block)["records"];
        ASSERT_EQ(records.size(), 10u) << c.block;
        EXPECT_EQ(records[8]["value"], ojson::parse(c.settings)) << c.block;
        EXPECT_EQ(records[9]["text"], "}") << c.block;
    }
}

TEST_F(ErrorInjectionTest, WritesStopAtTheFirstRefusal)
{
    // A placeholder label: the record and the work vector, then the
    // work-vector error; no parameter settings.
    const ojson& placeholder = BlockNamed(run_, "No transmit frame")["records"];
    ASSERT_EQ(placeholder.size(), 7u) << placeholder.dump(1);
    EXPECT_NE(placeholder[0]["text"].get<std::string>().find("FrameLabel            \"<No transmit frame found>\"\n"),
              std::string::npos);
    EXPECT_EQ(placeholder[6]["text"], "}");
    // A refused record text: nothing after it, and no error.
    EXPECT_EQ(BlockNamed(run_, "Record refused")["records"], ojson::array());
    // A field the record cannot read: nothing is written.
    EXPECT_EQ(BlockNamed(run_, "No frame index")["records"], ojson::array());
}

TEST(ErrorInjectionHostTest, RefusedPortCountIsTheHostsErrorOnly)
{
    const auto run = RunPluginModel(LoadModel("error_injection_port_counts.json"));
    ASSERT_EQ(run.exitCode, 1) << run.error;
    // Sizing only: nothing is declared after the refused input count, and the
    // error is the host's own text.
    const SizingCase cases[] = {
        {"No ports", "Block 'No ports' asks for 1 input port; this host allows 0 to 0", "size", "[]", "[]", false},
        // The parameter count comes first, before any port count.
        {"No ports, three parameters", "2 input args expected, 3 passed", "size", "[]", "[]", false},
    };
    for (const SizingCase& c : cases) ExpectSizing(run, c, 1);
}

using ErrorInjectionFixtureTest = PluginTest;

TEST_F(ErrorInjectionFixtureTest, RegisterCountOnlyAtTheEndOfSizing)
{
    struct Case {
        const char* label;
        std::vector<int> calls;
    };
    const Case cases[] = {
        {"GearCmd_Tx", {0}},
        {"<No transmit frame found>", {}},
    };
    double handle = 4.5;
    for (const Case& c : cases) {
        auto& block = AddBlock(handle++, "ErrorInjection",
                               {{"FrameLabel", c.label}, {"NumberOfSignals", "1"}, {"SignalsIndexes", "3"}});
        mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), std::nullopt) << c.label;
        EXPECT_EQ(block.RegisterCountCalls(), c.calls) << c.label;
    }
}

} // namespace
} // namespace zelmar_test
