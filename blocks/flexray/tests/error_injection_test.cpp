// The error-injection block, driven through the stand-in host.
#include "report_support.h"

#include <string>

namespace zelmar_test {
namespace {

const Mask kErrorInjectionMask = {
    {"MaskType", "ErrorInjection"}, {"ConfigValid", "1"}, {"FrameLabel", "GearCmd_Tx"}, {"FrameIndex", "6"},
    {"ActionToPerform", "corrupt"}, {"DisableFrameMethod", "disable"}, {"NumberOfSignals", "2"},
    {"SignalsIndexes", "4 9"}, {"FrameTiming", "mixed"}, {"QPLInitFile", "zelmar_errinj_init.qpl"},
    {"QPLFile", "zelmar_errinj.qpl"}, {"DeviceIndex", "0"},
};

// The trigger input, declared before anything else is read.
constexpr const char* kTrigger = "1/8/ft/f32";

// Expected message for all three placeholder-label cases: one IWork define is written (the single
// PrevTrigInputVal shown later), but sizing registered none, as RegisterCountOnlyAtTheEndOfSizing
// checks.
const std::string kWorkVectorMismatch =
    "Error in dvsWriteVGNWorkVect.  The total number of IWorkDefines written to the .vgn file (= 1), should be "
    "equal to number of IWork (= 0), registered in mdlInitializeSizes";

// The list lives in a function-local static, so it is built once and every test and CasesRun see
// the same entries; BlockNamed finds results by the block strings, so renaming a case means
// renaming its lookups.
const std::vector<SizingCase>& Cases()
{
    // Cases with an error but no errorStep fail during sizing, for example "two" cannot be read as
    // a uint32; errorStep "vgn" puts the failure at code generation. "No frame index" carries both
    // an error and finished, since sizing completes before the field is needed.
    static const std::vector<SizingCase> cases = {
        {.block = "Two signals", .keys = {{"sampleTime", 0.01}}, .inputs = kTrigger, .finished = true},
        // A placeholder label stops the sizing without registering the work
        // vector, so its definition fails at code generation.
        {.block = "No transmit frame", .set = {{"FrameLabel", "<No transmit frame found>"}}, .inputs = kTrigger,
         .error = kWorkVectorMismatch, .errorStep = "vgn"},
        {.block = "Empty label", .set = {{"FrameLabel", "<>"}}, .inputs = kTrigger, .error = kWorkVectorMismatch,
         .errorStep = "vgn"},
        {.block = "No configuration data", .set = {{"FrameLabel", "<No configuration data found>"}},
         .inputs = kTrigger, .error = kWorkVectorMismatch, .errorStep = "vgn"},
        {.block = "Receive label is ordinary",
         .set = {{"FrameLabel", "<No receive frame found>"}, {"FrameTiming", "cyclic"}}, .inputs = kTrigger,
         .finished = true},
        {.block = "Unknown timing", .set = {{"FrameTiming", "burst"}}, .inputs = kTrigger, .finished = true},
        // Not read while sizing, only for the record.
        {.block = "No frame index", .drop = {"FrameIndex"}, .inputs = kTrigger, .error = FieldNotFound("FrameIndex"),
         .errorStep = "vgn", .finished = true},
        {.block = "Count not a number", .set = {{"NumberOfSignals", "two"}}, .inputs = kTrigger,
         .error = "Error converting string two to uint32."},
        {.block = "Percent in the count", .set = {{"NumberOfSignals", "%s%n"}}, .inputs = kTrigger,
         .error = "Error converting string %s%n to uint32."},
        {.block = "Indexes stop at a letter", .set = {{"SignalsIndexes", "3 7 x 9"}}, .inputs = kTrigger,
         .finished = true},
        {.block = "Empty indexes", .set = {{"SignalsIndexes", ""}}, .inputs = kTrigger,
         .error = "Error converting empty string to vector of uint32."},
        {.block = "Fewer indexes than signals", .set = {{"NumberOfSignals", "3"}}, .inputs = kTrigger,
         .finished = true},
        {.block = "More indexes than signals", .set = {{"NumberOfSignals", "1"}}, .inputs = kTrigger,
         .finished = true},
        {.block = "Inherited sample time", .keys = {{"sampleTime", -1}}, .inputs = kTrigger, .finished = true},
    };
    return cases;
}

// The run of the cases, which every test of the suite reads.
const dravent::RunResult& CasesRun()
{
    // Every test reads results through this call rather than running cases itself, so all checks
    // concern the same mask and case list.
    return RunOnce(kErrorInjectionMask, Cases());
}

TEST(ErrorInjectionTest, SizingAndErrors)
{
    // Every case declares no output.
    ExpectRun(CasesRun(), Cases(), kFinishedOptions, 1);
    // With sampleTime -1 the report keeps -1.0 as the sample time and gives an offsetTime of 1.0,
    // while the two-signal case reports the 0.01 it was given.
    const ReportJson& inherited = BlockNamed(CasesRun(), "Inherited sample time");
    EXPECT_EQ(inherited["sampleTime"], -1.0);
    EXPECT_EQ(inherited["offsetTime"], 1.0);
    EXPECT_EQ(BlockNamed(CasesRun(), "Two signals")["sampleTime"], 0.01);
}

// The parameter record, the work vector of one element, and the signal
// indexes as int32.
TEST(ErrorInjectionTest, RecordWorkVectorAndSignalIndexes)
{
    // Records yields ten entries: the parameter block, six work-vector lines and three settings
    // lines. In the block, DeviceIndex follows ConfigValid, numbers appear unquoted, and the
    // "mixed" timing appears as "event"; "4 9" becomes the 2x1 settings [4,9].
    EXPECT_EQ(Records(BlockNamed(CasesRun(), "Two signals")["records"]), (std::vector<std::string>{
        R"(ZELMARKFunParameters {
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
)",
        "6 NumIWorkDefines 6 1x1 [1]",
        "IWorkDefine {",
        "1 Name 0 1x1 \"PrevTrigInputVal\"",
        "6 Width 6 1x1 [1]",
        "6 StartIndex 6 1x1 [0]",
        "}",
        "KFcnParamSettings {",
        "7 SignalsIndexes 6 2x1 [4,9]",
        "}",
    }));
}

// The three cases show that only "mixed" is rewritten; "cyclic" and the unrecognised "burst"
// appear unchanged.
TEST(ErrorInjectionTest, FrameTimingInTheRecord)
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
        const std::string record = BlockNamed(CasesRun(), c.block)["records"][0]["text"];
        // The search covers the whole line, including its padding and newline, so a change to the
        // column alignment of the record also fails this check.
        EXPECT_NE(record.find(c.line), std::string::npos) << c.block << "\n" << record;
    }
}

