// What the fourteen served block kinds share, tested once over all of them:
// the parameter-count message and where it comes in the sizing, the option
// word, work vectors and count registration after a sizing, the dialog
// parameters made non-tunable, the host's refusal of a port count, the
// opening and closing of the parameter record, the message buffers of sizing
// and code generation, and a record that shows every mask field's own value.
// Each kind sizes the demo model's mask of its kind, which takes it through
// its whole sizing.
#include "plugin_fixture.h"
#include "report_support.h"

#include "dravent/block_structure.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace zelmar_test {
namespace {

// Where a kind tests its dialog-parameter count among the first steps of its
// sizing.
enum class ParamCountAt {
    First,            // before it declares any port count
    AfterInputCount,  // after its input count
    AfterBothCounts,  // after its input and output counts
    Never,            // the signal blocks take any number of parameters
};

// What a sizing makes of the object's systemType.
enum class SystemType {
    Kept,
    Reset,                // 0
    FromExecutionSystem,  // the code of the block's execution system
};

struct KindCase {
    const char* maskType = "";
    ParamCountAt paramCountAt = ParamCountAt::First;
    // The signal blocks' reduced end of sizing, which leaves the flag word,
    // the dialog parameters' tunability and the expected parameter count alone.
    bool signalEnd = false;
    int iwork = 0;
    int rwork = 0;
    bool registersCount = false;  // RegisterCount(0) at the end of the sizing
    bool keepsModes = false;      // the count registration takes the place of the modes setting
    SystemType systemType = SystemType::Kept;
    bool marksHostSystem = false;  // the sample times of a block on "host" set systemType 1
    // The first port count of the demo mask, as a host that takes no port names it.
    const char* firstPortCount = "";
    // What the code generation writes after the code generator refused the
    // parameter record.
    std::vector<std::string> afterRefusedRecord = {};
    // Changes of the demo mask under which the sizing reads every field it
    // can read.
    Mask readAll = {};
    // The mask fields the sizing and the code generation read, in reading order.
    std::vector<const char*> sizingFields = {};
    std::vector<const char*> recordFields = {};
    // Changes of the demo mask that take the sizing to its other port-count
    // call, where it has one.
    Mask otherPortCount = {};
    // A mask without data takes the sizing to a port-count call of its own.
    bool unconfiguredPortCount = false;
};

const KindCase kKinds[] = {
    {.maskType = "ZELMARConfig", .paramCountAt = ParamCountAt::AfterInputCount, .rwork = 1,
     .systemType = SystemType::Reset, .firstPortCount = "1 output port",
     .sizingFields = {"ErrorOut"},
     .recordFields = {"MaskType", "ConfigValid", "BuildBoardA", "BuildBoardB", "BuildBoardC", "QPLInitFile", "QPLFile",
                      "MaxIterations", "DeviceIndex", "PCIBus", "PCISlot", "StartBusComm", "ErrorOut"},
     .otherPortCount = {{"ErrorOut", "off"}}, .unconfiguredPortCount = true},
    // "EnableRSO" and "EnableVPort" are on in the demo masks.
    {.maskType = "ZELMARSignalRead", .paramCountAt = ParamCountAt::Never, .signalEnd = true,
     .systemType = SystemType::FromExecutionSystem, .firstPortCount = "2 output ports",
     .sizingFields = {"UseCoded", "EnableRSO", "DataType"},
     .recordFields = {"MaskType", "ConfigValid", "SignalName", "SignalIndex", "DataType", "UseCoded", "EnableRSO",
                      "EnableVPort", "SignalGroupIndex", "SignalGroupLabel", "QPLInitFile", "QPLFile"}},
    {.maskType = "ZELMARSignalWrite", .paramCountAt = ParamCountAt::Never, .signalEnd = true,
     .systemType = SystemType::FromExecutionSystem, .firstPortCount = "2 input ports",
     .sizingFields = {"UseCoded", "EnableVPort", "DataType"},
     .recordFields = {"MaskType", "ConfigValid", "SignalName", "SignalIndex", "DataType", "UseCoded", "EnableTSO",
                      "EnableVPort", "SignalGroupIndex", "SignalGroupLabel", "QPLInitFile", "QPLFile"}},
    {.maskType = "ZELMARPOCStatus", .paramCountAt = ParamCountAt::AfterInputCount,
     .firstPortCount = "1 output port",
     .recordFields = {"MaskType", "ConfigValid", "QPLInitFile", "QPLFile", "StatusVar", "CtrlIndex", "DeviceIndex"}},
    {.maskType = "ZELMARStartStopNetwork", .paramCountAt = ParamCountAt::AfterInputCount, .iwork = 1, .rwork = 1,
     .systemType = SystemType::Reset, .marksHostSystem = true, .firstPortCount = "1 input port",
     .recordFields = {"MaskType", "ConfigValid", "TriggerEdge", "NetworkAction", "QPLInitFile", "QPLFile",
                      "DeviceIndex", "NetworkType"}},
    {.maskType = "ZELMARCommitFrame", .paramCountAt = ParamCountAt::AfterInputCount, .iwork = 1,
     .systemType = SystemType::Reset, .firstPortCount = "1 input port",
     .recordFields = {"MaskType", "ConfigValid", "TriggerType", "TriggerEdge", "FrameIndex", "FrameLabel",
                      "QPLInitFile", "QPLFile", "DeviceIndex"}},
    {.maskType = "ErrorInjection", .paramCountAt = ParamCountAt::First, .iwork = 1, .registersCount = true,
     .systemType = SystemType::Reset, .firstPortCount = "1 input port",
     .sizingFields = {"FrameLabel", "NumberOfSignals", "SignalsIndexes"},
     .recordFields = {"MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "ActionToPerform", "DisableFrameMethod",
                      "NumberOfSignals", "SignalsIndexes", "FrameTiming", "QPLInitFile", "QPLFile", "DeviceIndex"}},
    // Three signals and one status output.
    {.maskType = "ReadFrameSignals", .paramCountAt = ParamCountAt::AfterInputCount,
     .firstPortCount = "4 output ports",
     .readAll = {{"AccessLevel", "Coded"}},
     .sizingFields = {"AccessLevel", "NumberOfSignals", "EnableUSO", "EnableVSO", "FrameLabel", "SignalsDTypes",
                      "SignalsIndexes"},
     .recordFields = {"MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "AccessLevel", "NumberOfSignals",
                      "SignalsIndexes", "SignalsDTypes", "EnableUSO", "EnableVSO", "QPLInitFile", "QPLFile",
                      "DeviceIndex"},
     .unconfiguredPortCount = true},
    // The work-vector definitions follow the refused record; their typed
    // count is accepted, their first text is not.
    {.maskType = "WriteFrameSignals", .paramCountAt = ParamCountAt::First, .iwork = 2,
     .firstPortCount = "2 input ports", .afterRefusedRecord = {"6 NumIWorkDefines 6 1x1 [2]"},
     .readAll = {{"AccessLevel", "Coded"}},
     .sizingFields = {"ConfigValid", "NumberOfSignals", "FrameLabel", "AccessLevel", "FrameTiming", "SignalsDTypes",
                      "SignalsIndexes"},
     .recordFields = {"MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "AccessLevel", "NumberOfSignals",
                      "SignalsIndexes", "FrameTiming", "TriggerEdge", "QPLInitFile", "QPLFile", "DeviceIndex"},
     .unconfiguredPortCount = true},
    {.maskType = "ReadCycleCount", .paramCountAt = ParamCountAt::AfterBothCounts, .registersCount = true,
     .keepsModes = true, .firstPortCount = "1 output port",
     .recordFields = {"MaskType", "ConfigValid", "QPLInitFile", "QPLFile", "DeviceIndex"}},
    // The PDU output and both optional outputs.
    {.maskType = "FlexRayReadPDU", .paramCountAt = ParamCountAt::AfterInputCount, .iwork = 1,
     .registersCount = true, .systemType = SystemType::Reset, .firstPortCount = "3 output ports",
     .sizingFields = {"EnableUSO", "EnableUpdtBit", "PduLength", "PduLabel"},
     .recordFields = {"MaskType", "ConfigValid", "PduLabel", "PduIndex", "PduLength", "QPLInitFile", "QPLFile",
                      "DeviceIndex", "EnableUSO", "EnableUpdtBit", "SignalIndex"}},
    {.maskType = "FlexRayWritePDU", .paramCountAt = ParamCountAt::AfterBothCounts, .iwork = 1,
     .registersCount = true, .systemType = SystemType::Reset, .firstPortCount = "1 input port",
     .sizingFields = {"PduLength", "PduLabel"},
     .recordFields = {"MaskType", "ConfigValid", "PduLabel", "PduIndex", "PduLength", "QPLInitFile", "QPLFile",
                      "DeviceIndex"}},
    {.maskType = "FlexRayPackPDU", .paramCountAt = ParamCountAt::First, .firstPortCount = "1 output port",
     .sizingFields = {"PduLength", "PduLabel", "NumberOfSignals", "SignalsDTypes", "SignalsOffsets",
                      "SignalsEndianess"},
     .recordFields = {"MaskType", "ConfigValid", "PduLabel", "NumberOfSignals", "QPLInitFile", "QPLFile"}},
    {.maskType = "FlexRayUnpackPDU", .paramCountAt = ParamCountAt::First, .firstPortCount = "1 input port",
     .sizingFields = {"PduLength", "PduLabel", "NumberOfSignals", "SignalsDTypes", "SignalsOffsets",
                      "SignalsEndianess"},
     .recordFields = {"MaskType", "ConfigValid", "PduLabel", "NumberOfSignals", "QPLInitFile", "QPLFile"}},
};

// Names the case in test output.
void PrintTo(const KindCase& k, std::ostream* os)
{
    *os << k.maskType;
}

std::string KindName(const ::testing::TestParamInfo<KindCase>& info)
{
    return info.param.maskType;
}

// Attribute word of a dialog parameter made non-tunable from the host's
// tunable 0x6.
constexpr std::uint32_t kNonTunable = 0x1;
// A size field preset to a value that no sizing sets.
constexpr int kPreset = 9;
// The code of the "kel" execution system.
constexpr std::int32_t kKelSystem = 2;

// A new object of the served kind `maskType`, made by the factory's table.
std::unique_ptr<BaseFcn> CreateKind(const std::string& maskType)
{
    std::size_t count = 0;
    const MaskTypeEntry* table = MaskTypeTable(count);
    const MaskTypeEntry* entry =
        std::find_if(table, table + count, [&](const MaskTypeEntry& e) { return e.name == maskType; });
    return entry != table + count && entry->create ? entry->create() : nullptr;
}

class BlockKindsTest : public PluginTest, public ::testing::WithParamInterface<KindCase> {
protected:
    // A host block of the kind with the demo mask, sample time 0.01, on "kel".
    dravent::HostBlock& DemoBlock(double handle, const std::string& sysType = "kel")
    {
        return AddBlock(handle, GetParam().maskType, DemoMask(GetParam().maskType), sysType, 0.01);
    }

