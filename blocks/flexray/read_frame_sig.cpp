// Frame-signal read block ("ReadFrameSignals"): one output per signal of a
// received frame and, switched on by "EnableUSO" and "EnableVSO", up to two
// boolean status outputs after them. With "AccessLevel" "Coded" the signal
// outputs take the types listed in "SignalsDTypes"; otherwise they are double.
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "frame_signal_block.h"
#include "mask_values.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "AccessLevel",
                                         "NumberOfSignals", "SignalsIndexes", "SignalsDTypes", "EnableUSO", "EnableVSO",
                                         "QPLInitFile", "QPLFile", "DeviceIndex"};

constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType           "%{MaskType}"
        DeviceIndex        %{DeviceIndex}
        ConfigValid        %{ConfigValid}
        FrameLabel         "%{FrameLabel}"
        FrameIndex         %{FrameIndex}
        AccessLevel        "%{AccessLevel}"
        NumberOfSignals    %{NumberOfSignals}
        SignalsIndexes     "%{SignalsIndexes}"
        SignalsDTypes      "%{SignalsDTypes}"
        EnableUSO          "%{EnableUSO}"
        EnableVSO          "%{EnableVSO}"
        QPLInitFile        "%{QPLInitFile}"
        QPLFile            "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

// "SignalsDTypes" text, number of identifiers, n, "NumberOfSignals" text.
constexpr const char* kDataTypeCountMessage =
    "Error converting block data type string %s in identifier: The length of the obtained identifiers vector %llu "
    "is not equal to the number of signals %u (value read %s)\n";

constexpr unsigned kPlaceholders = kNoConfigurationData | kNoReceiveFrame | kEmptyLabel;

// No work vectors, no further count registration, modes set, systemType kept.
constexpr SizesEnd kSizesEnd{0, 0, false, true, false};

class ReadFrameSig final : public FrameSignalBlock<ReadFrameSig> {
public:
    void InitializeSizes(BlockStructure* S) override;
    void WriteVgnParameters(BlockStructure* S) override;
};

void ReadFrameSig::InitializeSizes(BlockStructure* S)
{
    if (!SetInputPortCount(S, 0)) return;
    if (!CheckParamCount(S, sizesMessage)) return;
    if (!HasMaskData(S)) return DeclareUnconfiguredSignalPort(S, kOutputPorts);

    std::string accessLevel, numberText, enableUSOText, enableVSOText, frameLabel;
    if (!ReadMaskField(S, "AccessLevel", accessLevel, sizesMessage)) return;
    signals.codedAccess = accessLevel == "Coded";
    if (!ReadUint32Field(S, "NumberOfSignals", numberText, signals.numberOfSignals, sizesMessage)) return;
    if (!ReadMaskField(S, "EnableUSO", enableUSOText, sizesMessage)) return;
    if (!ReadMaskField(S, "EnableVSO", enableVSOText, sizesMessage)) return;
    const bool enableUSO = IsOn(enableUSOText);
    const bool enableVSO = IsOn(enableVSOText);

    int outputs = 0;
    if (!DeclareSignalPorts(S, kOutputPorts, signals, unsigned{enableUSO} + unsigned{enableVSO}, numberText, outputs,
                            sizesMessage))
        return;
    if (!ReadLabelField(S, "FrameLabel", kPlaceholders, frameLabel, sizesMessage)) return;
    if (!SetSignalPortTypes(S, kOutputPorts, signals, kDataTypeCountMessage, numberText, sizesMessage)) return;

    // Status outputs after the signals: "EnableUSO" first when both are on.
    const int n = static_cast<int>(signals.numberOfSignals);
    if (enableUSO || enableVSO) SetOutputPortDataType(S, n, kBoolean);
    if (enableUSO && enableVSO) SetOutputPortDataType(S, n + 1, kBoolean);

    if (!ReadSignalIndexes(S, signals.signalIndexes, sizesMessage)) return;
    FinishSizes(S, *this, kSizesEnd);
}

void ReadFrameSig::WriteVgnParameters(BlockStructure* S)
{
    if (!WriteMaskRecord(S, kRecord, vgnMessage)) return;
    WriteSignalIndexSettings(S, signals.numberOfSignals, signals.signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateReadFrameSig()
{
    return std::make_unique<ReadFrameSig>();
}