TEST(ErrorInjectionTest, SignalIndexesNeverExceedWhatWasConverted)
{
    // The element count is the signal count, but never more than the indexes
    // the mask gave.
    struct Case {
        const char* block;
        const char* settings;
    };
    // Worked examples: "3 7 x 9" converts as far as the letter, giving [3,7] for two signals;
    // three signals with two indexes still give 2x1; one signal takes only the first index, [4].
    const Case cases[] = {
        {"Indexes stop at a letter", "7 SignalsIndexes 6 2x1 [3,7]"},
        {"Fewer indexes than signals", "7 SignalsIndexes 6 2x1 [4,9]"},
        {"More indexes than signals", "7 SignalsIndexes 6 1x1 [4]"},
    };
    for (const Case& c : cases) {
        const auto records = Records(BlockNamed(CasesRun(), c.block)["records"]);
        // The ten entries have the same layout as in the two-signal case, so index 8 is the
        // settings line and index 9 its closing brace. A failed ASSERT ends the whole test, so
        // later cases go unchecked.
        ASSERT_EQ(records.size(), 10u) << c.block;
        EXPECT_EQ(records[8], c.settings) << c.block;
        EXPECT_EQ(records[9], "}") << c.block;
    }
}

TEST(ErrorInjectionTest, WritesStopAtTheFirstRefusal)
{
    // A placeholder label: the record and the work vector, then the
    // work-vector error; no parameter settings.
    const auto placeholder = Records(BlockNamed(CasesRun(), "No transmit frame")["records"]);
    // Seven entries: the parameter block plus the six work-vector lines. Index 6 is the define's
    // closing brace, and no KFcnParamSettings entries follow.
    ASSERT_EQ(placeholder.size(), 7u);
    EXPECT_NE(placeholder[0].find("FrameLabel            \"<No transmit frame found>\"\n"), std::string::npos);
    EXPECT_EQ(placeholder[6], "}");
    // A field the record cannot read: nothing is written.
    EXPECT_EQ(BlockNamed(CasesRun(), "No frame index")["records"], ReportJson::array());
}

using ErrorInjectionHostTest = PluginTest;

TEST_F(ErrorInjectionHostTest, RegisterCountOnlyAtTheEndOfSizing)
{
    struct Case {
        const char* label;
        std::vector<int> calls;
    };
    const Case cases[] = {
        {"GearCmd_Tx", {0}},
        {"<No transmit frame found>", {}},
    };
    // Starting from 4.5, the handle is incremented after each use, so every block added in the
    // loop gets its own handle.
    double handle = 4.5;
    for (const Case& c : cases) {
        auto& block = AddBlock(handle++, "ErrorInjection",
                               {{"FrameLabel", c.label}, {"NumberOfSignals", "1"}, {"SignalsIndexes", "3"}});
        // Sizing runs directly on the fixture's block. Even with the placeholder label it reports
        // no error, because the mismatch only appears at the "vgn" step.
        mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), std::nullopt) << c.label;
        // A real label records one call with the value 0. The placeholder records none, which
        // leaves the later write of one define unmatched.
        EXPECT_EQ(block.RegisterCountCalls(), c.calls) << c.label;
    }
}

} // namespace
} // namespace zelmar_test