    // The same with `paramCount` dialog parameters and a host that takes at
    // most `maxPortCount` ports.
    dravent::HostBlock& DemoBlock(double handle, int paramCount, int maxPortCount)
    {
        dravent::HostBlockOptions options;
        options.maxPortCount = maxPortCount;
        options.dialogParams = {MakeMask(DemoMask(GetParam().maskType)), dqvCreateDoubleScalar(0.01),
                                dqvCreateDoubleScalar(0)};
        while (static_cast<int>(options.dialogParams.size()) > paramCount) {
            dqvDestroyArray(options.dialogParams.back());
            options.dialogParams.pop_back();
        }
        return AddBlock(handle, GetParam().maskType, "kel", std::move(options));
    }
};

TEST(BlockKindsTableTest, HoldsEveryServedMaskType)
{
    std::size_t count = 0;
    const MaskTypeEntry* table = MaskTypeTable(count);
    std::set<std::string> served, tested;
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].create) served.insert(table[i].name);
    for (const KindCase& k : kKinds) tested.insert(k.maskType);
    EXPECT_EQ(tested, served);
}

// What the host gets back from a sizing of the kind through the entry.
TEST_P(BlockKindsTest, FinishedSizingThroughTheEntry)
{
    const KindCase& k = GetParam();
    auto& block = DemoBlock(1.5);
    BlockStructure* S = block.S();
    S->sizes[dravent::kSizeIWork] = S->sizes[dravent::kSizeRWork] = kPreset;
    S->dialogParamAttributes[0] = S->dialogParamAttributes[1] = dravent::kDialogParamTunable;

    const auto result = dravent::RegisterSizes(hvxFunction, block);
    ASSERT_EQ(result.hostError, std::nullopt);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    const std::uint32_t options = k.signalEnd ? kFinishedSignalOptions : kFinishedOptions;
    EXPECT_EQ(result.sizes.at(dravent::kSizeOptions), options);
    EXPECT_EQ(GetOptions(S), options);
    EXPECT_EQ(result.sizes.at(dravent::kSizeIWork), k.iwork);
    EXPECT_EQ(result.sizes.at(dravent::kSizeRWork), k.rwork);
    EXPECT_EQ(block.RegisterCountCalls(), k.registersCount ? std::vector<int>{0} : std::vector<int>{});
    // The sizing callback makes every dialog parameter non-tunable, whatever the kind.
    EXPECT_EQ(block.DialogParamAttribute(0), kNonTunable);
    EXPECT_EQ(block.DialogParamAttribute(1), kNonTunable);
}

