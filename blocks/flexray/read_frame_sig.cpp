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

class ReadFrameSig final : public FrameSignalBlock<ReadFrameSig> {
public:
    void InitializeSizes(BlockStructure* S) override;
    void WriteVgnParameters(BlockStructure* S) override;

private:
    bool enableUSO = false;
    bool enableVSO = false;
};

void ReadFrameSig::InitializeSizes(BlockStructure* S)
{
    if (!SetInputPortCount(S, 0)) return;
    if (!CheckParamCount(S, sizesMessage)) return;
    if (!HasMaskData(S)) {
        if (SetOutputPortCount(S, 1)) {
            SetOutputPortWidth(S, 0, 1);
            SetOutputPortDataType(S, 0, kDouble);
        }
        return;
    }

    std::string accessLevel, numberText, enableUSOText, enableVSOText, frameLabel;
    if (!ReadMaskField(S, "AccessLevel", accessLevel, sizesMessage)) return;
    codedAccess = accessLevel == "Coded";
    if (!ReadMaskField(S, "NumberOfSignals", numberText, sizesMessage)) return;
    if (!ConvertSignalCount(S, numberText, numberOfSignals, sizesMessage)) return;
    if (!ReadMaskField(S, "EnableUSO", enableUSOText, sizesMessage)) return;
    if (!ReadMaskField(S, "EnableVSO", enableVSOText, sizesMessage)) return;
    enableUSO = IsOn(enableUSOText);
    enableVSO = IsOn(enableVSOText);

    int outputs = 0;
    if (!SignalPortCount(S, numberOfSignals, unsigned{enableUSO} + unsigned{enableVSO}, numberText, outputs,
                         sizesMessage))
        return;
    const int n = static_cast<int>(numberOfSignals);  // fits, since the whole count does
    if (!SetOutputPortCount(S, outputs)) return;
    for (int port = 0; port < outputs; ++port) SetOutputPortWidth(S, port, 1);

    if (!ReadMaskField(S, "FrameLabel", frameLabel, sizesMessage)) return;
    if (IsPlaceholderLabel(frameLabel, kPlaceholders)) return;

    if (IsSizesCallOnly(S) || !codedAccess) {
        for (int port = 0; port < n; ++port) SetOutputPortDataType(S, port, kDouble);
    } else {
        std::string typesText;
        std::vector<std::int32_t> types;
        if (!ReadSignalDataTypes(S, typesText, types, sizesMessage)) return;
        if (types.size() != numberOfSignals)
            return ReportBlockErrorFormat(S, sizesMessage, kDataTypeCountMessage, typesText.c_str(),
                                          static_cast<unsigned long long>(types.size()),
                                          static_cast<unsigned>(numberOfSignals), numberText.c_str());
        signalDataTypes = std::move(types);
        for (int port = 0; port < n; ++port) SetOutputPortDataType(S, port, signalDataTypes[port]);
    }

    // Status outputs: "EnableUSO" first when both are on.
    if (enableUSO || enableVSO) SetOutputPortDataType(S, n, kBoolean);
    if (enableUSO && enableVSO) SetOutputPortDataType(S, n + 1, kBoolean);

    if (!ReadSignalIndexes(S, signalIndexes, sizesMessage)) return;

    FinishSizes(S, *this, SizesEnd{0, 0});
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
    WriteSignalIndexSettings(S, numberOfSignals, signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateReadFrameSig()
{
    return std::make_unique<ReadFrameSig>();
}
