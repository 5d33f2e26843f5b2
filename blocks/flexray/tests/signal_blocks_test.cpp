// The signal read and write blocks: the signal port's data type by system
// type and "UseCoded", the optional port, the inherited sample time with
// offset 0, and their records. Their reduced end of sizing and the
// parameter count they do not test are in block_kinds_test.cpp.
#include "report_support.h"

#include "block_classes.h"
#include "dravent/block_structure.h"

#include <functional>

namespace zelmar_test {
namespace {

// Base mask of the read tables; each case sets or drops fields on it. Its "EnableRSO" "on" gives a
// second output, so "host coded" reports "1/7 1/7" and "refused outputs" asks for 2 ports. With it
// off, only the signal output remains.
const Mask kSigReadMask = {
    {"MaskType", "ZELMARSignalRead"}, {"ConfigValid", "1"}, {"SignalName", "EngineSpeed"}, {"SignalIndex", "4"},
    {"DataType", "uint16"}, {"UseCoded", "on"}, {"EnableRSO", "on"}, {"EnableVPort", "off"},
    {"SignalGroupIndex", "0"}, {"SignalGroupLabel", "Engine"}, {"QPLInitFile", "zelmar_sigread_init.qpl"},
    {"QPLFile", "zelmar_sigread.qpl"},
};
// Base mask of the write tables. Its "EnableVPort" "on" adds a second input, shown as 1/8/ft
// beside the signal input, so "refused inputs" asks for 2 input ports under a limit of 1.
const Mask kSigWriteMask = {
    {"MaskType", "ZELMARSignalWrite"}, {"ConfigValid", "1"}, {"SignalName", "ThrottleCmd"}, {"SignalIndex", "7"},
    {"DataType", "uint8"}, {"UseCoded", "off"}, {"EnableTSO", "off"}, {"EnableVPort", "on"},
    {"SignalGroupIndex", "1"}, {"SignalGroupLabel", "Throttle"}, {"QPLInitFile", "zelmar_sigwrite_init.qpl"},
    {"QPLFile", "zelmar_sigwrite.qpl"},
};

// The tables and the host test compare it as whole text, so it must match the plug-in's message
// character for character.
const std::string kUnknownSystem =
    "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";

// The block's keys for a block on `sysType`.
nlohmann::json On(const char* sysType)
{
    // As a case's keys, it overrides the "kel" system that ModelOf gives the model, so one table
    // mixes blocks on several systems.
    return {{"execSystem", ExecSystemOn(sysType)}};
}

// Checks a sizing table, and for each block sized without an error the
// sample time: inherited with offset 0 whatever dialog parameter 1 holds,
// the flag word carrying only the sample-time bit.
void ExpectSignalSizing(const Mask& base, const std::vector<SizingCase>& cases)
{
    // Signal blocks end sizing with their reduced option word and register no integer work
    // elements, hence iwork 0. Each table here has a failing case, so ExpectRun expects exit
    // status 1.
    const auto run = RunSizing(base, cases, kFinishedSignalOptions, 0);
    for (const SizingCase& c : cases) {
        // A block whose sizing failed has no sample time to check. A block whose error came later
        // at "vgn", such as "host uncoded without DataType", was sized and is still checked.
        if (c.error && c.errorStep == std::string("size")) continue;
        SCOPED_TRACE(c.block);
        const ReportJson& block = BlockNamed(run, c.block);
        EXPECT_EQ(block["sampleTime"], -1.0);
        EXPECT_EQ(block["offsetTime"], 0.0);
        EXPECT_EQ(block["flags"], 0x800);
    }
}

// Only "kel" (or "UseCoded" exactly "on") reads "DataType"; "host",
// "opalrt" and "krt" without it give double.
TEST(SignalBlocksTest, ReadSignalPortBySystemTypeAndUseCoded)
{
    // "kel uncoded" still reads "DataType" (int8 gives 2), while "opalrt uncoded" and "krt
    // uncoded" give 0. "UseCoded" counts only when it is exactly "on": "On" and "on " take the
    // double path, so "host on with blank" accepts "double". "EnableRSO" is read the same way, so
    // "On" and " on" leave one output. A sizing error leaves ports created but untyped (-1), as in
    // "kel double".
    ExpectSignalSizing(kSigReadMask, {
        {.block = "kel coded", .set = {{"UseCoded", "on"}, {"EnableRSO", "off"}, {"DataType", "A_UINT16"}},
         .outputs = "1/5", .finished = true},
        {.block = "kel uncoded", .set = {{"UseCoded", "off"}, {"EnableRSO", "off"}, {"DataType", "int8"}},
         .outputs = "1/2", .finished = true},
        {.block = "kel double", .set = {{"UseCoded", "off"}, {"EnableRSO", "on"}, {"DataType", "double"}},
         .outputs = "1/-1 1/-1", .error = "Unsupported data type found: \"double\""},
        {.block = "kel without DataType", .set = {{"UseCoded", "off"}, {"EnableRSO", "off"}}, .drop = {"DataType"},
         .outputs = "1/-1", .error = FieldNotFound("DataType")},
        {.block = "host coded", .set = {{"UseCoded", "on"}, {"EnableRSO", "on"}, {"DataType", "uint32"}},
         .keys = On("host"), .outputs = "1/7 1/7", .finished = true},
        // The record needs "DataType".
        {.block = "host uncoded without DataType", .set = {{"UseCoded", "off"}, {"EnableRSO", "on"}},
         .drop = {"DataType"}, .keys = On("host"), .outputs = "1/0 1/7", .error = FieldNotFound("DataType"),
         .errorStep = "vgn", .finished = true},
        {.block = "host On", .set = {{"UseCoded", "On"}, {"EnableRSO", "On"}, {"DataType", "uint8"}},
         .keys = On("host"), .outputs = "1/0", .finished = true},
        {.block = "host on with blank", .set = {{"UseCoded", "on "}, {"EnableRSO", " on"}, {"DataType", "double"}},
         .keys = On("host"), .outputs = "1/0", .finished = true},
        {.block = "host coded single", .set = {{"UseCoded", "on"}, {"EnableRSO", "off"}, {"DataType", "single"}},
         .keys = On("host"), .outputs = "1/-1", .error = "Unsupported data type found: \"single\""},
        {.block = "opalrt coded", .set = {{"UseCoded", "on"}, {"EnableRSO", "off"}, {"DataType", "int16"}},
         .keys = On("opalrt"), .outputs = "1/4", .finished = true},
        {.block = "opalrt uncoded", .set = {{"UseCoded", "off"}, {"EnableRSO", "off"}, {"DataType", "int16"}},
         .keys = On("opalrt"), .outputs = "1/0", .finished = true},
        {.block = "krt coded", .set = {{"UseCoded", "on"}, {"EnableRSO", "off"}, {"DataType", "boolean"}},
         .keys = On("krt"), .outputs = "1/8", .finished = true},
        {.block = "krt uncoded", .set = {{"UseCoded", "off"}, {"EnableRSO", "off"}, {"DataType", "boolean"}},
         .keys = On("krt"), .outputs = "1/0", .finished = true},
        // Stopped by the host callback before the block is sized.
        {.block = "unknown system type", .set = {{"EnableRSO", "off"}},
         .keys = {{"execSystem", {{"error", ""}, {"execSys", "fr_kel_target"}, {"sysType", "KEL"}}}},
         .error = kUnknownSystem},
        {.block = "without UseCoded", .drop = {"UseCoded"}, .error = FieldNotFound("UseCoded")},
        {.block = "without EnableRSO", .drop = {"EnableRSO"}, .error = FieldNotFound("EnableRSO")},
        {.block = "refused outputs", .keys = {{"maxPortCount", 1}},
         .error = "Block 'refused outputs' asks for 2 output ports; this host allows 0 to 1"},
    });
}

// Writes follow the same rules: uncoded on "kel" still reads "DataType" (uint8 gives 3),
// "EnableVPort" "ON" keeps a single input, and "on " takes the double path. Inputs have direct
// feedthrough after a good sizing. "kel double" shows that an error leaves both inputs untyped and
// without it (/-).
TEST(SignalBlocksTest, WriteSignalPortBySystemTypeAndUseCoded)
{
    ExpectSignalSizing(kSigWriteMask, {
        {.block = "kel coded", .set = {{"UseCoded", "on"}, {"EnableVPort", "off"}, {"DataType", "A_INT16"}},
         .inputs = "1/4/ft", .finished = true},
        {.block = "kel uncoded", .set = {{"UseCoded", "off"}, {"EnableVPort", "on"}, {"DataType", "uint8"}},
         .inputs = "1/3/ft 1/8/ft", .finished = true},
        {.block = "kel double", .set = {{"UseCoded", "on"}, {"EnableVPort", "on"}, {"DataType", "double"}},
         .inputs = "1/-1/- 1/-1/-", .error = "Unsupported data type found: \"double\""},
        {.block = "host uncoded without DataType", .set = {{"UseCoded", "off"}, {"EnableVPort", "on"}},
         .drop = {"DataType"}, .keys = On("host"), .inputs = "1/0/ft 1/8/ft", .error = FieldNotFound("DataType"),
         .errorStep = "vgn", .finished = true},
        {.block = "host On", .set = {{"UseCoded", "On"}, {"EnableVPort", "ON"}, {"DataType", "uint8"}},
         .keys = On("host"), .inputs = "1/0/ft", .finished = true},
        {.block = "opalrt on with blank", .set = {{"UseCoded", "on "}, {"EnableVPort", "off"}, {"DataType", "uint8"}},
         .keys = On("opalrt"), .inputs = "1/0/ft", .finished = true},
        {.block = "krt coded", .set = {{"UseCoded", "on"}, {"EnableVPort", "on"}, {"DataType", "A_UINT32"}},
         .keys = On("krt"), .inputs = "1/7/ft 1/8/ft", .finished = true},
        {.block = "without EnableVPort", .drop = {"EnableVPort"}, .error = FieldNotFound("EnableVPort")},
        {.block = "refused inputs", .keys = {{"maxPortCount", 1}},
         .error = "Block 'refused inputs' asks for 2 input ports; this host allows 0 to 1"},
    });
}

// Pins the text record each block writes at its "vgn" step: fields in the mask's order, names
// padded to one column, numeric fields unquoted, and the inner quotes of "SignalName" kept as they
// are. A field that only the record reads fails "vgn" and leaves no record, while sizing still
// succeeds.
TEST(SignalBlocksTest, RecordsByteForByte)
{
    // Unlike SizingCase, a case carries expected records and a "vgn" error instead of ports.
    // ModelOf still finds block, set, drop and keys.
    struct Case {
        const char* block = "";
        Mask set = {};
        std::vector<std::string> drop = {};
        nlohmann::json keys = {};
        std::vector<std::string> records = {};
        std::optional<std::string> vgnError = {};
    };
    const std::vector<Case> cases = {
        {.block = "Read record", .set = With(kSigReadMask, {{"SignalName", "Engine \"Speed\""}}),
         .records = {R"(ZELMARKFunParameters {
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
)"}},
        // The "EnableVPort" line begins with two TAB characters.
        {.block = "Write record", .set = kSigWriteMask,
         .records = {"ZELMARKFunParameters {\n"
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
                     "      }\n"}},
        // Sizing does not need "EnableVPort"; the record does.
        {.block = "Read without EnableVPort", .set = With(kSigReadMask, {{"EnableRSO", "off"}}),
         .drop = {"EnableVPort"}, .vgnError = FieldNotFound("EnableVPort")},
        {.block = "Write without QPLFile",
         .set = With(kSigWriteMask, {{"UseCoded", "on"}, {"EnableTSO", "on"}, {"EnableVPort", "off"}}),
         .drop = {"QPLFile"}, .vgnError = FieldNotFound("QPLFile")},
    };
    // With an empty base, each block's mask is exactly its case's set minus its drop, which is why
    // each set is built with With.
    const auto run = RunPluginModel(ModelOf({}, cases));
    // Status 1 because two cases end with a "vgn" error.
    ASSERT_EQ(run.exitCode, 1) << run.error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        // Sizing succeeds in every case, even without "EnableVPort" or "QPLFile", so only "vgn"
        // can fail.
        EXPECT_EQ(StepError(run, c.block, "size"), nullptr);
        // TextOrNull turns a case without vgnError into null, the value StepError gives for a step
        // without an error.
        EXPECT_EQ(StepError(run, c.block, "vgn"), TextOrNull(c.vgnError));
        EXPECT_EQ(Records(BlockNamed(run, c.block)["records"]), c.records);
    }
}

using Creator = std::function<std::unique_ptr<BaseFcn>()>;

// Lets the host tests run both classes in one loop: the mask type to register, a factory for a
// fresh object, and where the signal port sits.
struct SignalClass {
    const char* maskType;
    Creator create;
    bool read;  // the signal port is output 0 (else input 0)
};

const SignalClass kSigRead{"ZELMARSignalRead", CreateSigRead, true};
const SignalClass kSigWrite{"ZELMARSignalWrite", CreateSigWrite, false};

using SignalBlocksHostTest = PluginTest;

// The block's own query of the execution system: its code is kept, and its
// error text surfaces at the "DataType" lookup, not on the double path.
TEST_F(SignalBlocksHostTest, OwnExecutionSystemQuery)
{
    struct Case {
        const SignalClass* cls = nullptr;
        std::optional<quillon::ExecSystem> answer = {};  // nullopt: the script fails
        const char* useCoded = "";
        bool hasDataType = true;
        std::int32_t systemType = 0;
        std::optional<std::string> error = {};
        int signalType = -1;  // -1: not set
    };
    // Answers carrying the error text "Target not built". Whether the block reports it depends on
    // the "DataType" lookup.
    const quillon::ExecSystem notBuiltKel{"Target not built", "fr", "kel"};
    const quillon::ExecSystem notBuiltHost{"Target not built", "fr", "host"};
    // A sysType that is not exactly a known name ("KEL", "krt ", "") or a failing script gives the
    // unknown-system error and systemType 0. A known system stores its code (host 1, kel 2, opalrt
    // 3, krt 4) even when the answer carries an error. That error is reported only when "DataType"
    // is read, so host with "UseCoded" "off" ends error-free with type 0, and coded opalrt reads
    // uint16 as 5.
    const Case cases[] = {
        {.cls = &kSigRead, .answer = quillon::ExecSystem{"", "fr", "KEL"}, .useCoded = "on", .error = kUnknownSystem},
        {.cls = &kSigRead, .answer = quillon::ExecSystem{"", "fr", "krt "}, .useCoded = "off",
         .error = kUnknownSystem},
        {.cls = &kSigRead, .answer = std::nullopt, .useCoded = "off", .error = kUnknownSystem},
        {.cls = &kSigRead, .answer = notBuiltKel, .useCoded = "off", .systemType = 2, .error = "Target not built"},
        {.cls = &kSigRead, .answer = notBuiltHost, .useCoded = "on", .systemType = 1, .error = "Target not built"},
        {.cls = &kSigRead, .answer = notBuiltHost, .useCoded = "off", .systemType = 1, .signalType = 0},
        // A failed lookup writes its own text over the query's.
        {.cls = &kSigRead, .answer = notBuiltKel, .useCoded = "on", .hasDataType = false, .systemType = 2,
         .error = FieldNotFound("DataType")},
        {.cls = &kSigRead, .answer = quillon::ExecSystem{"", "fr", "opalrt"}, .useCoded = "on", .systemType = 3,
         .signalType = 5},
        {.cls = &kSigRead, .answer = quillon::ExecSystem{"", "fr", "krt"}, .useCoded = "On", .hasDataType = false,
         .systemType = 4, .signalType = 0},
        {.cls = &kSigWrite, .answer = quillon::ExecSystem{"", "fr", ""}, .useCoded = "on", .error = kUnknownSystem},
        {.cls = &kSigWrite, .answer = notBuiltKel, .useCoded = "off", .systemType = 2, .error = "Target not built"},
        {.cls = &kSigWrite, .answer = quillon::ExecSystem{"Target not built", "fr", "opalrt"}, .useCoded = "off",
         .systemType = 3, .signalType = 0},
    };
    // Each case gets its own handle (1.5, 2.5, ...), so the info set for one block is never read
    // by the next.
    double handle = 1.5;
    for (const Case& c : cases) {
        // Both optional ports are off, so the signal port is the only port, at index 0.
        Mask mask = {{"UseCoded", c.useCoded}, {"EnableRSO", "off"}, {"EnableVPort", "off"}};
        if (c.hasDataType) mask["DataType"] = "uint16";
        auto& block = AddBlock(handle, c.cls->maskType, mask);
        quillon::BlockInfo info;
        info.maskType = c.cls->maskType;
        info.execSystem = c.answer;
        quillon::SetBlock(handle, info);
        handle += 1.0;

        auto object = c.cls->create();
        // Preset to a value no case expects, so each expected systemType, 0 included, proves that
        // InitializeSizes wrote it.
        object->systemType = 7;
        object->InitializeSizes(block.S());
        SCOPED_TRACE(std::string(c.cls->maskType) + " " + (c.answer ? c.answer->sysType : "(script fails)"));
        EXPECT_EQ(block.ErrorStatus(), c.error);
        EXPECT_EQ(object->systemType, c.systemType);
        // The type stays -1 in every case that ends with an error.
        const int type = c.cls->read ? block.OutputPorts().at(0).dataType : block.InputPorts().at(0).dataType;
        EXPECT_EQ(type, c.signalType);
    }
}

// The sample time is inherited with offset 0 whatever dialog parameter 1
// holds; of the flag word only the sample-time bits change.
TEST_F(SignalBlocksHostTest, OwnSampleTime)
{
    double handle = 1.5;
    for (const SignalClass* cls : {&kSigRead, &kSigWrite}) {
        SCOPED_TRACE(cls->maskType);
        // The 0.25 given here must not reach the sample time, which is checked as -1.
        auto& block = AddBlock(handle++, cls->maskType, {}, "kel", 0.25);
        BlockStructure* S = block.S();
        // 0x1001 becomes 0x801: bit 0x1 is kept, 0x1000 is cleared and 0x800 is set.
        SetFlags(S, 0x1001);
        cls->create()->InitializeSampleTimes(S);
        EXPECT_EQ(block.SampleTime(), -1.0);
        EXPECT_EQ(block.OffsetTime(), 0.0);
        EXPECT_EQ(GetFlags(S), 0x801u);
        EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    }
}

} // namespace
} // namespace zelmar_test