// The kinds that test the count report "2 input args expected, %d passed"
// and stop; where the test comes shows in the port counts declared before
// it. The signal blocks take one parameter or three and size as with two.
TEST_P(BlockKindsTest, ParameterCountMessageAndPlace)
{
    const KindCase& k = GetParam();
    constexpr int kNeverSet = -7;
    double handle = 1.5;
    for (const int count : {1, 3}) {
        SCOPED_TRACE(std::to_string(count) + " dialog parameters");
        auto& block = DemoBlock(handle++, count, 65536);
        BlockStructure* S = block.S();
        S->sizes[dravent::kSizeInputPorts] = S->sizes[dravent::kSizeOutputPorts] = kNeverSet;
        S->sizes[dravent::kSizeExpectedParams] = kPreset;
        ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);

        if (k.paramCountAt == ParamCountAt::Never) {
            EXPECT_EQ(block.ErrorStatus(), std::nullopt);
            EXPECT_EQ(S->sizes[dravent::kSizeExpectedParams], kPreset);
            EXPECT_EQ(GetOptions(S), kFinishedSignalOptions);
            continue;
        }
        EXPECT_EQ(block.ErrorStatus(), "2 input args expected, " + std::to_string(count) + " passed");
        EXPECT_EQ(S->sizes[dravent::kSizeExpectedParams], 2);
        EXPECT_EQ(GetOptions(S), kUnfinishedOptions);
        EXPECT_EQ(GetFlags(S), 0u);
        EXPECT_EQ(S->sizes[dravent::kSizeIWork], 0);
        EXPECT_EQ(S->sizes[dravent::kSizeRWork], 0);
        EXPECT_EQ(block.RegisterCountCalls(), std::vector<int>{});
        const bool inputsCounted =
            k.paramCountAt == ParamCountAt::AfterInputCount || k.paramCountAt == ParamCountAt::AfterBothCounts;
        const bool outputsCounted = k.paramCountAt == ParamCountAt::AfterBothCounts;
        EXPECT_EQ(GetInputPortCount(S) != kNeverSet, inputsCounted) << "input count " << GetInputPortCount(S);
        EXPECT_EQ(GetOutputPortCount(S) != kNeverSet, outputsCounted) << "output count " << GetOutputPortCount(S);
        // Nothing is declared of the ports counted before the test.
        for (const auto& port : block.InputPorts()) {
            EXPECT_EQ(port.width, -1);
            EXPECT_EQ(port.dataType, -1);
            EXPECT_EQ(port.directFeedthrough, 0);
            EXPECT_EQ(port.flags, 0u);
        }
        for (const auto& port : block.OutputPorts()) {
            EXPECT_EQ(port.width, -1);
            EXPECT_EQ(port.dataType, -1);
        }
    }
}

