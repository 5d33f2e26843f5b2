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
struct RecordFields {
    std::string maskType, configValid, frameLabel, frameIndex, accessLevel, numberOfSignals, signalsIndexes,
        signalsDTypes, enableUSO, enableVSO, qplInitFile, qplFile, deviceIndex;
};
constexpr MaskFieldEntry<RecordFields> kRecordFields[] = {
    {"MaskType", &RecordFields::maskType},
    {"ConfigValid", &RecordFields::configValid},
    {"FrameLabel", &RecordFields::frameLabel},
    {"FrameIndex", &RecordFields::frameIndex},
    {"AccessLevel", &RecordFields::accessLevel},
    {"NumberOfSignals", &RecordFields::numberOfSignals},
    {"SignalsIndexes", &RecordFields::signalsIndexes},
    {"SignalsDTypes", &RecordFields::signalsDTypes},
    {"EnableUSO", &RecordFields::enableUSO},
    {"EnableVSO", &RecordFields::enableVSO},
    {"QPLInitFile", &RecordFields::qplInitFile},
    {"QPLFile", &RecordFields::qplFile},
    {"DeviceIndex", &RecordFields::deviceIndex},
};

// Filled in the order of its lines: MaskType, DeviceIndex, ConfigValid, ...
constexpr const char* kRecordTemplate = R"(ZELMARKFunParameters {
        MaskType           "%s"
        DeviceIndex        %s
        ConfigValid        %s
        FrameLabel         "%s"
        FrameIndex         %s
        AccessLevel        "%s"
        NumberOfSignals    %s
        SignalsIndexes     "%s"
        SignalsDTypes      "%s"
        EnableUSO          "%s"
        EnableVSO          "%s"
        QPLInitFile        "%s"
        QPLFile            "%s"
      }
)";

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
    RecordFields f;
    if (!ReadMaskFields(S, kRecordFields, f, vgnMessage)) return;
    const int written = WriteParamRecord(
        S, vgnMessage, kRecordTemplate,
        {f.maskType, f.deviceIndex, f.configValid, f.frameLabel, f.frameIndex, f.accessLevel,
         f.numberOfSignals, f.signalsIndexes, f.signalsDTypes, f.enableUSO, f.enableVSO, f.qplInitFile,
         f.qplFile});
    if (!written) return;
    WriteSignalIndexSettings(S, signals.numberOfSignals, signals.signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateReadFrameSig()
{
    return std::make_unique<ReadFrameSig>();
}
