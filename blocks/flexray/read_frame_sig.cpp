// Frame-signal read block ("ReadFrameSignals"): one output per signal of a
// received frame and, switched on by "EnableUSO" and "EnableVSO", up to two
// boolean status outputs after them. With "AccessLevel" "Coded" the signal
// outputs take the types listed in "SignalsDTypes"; otherwise they are double.
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "frame_signal_block.h"
#include "mask_field_list.h"
#include "mask_values.h"

#include <array>
#include <string>

namespace {

// Mask fields of the record, in reading order.
enum RecordField : std::size_t {
    kMaskType, kConfigValid, kFrameLabel, kFrameIndex, kAccessLevel, kNumberOfSignals, kSignalsIndexes,
    kSignalsDTypes, kEnableUSO, kEnableVSO, kQPLInitFile, kQPLFile, kDeviceIndex, kRecordFieldCount
};
constexpr std::array<const char*, kRecordFieldCount> kRecordFields = {
    "MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "AccessLevel", "NumberOfSignals", "SignalsIndexes",
    "SignalsDTypes", "EnableUSO", "EnableVSO", "QPLInitFile", "QPLFile", "DeviceIndex",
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
    std::array<std::string, kRecordFieldCount> v;
    if (!ReadMaskFields(S, kRecordFields, v, vgnMessage)) return;
    const int written = WriteParamRecord(
        S, vgnMessage, kRecordTemplate,
        {v[kMaskType], v[kDeviceIndex], v[kConfigValid], v[kFrameLabel], v[kFrameIndex], v[kAccessLevel],
         v[kNumberOfSignals], v[kSignalsIndexes], v[kSignalsDTypes], v[kEnableUSO], v[kEnableVSO], v[kQPLInitFile],
         v[kQPLFile]});
    if (!written) return;
    WriteSignalIndexSettings(S, numberOfSignals, signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateReadFrameSig()
{
    return std::make_unique<ReadFrameSig>();
}