// A port count that the host refuses ends the sizing with the host's own
// error; the block adds none and registers nothing.
TEST_P(BlockKindsTest, RefusedPortCountStopsWithTheHostsErrorAlone)
{
    const KindCase& k = GetParam();
    auto& block = DemoBlock(1.5, 2, 0);
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
    EXPECT_EQ(block.ErrorStatus(), "Block '" + block.options().path + "' asks for " + k.firstPortCount +
                                       "; this host allows 0 to 0");
    EXPECT_EQ(GetOptions(block.S()), kUnfinishedOptions);
    EXPECT_EQ(block.S()->sizes[dravent::kSizeIWork], 0);
    EXPECT_EQ(block.S()->sizes[dravent::kSizeRWork], 0);
    EXPECT_EQ(block.RegisterCountCalls(), std::vector<int>{});
    // No port is declared after the refused count.
    EXPECT_TRUE(block.InputPorts().empty());
    EXPECT_TRUE(block.OutputPorts().empty());
}

// A port count refused on one side, the other side's counts accepted, stops
// the sizing at once: the end of sizing does not run, and no port of the
// refused side is addressed (the host would report that as the block's
// error). The refusing host sets no error, so any error is the block's own.
TEST_P(BlockKindsTest, RefusedCountOnEitherSideStopsTheSizing)
{
    const KindCase& k = GetParam();
    double handle = 1.5;
    struct Variant {
        const char* what;
        std::optional<Mask> mask;  // none: dialog parameter 0 holds no data
    };
    std::vector<Variant> variants = {{"demo mask", DemoMask(k.maskType)}};
    if (!k.otherPortCount.empty()) variants.push_back({"other port count", DemoMask(k.maskType, k.otherPortCount)});
    if (k.unconfiguredPortCount) variants.push_back({"mask without data", std::nullopt});
    for (const Variant& variant : variants) {
        for (const bool inputs : {true, false}) {
            SCOPED_TRACE(std::string(variant.what) + ", " + (inputs ? "input" : "output") + " count refused");
            dravent::HostBlockOptions options;
            options.dialogParams = {variant.mask ? MakeMask(*variant.mask) : quillon::CreateEmptyStruct(),
                                    dqvCreateDoubleScalar(0.01)};
            auto& block = AddBlock(handle++, k.maskType, "kel", std::move(options));
            BlockStructure* S = block.S();
            const dravent::PortCountFn refuse = [](BlockStructure*, int) { return 0; };
            (inputs ? S->setInputPortCount : S->setOutputPortCount) = refuse;
            std::unique_ptr<BaseFcn> object = CreateKind(k.maskType);
            ASSERT_NE(object, nullptr);
            object->InitializeSizes(S);
            EXPECT_EQ(block.ErrorStatus(), std::nullopt);
            EXPECT_EQ(GetOptions(S), 0u);
            EXPECT_EQ(S->sizes[dravent::kSizeSampleTimes], 0);
            EXPECT_EQ(block.RegisterCountCalls(), std::vector<int>{});
        }
    }
}

// The kind's own end of sizing, called on a structure whose fields all hold
// other values: what it sets, and what it leaves.
TEST_P(BlockKindsTest, EndOfSizingSetsWhatTheKindOwns)
{
    const KindCase& k = GetParam();
    auto& block = DemoBlock(1.5);
    BlockStructure* S = block.S();
    for (const int field : {dravent::kSizeContStates, dravent::kSizeDiscStates, dravent::kSizeSampleTimes,
                            dravent::kSizeExpectedParams, dravent::kSizeIWork, dravent::kSizeRWork,
                            dravent::kSizePWork, dravent::kSizeNonsampledZCs, dravent::kSizeModes})
        S->sizes[field] = kPreset;
    S->dialogParamAttributes[0] = S->dialogParamAttributes[1] = dravent::kDialogParamTunable;
    SetFlags(S, 0xFFFFFFFF);
    SetOptions(S, 0x12345678);

    std::unique_ptr<BaseFcn> object = CreateKind(k.maskType);
    ASSERT_NE(object, nullptr);
    object->systemType = 7;
    object->InitializeSizes(S);
    ASSERT_EQ(block.ErrorStatus(), std::nullopt);

    EXPECT_EQ(S->sizes[dravent::kSizeContStates], 0);
    EXPECT_EQ(S->sizes[dravent::kSizeDiscStates], 0);
    EXPECT_EQ(S->sizes[dravent::kSizeSampleTimes], 1);
    EXPECT_EQ(S->sizes[dravent::kSizeIWork], k.iwork);
    EXPECT_EQ(S->sizes[dravent::kSizeRWork], k.rwork);
    EXPECT_EQ(S->sizes[dravent::kSizePWork], 0);
    EXPECT_EQ(S->sizes[dravent::kSizeNonsampledZCs], 0);
    EXPECT_EQ(S->sizes[dravent::kSizeModes], k.keepsModes ? kPreset : 0);
    EXPECT_EQ(block.RegisterCountCalls(), k.registersCount ? std::vector<int>{0} : std::vector<int>{});
    const std::int32_t systemTypes[] = {7, 0, kKelSystem};
    EXPECT_EQ(object->systemType, systemTypes[static_cast<int>(k.systemType)]);
    if (k.signalEnd) {
        EXPECT_EQ(GetOptions(S), 0x00080020u);
        EXPECT_EQ(GetFlags(S), 0xFFFFFFFFu);
        EXPECT_EQ(block.DialogParamAttribute(0), dravent::kDialogParamTunable);
        EXPECT_EQ(block.DialogParamAttribute(1), dravent::kDialogParamTunable);
        EXPECT_EQ(S->sizes[dravent::kSizeExpectedParams], kPreset);
    } else {
        EXPECT_EQ(GetOptions(S), 0x00280020u);
        // Bits 0x00080000, 0x00200000 and 0x00400000 cleared, 0x00100000 set, the rest kept.
        EXPECT_EQ(GetFlags(S), 0xFF97FFFFu);
        EXPECT_EQ(block.DialogParamAttribute(0), kNonTunable);
        EXPECT_EQ(block.DialogParamAttribute(1), kNonTunable);
        EXPECT_EQ(S->sizes[dravent::kSizeExpectedParams], 2);
    }
}

