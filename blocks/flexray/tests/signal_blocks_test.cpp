// The signal read and write blocks: the signal port's data type by system
// type and "UseCoded", the optional port, the reduced end of sizing, the
// inherited sample time with offset 0, and their records.
#include "signal_blocks_report.h"

#include "block_classes.h"
#include "dravent/block_structure.h"

#include <functional>

namespace zelmar_test {
namespace {

using SignalBlocksTest = PluginTest;

constexpr std::uint32_t kRegisteredOption = 0x2000;  // added by the entry after every sizing
constexpr std::uint32_t kSignalOptions = 0x80020;

const std::string kUnknownSystem =
    "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";

std::string NotFound(const std::string& field)
{
    return "Unable to find variable or field \"" + field + "\" in the k-function parameters";
}

TEST_F(SignalBlocksTest, SignalPortBySystemTypeAndUseCoded)
{
    const auto result = RunPluginModel(LoadModel("sig_read_sig_write_sizes.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;  // the masks hold no record fields

    struct Case {
        const char* block;
        const char* inputs;
        const char* outputs;
        std::optional<std::string> error;
        bool finished;  // the reduced end of sizing ran
    };
    // Only "kel" (or "UseCoded" exactly "on") reads "DataType"; "host",
    // "opalrt" and "krt" without it give double.
    const Case cases[] = {
        {"Read kel coded", "", "1/5", std::nullopt, true},
        {"Read kel uncoded", "", "1/2", std::nullopt, true},
        {"Read kel double", "", "1/-1 1/-1", "Unsupported data type found: \"double\"", false},
        {"Read kel without DataType", "", "1/-1", NotFound("DataType"), false},
        {"Read host coded", "", "1/7 1/7", std::nullopt, true},
        {"Read host uncoded without DataType", "", "1/0 1/7", std::nullopt, true},
        {"Read host On", "", "1/0", std::nullopt, true},
        {"Read host on with blank", "", "1/0", std::nullopt, true},
        {"Read host coded single", "", "1/-1", "Unsupported data type found: \"single\"", false},
        {"Read opalrt coded", "", "1/4", std::nullopt, true},
        {"Read opalrt uncoded", "", "1/0", std::nullopt, true},
        {"Read krt coded", "", "1/8", std::nullopt, true},
        {"Read krt uncoded", "", "1/0", std::nullopt, true},
        // Stopped by the host callback before the block is sized.
        {"Read unknown system type", "", "", kUnknownSystem, false},
        {"Read without UseCoded", "", "", NotFound("UseCoded"), false},
        {"Read without EnableRSO", "", "", NotFound("EnableRSO"), false},
        {"Read three parameters", "", "1/3", std::nullopt, true},
        {"Read one parameter", "", "1/3", std::nullopt, true},
        {"Read refused outputs", "", "", "Block 'Read refused outputs' asks for 2 output ports; this host allows 0 to 1",
         false},
        {"Write kel coded", "1/4/ft", "", std::nullopt, true},
        {"Write kel uncoded", "1/3/ft 1/8/ft", "", std::nullopt, true},
        {"Write kel double", "1/-1/- 1/-1/-", "", "Unsupported data type found: \"double\"", false},
        {"Write host uncoded without DataType", "1/0/ft 1/8/ft", "", std::nullopt, true},
        {"Write host On", "1/0/ft", "", std::nullopt, true},
        {"Write opalrt on with blank", "1/0/ft", "", std::nullopt, true},
        {"Write krt coded", "1/7/ft 1/8/ft", "", std::nullopt, true},
        {"Write without EnableVPort", "", "", NotFound("EnableVPort"), false},
        {"Write three parameters", "1/6/ft", "", std::nullopt, true},
        {"Write refused inputs", "", "", "Block 'Write refused inputs' asks for 2 input ports; this host allows 0 to 1",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const auto& block = BlockNamed(result, c.block);
        EXPECT_EQ(StepError(result, "size", c.block), c.error ? ReportJson(*c.error) : ReportJson(nullptr));
        EXPECT_EQ(Ports(block["inputs"]), c.inputs);
        EXPECT_EQ(Ports(block["outputs"]), c.outputs);
        EXPECT_EQ(block["options"], (c.finished ? kSignalOptions : 0u) | kRegisteredOption);
        // No parameter-count check, whatever the number of parameters.
        EXPECT_EQ(block["sizes"][7], 0);
        if (c.finished) {
            for (int field : {0, 1, 8, 9, 10, 20, 22}) EXPECT_EQ(block["sizes"][field], 0) << field;
        }
        if (!c.error) {
            // Inherited with offset 0 whatever dialog parameter 1 holds; the
            // flag word carries only the sample-time bit.
            EXPECT_EQ(block["sampleTime"], -1.0);
            EXPECT_EQ(block["offsetTime"], 0.0);
            EXPECT_EQ(block["flags"], 0x800);
        }
    }
}

TEST_F(SignalBlocksTest, RecordsByteForByte)
{
    const auto result = RunPluginModel(LoadModel("sig_read_sig_write_records.json"));
    ASSERT_EQ(result.exitCode, 1) << result.error;

    struct Case {
        const char* block;
        std::vector<std::string> records;
        std::optional<std::string> vgnError;
    };
    const Case cases[] = {
        {"Read record",
         {R"(ZELMARKFunParameters {
        MaskType         "ZELMARSignalRead"
        ConfigValid      1
        SignalName       "Engine "Speed""
        SignalIndex      4
        DataType         "uint16"
        UseCoded         "on"
        EnableRSO        "on"
        EnableVPort      "off"
        SignalGroupIndex 0
        SignalGroupLabel "Engine"
        QPLInitFile      "zelmar_sigread_init.qpl"
        QPLFile          "zelmar_sigread.qpl"
      }
)"},
         std::nullopt},
        // The "EnableVPort" line begins with two TAB characters.
        {"Write record",
         {"ZELMARKFunParameters {\n"
          "        MaskType         \"ZELMARSignalWrite\"\n"
          "        ConfigValid      1\n"
          "        SignalName       \"ThrottleCmd\"\n"
          "        SignalIndex      7\n"
          "        DataType         \"uint8\"\n"
          "        UseCoded         \"off\"\n"
          "        EnableTSO        \"off\"\n"
          "\t\tEnableVPort      \"on\"\n"
          "        SignalGroupIndex 1\n"
          "        SignalGroupLabel \"Throttle\"\n"
          "        QPLInitFile      \"zelmar_sigwrite_init.qpl\"\n"
          "        QPLFile          \"zelmar_sigwrite.qpl\"\n"
          "      }\n"},
         std::nullopt},
        // Sizing does not need "EnableVPort"; the record does.
        {"Read without EnableVPort", {}, NotFound("EnableVPort")},
        {"Write without QPLFile", {}, NotFound("QPLFile")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const auto& block = BlockNamed(result, c.block);
        EXPECT_EQ(StepError(result, "size", c.block), nullptr);
        EXPECT_EQ(StepError(result, "vgn", c.block), c.vgnError ? ReportJson(*c.vgnError) : ReportJson(nullptr));
        EXPECT_EQ(Records(block["records"]), c.records);
    }
}

using Creator = std::function<std::unique_ptr<BaseFcn>()>;

struct SignalClass {
    const char* maskType;
    Creator create;
    bool read;  // the signal port is output 0 (else input 0)
};

const SignalClass kSigRead{"ZELMARSignalRead", CreateSigRead, true};
const SignalClass kSigWrite{"ZELMARSignalWrite", CreateSigWrite, false};

// The block's own query of the execution system: its code is kept, and its
// error text surfaces at the "DataType" lookup, not on the double path.
TEST_F(SignalBlocksTest, OwnExecutionSystemQuery)
{
    struct Case {
        const SignalClass* cls;
        std::optional<quillon::ExecSystem> answer;  // nullopt: the script fails
        const char* useCoded;
        bool hasDataType;
        std::int32_t systemType;
        std::optional<std::string> error;
        int signalType;  // -1: not set
    };
    const Case cases[] = {
        {&kSigRead, quillon::ExecSystem{"", "fr", "KEL"}, "on", true, 0, kUnknownSystem, -1},
        {&kSigRead, quillon::ExecSystem{"", "fr", "krt "}, "off", true, 0, kUnknownSystem, -1},
        {&kSigRead, std::nullopt, "off", true, 0, kUnknownSystem, -1},
        {&kSigRead, quillon::ExecSystem{"Target not built", "fr", "kel"}, "off", true, 2, "Target not built", -1},
        {&kSigRead, quillon::ExecSystem{"Target not built", "fr", "host"}, "on", true, 1, "Target not built", -1},
        {&kSigRead, quillon::ExecSystem{"Target not built", "fr", "host"}, "off", true, 1, std::nullopt, 0},
        // A failed lookup writes its own text over the query's.
        {&kSigRead, quillon::ExecSystem{"Target not built", "fr", "kel"}, "on", false, 2, NotFound("DataType"), -1},
        {&kSigRead, quillon::ExecSystem{"", "fr", "opalrt"}, "on", true, 3, std::nullopt, 5},
        {&kSigRead, quillon::ExecSystem{"", "fr", "krt"}, "On", false, 4, std::nullopt, 0},
        {&kSigWrite, quillon::ExecSystem{"", "fr", ""}, "on", true, 0, kUnknownSystem, -1},
        {&kSigWrite, quillon::ExecSystem{"Target not built", "fr", "kel"}, "off", true, 2, "Target not built", -1},
        {&kSigWrite, quillon::ExecSystem{"Target not built", "fr", "opalrt"}, "off", true, 3, std::nullopt, 0},
    };
    double handle = 1.5;
    for (const Case& c : cases) {
        std::map<std::string, std::string> mask = {{"UseCoded", c.useCoded}, {"EnableRSO", "off"},
                                                   {"EnableVPort", "off"}};
        if (c.hasDataType) mask["DataType"] = "uint16";
        auto& block = AddBlock(handle, c.cls->maskType, mask);
        quillon::BlockInfo info;
        info.maskType = c.cls->maskType;
        info.execSystem = c.answer;
        quillon::SetBlock(handle, info);
        handle += 1.0;

        auto object = c.cls->create();
        object->systemType = 7;
        object->InitializeSizes(block.S());
        SCOPED_TRACE(std::string(c.cls->maskType) + " " + (c.answer ? c.answer->sysType : "(script fails)"));
        EXPECT_EQ(block.ErrorStatus(), c.error);
        EXPECT_EQ(object->systemType, c.systemType);
        const int type = c.cls->read ? block.OutputPorts().at(0).dataType : block.InputPorts().at(0).dataType;
        EXPECT_EQ(type, c.signalType);
    }
}

// Sizing sets the reduced end only: flag word, tunability, expected
// parameter count and system type stay as they were. The sample time is
// inherited with offset 0 whatever dialog parameter 1 holds.
TEST_F(SignalBlocksTest, ReducedEndAndOwnSampleTime)
{
    double handle = 1.5;
    for (const SignalClass* cls : {&kSigRead, &kSigWrite}) {
        SCOPED_TRACE(cls->maskType);
        auto& block = AddBlock(handle, cls->maskType,
                               {{"UseCoded", "on"}, {"EnableRSO", "on"}, {"EnableVPort", "on"}, {"DataType", "int8"}},
                               "kel", 0.25);
        handle += 1.0;
        BlockStructure* S = block.S();
        for (int field : {0, 1, 6, 7, 8, 9, 10, 20, 22}) S->sizes[field] = 9;
        SetFlags(S, 0xFFFFEFFF);
        SetOptions(S, 0x12345678);
        S->dialogParamAttributes[0] = S->dialogParamAttributes[1] = dravent::kDialogParamTunable;

        auto object = cls->create();
        object->InitializeSizes(S);
        ASSERT_EQ(block.ErrorStatus(), std::nullopt);
        EXPECT_EQ(GetOptions(S), kSignalOptions);
        EXPECT_EQ(GetFlags(S), 0xFFFFEFFFu);
        EXPECT_EQ(block.DialogParamAttribute(0), dravent::kDialogParamTunable);
        EXPECT_EQ(block.DialogParamAttribute(1), dravent::kDialogParamTunable);
        EXPECT_EQ(S->sizes[7], 9);
        for (int field : {0, 1, 8, 9, 10, 20, 22}) EXPECT_EQ(S->sizes[field], 0) << field;
        EXPECT_EQ(S->sizes[6], 1);
        EXPECT_EQ(object->systemType, 2);
        EXPECT_EQ(block.RegisterCountCalls(), std::vector<int>{});

        SetFlags(S, 0x1001);
        object->InitializeSampleTimes(S);
        EXPECT_EQ(block.SampleTime(), -1.0);
        EXPECT_EQ(block.OffsetTime(), 0.0);
        EXPECT_EQ(GetFlags(S), 0x801u);
    }
}

} // namespace
} // namespace zelmar_test