// Each operation reads its mask fields one at a time in its order and stops
// at the first one missing: with two fields next to each other in reading
// order removed, the error names the earlier one; with the last one removed,
// that one. The code generation then writes nothing.
TEST_P(BlockKindsTest, FirstMissingFieldInReadingOrderIsNamed)
{
    const KindCase& k = GetParam();
    const Mask mask = DemoMask(k.maskType, k.readAll);
    double handle = 1.5;
    for (const bool sizing : {true, false}) {
        const std::vector<const char*>& fields = sizing ? k.sizingFields : k.recordFields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            Mask reduced = mask;
            std::string removed = fields[i];
            ASSERT_EQ(reduced.erase(fields[i]), 1u) << fields[i];
            if (i + 1 < fields.size()) {
                ASSERT_EQ(reduced.erase(fields[i + 1]), 1u) << fields[i + 1];
                removed += std::string(" and ") + fields[i + 1];
            }
            SCOPED_TRACE(std::string(sizing ? "sizing" : "code generation") + " without " + removed);
            dravent::HostBlockOptions options;
            options.dialogParams = {MakeMask(reduced), dqvCreateDoubleScalar(0.01)};
            auto& block = AddBlock(handle++, k.maskType, "kel", std::move(options));
            std::unique_ptr<BaseFcn> object = CreateKind(k.maskType);
            ASSERT_NE(object, nullptr);
            if (sizing) object->InitializeSizes(block.S());
            else object->WriteVgnParameters(block.S());
            EXPECT_EQ(block.ErrorStatus(), FieldNotFound(fields[i]));
            EXPECT_TRUE(block.Records().empty());
            // A sizing stops at the error: its end does not run.
            if (sizing) {
                EXPECT_EQ(GetOptions(block.S()), 0u);
            }
        }
    }
}

// After the sample times of a block on the "host" system only the network
// block records the host system in its systemType.
TEST_P(BlockKindsTest, SampleTimesOnTheHostSystem)
{
    auto& block = DemoBlock(1.5, "host");
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
    ASSERT_EQ(block.ErrorStatus(), std::nullopt);
    BaseFcn* object = FindBlockObject(1.5);
    ASSERT_NE(object, nullptr);
    object->systemType = 0;
    EXPECT_EQ(dravent::CallFlag(hvxFunction, block, 101), std::nullopt);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    EXPECT_EQ(object->systemType, GetParam().marksHostSystem ? 1 : 0);
}

// Every kind's parameter record opens with its name and the mask type, and
// closes with the indented brace.
TEST_P(BlockKindsTest, RecordOpensAndClosesAlike)
{
    auto& block = DemoBlock(1.5);
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
    EXPECT_EQ(dravent::CallFlag(hvxFunction, block, 119), std::nullopt);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    ASSERT_FALSE(block.Records().empty());
    const std::string& record = block.Records().front().text;
    const std::string opening = "ZELMARKFunParameters {\n        MaskType ";
    const std::string maskTypeLineEnd = "\"" + std::string(GetParam().maskType) + "\"\n";
    const std::string closing = "\n      }\n";
    ASSERT_GT(record.size(), opening.size() + closing.size()) << record;
    EXPECT_EQ(record.substr(0, opening.size()), opening) << record;
    const std::size_t firstLineEnd = record.find('\n', opening.size()) + 1;
    EXPECT_EQ(record.substr(firstLineEnd - maskTypeLineEnd.size(), maskTypeLineEnd.size()), maskTypeLineEnd)
        << record;
    EXPECT_EQ(record.substr(record.size() - closing.size()), closing) << record;
}

// A parameter record that the code generator refuses is no error; what the
// kind writes after it is its own.
TEST_P(BlockKindsTest, RefusedRecordEndsTheCodeGenerationWithoutError)
{
    auto& block = DemoBlock(1.5);
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
    block.SetAcceptRecords(false);
    EXPECT_EQ(dravent::CallFlag(hvxFunction, block, 119), std::nullopt);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    EXPECT_EQ(Records(block.Records()), GetParam().afterRefusedRecord);
}

// Sizing and code generation each report into a message buffer of their
// own, which all blocks of the kind share, and the host keeps only a pointer
// to the text. So a sizing error still reads the same after another block of
// the kind has failed its code generation, and a code-generation error after
// another block of the kind has failed its sizing. The code generation fails
// on a mask without "QPLFile", which no sizing reads; the sizing on one
// dialog parameter, or, for the signal blocks, which take any number, on a
// mask without the first field they read.
TEST_P(BlockKindsTest, EachOperationKeepsItsOwnMessage)
{
    const KindCase& k = GetParam();
    Mask withoutQplFile = DemoMask(k.maskType);
    ASSERT_EQ(withoutQplFile.erase("QPLFile"), 1u);
    auto& generating = AddBlock(1.5, k.maskType, withoutQplFile, "kel", 0.01);
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, generating).hostError, std::nullopt);
    ASSERT_EQ(generating.ErrorStatus(), std::nullopt);
    const std::string generatingError = FieldNotFound("QPLFile");

    dravent::HostBlock* sizing = nullptr;
    std::string sizingError;
    if (k.paramCountAt == ParamCountAt::Never) {
        Mask reduced = DemoMask(k.maskType);
        ASSERT_EQ(reduced.erase(k.sizingFields.front()), 1u);
        sizing = &AddBlock(2.5, k.maskType, reduced, "kel", 0.01);
        sizingError = FieldNotFound(k.sizingFields.front());
    } else {
        sizing = &DemoBlock(2.5, 1, 65536);
        sizingError = "2 input args expected, 1 passed";
    }
    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, *sizing).hostError, std::nullopt);
    ASSERT_EQ(sizing->ErrorStatus(), sizingError);

    EXPECT_EQ(dravent::CallFlag(hvxFunction, generating, 119), std::nullopt);
    EXPECT_EQ(generating.ErrorStatus(), generatingError);
    EXPECT_EQ(sizing->ErrorStatus(), sizingError) << "after a failed code generation";

    ASSERT_EQ(dravent::RegisterSizes(hvxFunction, *sizing).hostError, std::nullopt);
    EXPECT_EQ(sizing->ErrorStatus(), sizingError);
    EXPECT_EQ(generating.ErrorStatus(), generatingError) << "after a failed sizing";
}

INSTANTIATE_TEST_SUITE_P(FourteenKinds, BlockKindsTest, ::testing::ValuesIn(kKinds), KindName);

// Every kind's record shows each mask field it repeats with that field's own
// value. Each row gives every such field a value that no other field of the
// record has, so a line filled from another field, or two lines swapped,
// changes the record. The fields the record does not repeat keep the demo
// mask's values; the sizing runs before the code generation, as in the host.
class KindRecordsTest : public PluginTest {};

TEST_F(KindRecordsTest, EveryFieldShowsItsOwnValue)
{
    struct Case {
        const char* maskType = "";
        Mask set = {};  // on the kind's demo mask
        const char* record = "";
    };
    // Check boxes take only "on" and "off". Where a kind has more than two,
    // further rows set them otherwise, so that every two of its check boxes
    // differ in one row at least.
    const Mask config = {{"ConfigValid", "1"}, {"MaxIterations", "250"}, {"DeviceIndex", "2"}, {"PCIBus", "4"},
                         {"PCISlot", "7"}, {"QPLInitFile", "cfg_init.qpl"}, {"QPLFile", "cfg.qpl"}};
    const Mask sigRead = {{"ConfigValid", "1"}, {"SignalName", "EngineSpeed"}, {"SignalIndex", "4"},
                          {"DataType", "uint16"}, {"SignalGroupIndex", "5"}, {"SignalGroupLabel", "Engine"},
                          {"QPLInitFile", "sigread_init.qpl"}, {"QPLFile", "sigread.qpl"}};
    const Mask sigWrite = {{"ConfigValid", "1"}, {"SignalName", "ThrottleCmd"}, {"SignalIndex", "7"},
                           {"DataType", "uint8"}, {"SignalGroupIndex", "2"}, {"SignalGroupLabel", "Throttle"},
                           {"QPLInitFile", "sigwrite_init.qpl"}, {"QPLFile", "sigwrite.qpl"}};
    const Case cases[] = {
        // Five check boxes, three rows: BuildBoardA on in the first, BuildBoardB
        // in the second, BuildBoardC in the third; StartBusComm on in the first
        // two, ErrorOut in the last two. The include file is named after
        // "DeviceIndex".
        {.maskType = "ZELMARConfig",
         .set = With(config, {{"BuildBoardA", "on"}, {"BuildBoardB", "off"}, {"BuildBoardC", "off"},
                              {"StartBusComm", "on"}, {"ErrorOut", "off"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARConfig"
        StartBusComm     "on"
        ConfigValid      1
        BuildBoardA      "on"
        BuildBoardB      "off"
        BuildBoardC      "off"
        MaxIterations    250
        DeviceIndex      2
        PCIBus           4
        PCISlot          7
        QPLInitFile      "cfg_init.qpl"
        QPLFile          "cfg.qpl"
        qvl_include_file "Firmware_2.h"
        ErrorOut         "off"
      }
)"},
        {.maskType = "ZELMARConfig",
         .set = With(config, {{"BuildBoardA", "off"}, {"BuildBoardB", "on"}, {"BuildBoardC", "off"},
                              {"StartBusComm", "on"}, {"ErrorOut", "on"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARConfig"
        StartBusComm     "on"
        ConfigValid      1
        BuildBoardA      "off"
        BuildBoardB      "on"
        BuildBoardC      "off"
        MaxIterations    250
        DeviceIndex      2
        PCIBus           4
        PCISlot          7
        QPLInitFile      "cfg_init.qpl"
        QPLFile          "cfg.qpl"
        qvl_include_file "Firmware_2.h"
        ErrorOut         "on"
      }
)"},
        {.maskType = "ZELMARConfig",
         .set = With(config, {{"BuildBoardA", "off"}, {"BuildBoardB", "off"}, {"BuildBoardC", "on"},
                              {"StartBusComm", "off"}, {"ErrorOut", "on"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARConfig"
        StartBusComm     "off"
        ConfigValid      1
        BuildBoardA      "off"
        BuildBoardB      "off"
        BuildBoardC      "on"
        MaxIterations    250
        DeviceIndex      2
        PCIBus           4
        PCISlot          7
        QPLInitFile      "cfg_init.qpl"
        QPLFile          "cfg.qpl"
        qvl_include_file "Firmware_2.h"
        ErrorOut         "on"
      }
)"},
        // Three check boxes, two rows: UseCoded on in the first, EnableRSO in
        // the second, EnableVPort in both.
        {.maskType = "ZELMARSignalRead",
         .set = With(sigRead, {{"UseCoded", "on"}, {"EnableRSO", "off"}, {"EnableVPort", "on"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARSignalRead"
        ConfigValid      1
        SignalName       "EngineSpeed"
        SignalIndex      4
        DataType         "uint16"
        UseCoded         "on"
        EnableRSO        "off"
        EnableVPort      "on"
        SignalGroupIndex 5
        SignalGroupLabel "Engine"
        QPLInitFile      "sigread_init.qpl"
        QPLFile          "sigread.qpl"
      }
)"},
        {.maskType = "ZELMARSignalRead",
         .set = With(sigRead, {{"UseCoded", "off"}, {"EnableRSO", "on"}, {"EnableVPort", "on"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARSignalRead"
        ConfigValid      1
        SignalName       "EngineSpeed"
        SignalIndex      4
        DataType         "uint16"
        UseCoded         "off"
        EnableRSO        "on"
        EnableVPort      "on"
        SignalGroupIndex 5
        SignalGroupLabel "Engine"
        QPLInitFile      "sigread_init.qpl"
        QPLFile          "sigread.qpl"
      }
)"},
        // As the read block, with EnableTSO for EnableRSO; the "EnableVPort"
        // line begins with two TABs.
        {.maskType = "ZELMARSignalWrite",
         .set = With(sigWrite, {{"UseCoded", "on"}, {"EnableTSO", "off"}, {"EnableVPort", "on"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARSignalWrite"
        ConfigValid      1
        SignalName       "ThrottleCmd"
        SignalIndex      7
        DataType         "uint8"
        UseCoded         "on"
        EnableTSO        "off"
)"
                   "\t\tEnableVPort      \"on\"\n"
                   R"(        SignalGroupIndex 2
        SignalGroupLabel "Throttle"
        QPLInitFile      "sigwrite_init.qpl"
        QPLFile          "sigwrite.qpl"
      }
)"},
        {.maskType = "ZELMARSignalWrite",
         .set = With(sigWrite, {{"UseCoded", "off"}, {"EnableTSO", "on"}, {"EnableVPort", "on"}}),
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARSignalWrite"
        ConfigValid      1
        SignalName       "ThrottleCmd"
        SignalIndex      7
        DataType         "uint8"
        UseCoded         "off"
        EnableTSO        "on"
)"
                   "\t\tEnableVPort      \"on\"\n"
                   R"(        SignalGroupIndex 2
        SignalGroupLabel "Throttle"
        QPLInitFile      "sigwrite_init.qpl"
        QPLFile          "sigwrite.qpl"
      }
)"},
        {.maskType = "ZELMARPOCStatus",
         .set = {{"ConfigValid", "1"}, {"StatusVar", "POCState"}, {"CtrlIndex", "3"}, {"DeviceIndex", "2"},
                 {"QPLInitFile", "poc_init.qpl"}, {"QPLFile", "poc.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARPOCStatus"
        DeviceIndex      2
        StatusVar        "POCState"
        CtrlIndex        3
        ConfigValid      1
        QPLInitFile      "poc_init.qpl"
        QPLFile          "poc.qpl"
      }
)"},
        {.maskType = "ZELMARStartStopNetwork",
         .set = {{"ConfigValid", "1"}, {"TriggerEdge", "falling"}, {"NetworkAction", "stop"},
                 {"NetworkType", "FlexRay A"}, {"DeviceIndex", "2"}, {"QPLInitFile", "network_init.qpl"},
                 {"QPLFile", "network.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType         "ZELMARStartStopNetwork"
        DeviceIndex      2
        ConfigValid      1
        NetworkAction    "stop"
        NetworkType      "FlexRay A"
        TriggerEdge      "falling"
        QPLInitFile      "network_init.qpl"
        QPLFile          "network.qpl"
      }
)"},
        {.maskType = "ZELMARCommitFrame",
         .set = {{"ConfigValid", "1"}, {"TriggerType", "edge"}, {"TriggerEdge", "rising"}, {"FrameIndex", "3"},
                 {"FrameLabel", "EngineStatus_Tx"}, {"DeviceIndex", "2"}, {"QPLInitFile", "commit_init.qpl"},
                 {"QPLFile", "commit.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType     "ZELMARCommitFrame"
        TriggerType  "edge"
        TriggerEdge  "rising"
        FrameIndex   "3"
        FrameLabel   "EngineStatus_Tx"
        ConfigValid    1
        QPLInitFile   "commit_init.qpl"
        QPLFile       "commit.qpl"
        DeviceIndex    2
      }
)"},
        // "cyclic" goes out as it is ("mixed" would be written "event").
        {.maskType = "ErrorInjection",
         .set = {{"ConfigValid", "1"}, {"FrameLabel", "GearCmd_Tx"}, {"FrameIndex", "6"},
                 {"ActionToPerform", "corrupt"}, {"DisableFrameMethod", "none"}, {"NumberOfSignals", "2"},
                 {"SignalsIndexes", "20 21"}, {"FrameTiming", "cyclic"}, {"DeviceIndex", "3"},
                 {"QPLInitFile", "errinj_init.qpl"}, {"QPLFile", "errinj.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType              "ErrorInjection"
        ConfigValid           1
        DeviceIndex           3
        FrameLabel            "GearCmd_Tx"
        FrameIndex            6
        ActionToPerform       "corrupt"
        DisableFrameMethod    "none"
        NumberOfSignals       2
        SignalsIndexes        "20 21"
        FrameTiming           "cyclic"
        QPLInitFile           "errinj_init.qpl"
        QPLFile               "errinj.qpl"
      }
)"},
        // The two check boxes in different states.
        {.maskType = "ReadFrameSignals",
         .set = {{"ConfigValid", "1"}, {"FrameLabel", "BrakeStatus_Rx"}, {"FrameIndex", "5"},
                 {"AccessLevel", "Coded"}, {"NumberOfSignals", "3"}, {"SignalsIndexes", "10 11 12"},
                 {"SignalsDTypes", "uint16 boolean uint8"}, {"EnableUSO", "on"}, {"EnableVSO", "off"},
                 {"DeviceIndex", "2"}, {"QPLInitFile", "readframe_init.qpl"}, {"QPLFile", "readframe.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType           "ReadFrameSignals"
        DeviceIndex        2
        ConfigValid        1
        FrameLabel         "BrakeStatus_Rx"
        FrameIndex         5
        AccessLevel        "Coded"
        NumberOfSignals    3
        SignalsIndexes     "10 11 12"
        SignalsDTypes      "uint16 boolean uint8"
        EnableUSO          "on"
        EnableVSO          "off"
        QPLInitFile        "readframe_init.qpl"
        QPLFile            "readframe.qpl"
      }
)"},
        {.maskType = "WriteFrameSignals",
         .set = {{"ConfigValid", "1"}, {"FrameLabel", "GearCmd_Tx"}, {"FrameIndex", "6"},
                 {"AccessLevel", "Physical"}, {"NumberOfSignals", "2"}, {"SignalsIndexes", "20 21"},
                 {"FrameTiming", "cyclic"}, {"TriggerEdge", "rising"}, {"DeviceIndex", "3"},
                 {"QPLInitFile", "writeframe_init.qpl"}, {"QPLFile", "writeframe.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType           "WriteFrameSignals"
        DeviceIndex        3
        ConfigValid        1
        FrameLabel         "GearCmd_Tx"
        FrameIndex         6
        AccessLevel        "Physical"
        NumberOfSignals    2
        SignalsIndexes     "20 21"
        FrameTiming        "cyclic"
        TriggerEdge        "rising"
        QPLInitFile        "writeframe_init.qpl"
        QPLFile            "writeframe.qpl"
      }
)"},
        {.maskType = "ReadCycleCount",
         .set = {{"ConfigValid", "1"}, {"DeviceIndex", "2"}, {"QPLInitFile", "cycle_init.qpl"},
                 {"QPLFile", "cycle.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType         "ReadCycleCount"
        DeviceIndex      2
        ConfigValid      1
        QPLInitFile      "cycle_init.qpl"
        QPLFile          "cycle.qpl"
      }
)"},
        // The two check boxes in different states.
        {.maskType = "FlexRayReadPDU",
         .set = {{"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Rx"}, {"PduIndex", "2"}, {"PduLength", "8"},
                 {"SignalIndex", "30"}, {"EnableUSO", "on"}, {"EnableUpdtBit", "off"}, {"DeviceIndex", "3"},
                 {"QPLInitFile", "readpdu_init.qpl"}, {"QPLFile", "readpdu.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType              "FlexRayReadPDU"
        ConfigValid           1
        DeviceIndex           3
        PduLabel            "BodyPdu_Rx"
        PduIndex            2
        PduLength           8
        EnableUSO            "on"
        EnableUpdtBit            "off"
        SignalIndex           30
        QPLInitFile           "readpdu_init.qpl"
        QPLFile               "readpdu.qpl"
      }
)"},
        {.maskType = "FlexRayWritePDU",
         .set = {{"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Tx"}, {"PduIndex", "2"}, {"PduLength", "8"},
                 {"DeviceIndex", "3"}, {"QPLInitFile", "writepdu_init.qpl"}, {"QPLFile", "writepdu.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType              "FlexRayWritePDU"
        ConfigValid           1
        DeviceIndex           3
        PduLabel            "BodyPdu_Tx"
        PduIndex            2
        PduLength       "8"
        QPLInitFile           "writepdu_init.qpl"
        QPLFile               "writepdu.qpl"
      }
)"},
        {.maskType = "FlexRayPackPDU",
         .set = {{"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Tx"}, {"NumberOfSignals", "3"},
                 {"QPLInitFile", "pack_init.qpl"}, {"QPLFile", "pack.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType           "FlexRayPackPDU"
        ConfigValid        1
        PduLabel         "BodyPdu_Tx"
        NumberOfSignals    3
        QPLInitFile        "pack_init.qpl"
        QPLFile            "pack.qpl"
      }
)"},
        {.maskType = "FlexRayUnpackPDU",
         .set = {{"ConfigValid", "1"}, {"PduLabel", "BodyPdu_Rx"}, {"NumberOfSignals", "2"},
                 {"QPLInitFile", "unpack_init.qpl"}, {"QPLFile", "unpack.qpl"}},
         .record = R"(ZELMARKFunParameters {
        MaskType           "FlexRayUnpackPDU"
        ConfigValid        1
        PduLabel         "BodyPdu_Rx"
        NumberOfSignals    2
        QPLInitFile        "unpack_init.qpl"
        QPLFile            "unpack.qpl"
      }
)"},
    };
    double handle = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maskType) + ", row " + std::to_string(&c - cases));
        auto& block = AddBlock(handle++, c.maskType, DemoMask(c.maskType, c.set), "kel", 0.01);
        ASSERT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
        EXPECT_EQ(block.ErrorStatus(), std::nullopt);
        EXPECT_EQ(dravent::CallFlag(hvxFunction, block, 119), std::nullopt);
        EXPECT_EQ(block.ErrorStatus(), std::nullopt);
        const auto& records = block.Records();
        EXPECT_EQ(records.empty() ? std::string() : records.front().text, c.record);
    }
}

} // namespace
} // namespace zelmar_test
