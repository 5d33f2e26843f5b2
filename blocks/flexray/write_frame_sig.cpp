// Frame-signal write block ("WriteFrameSignals"): one input per signal of a
// frame to transmit and, when "FrameTiming" is "event" or "mixed", a boolean
// trigger input after them; every input has direct feedthrough, and there is
// no output. With "AccessLevel" "Coded" the signal inputs take the types
// listed in "SignalsDTypes"; otherwise they are double.
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "frame_signal_block.h"
#include "mask_field_list.h"
#include "mask_values.h"
#include "record_writers.h"

#include <array>
#include <string>

namespace {

// Mask fields of the record, in reading order.
enum RecordField : std::size_t {
    kMaskType, kConfigValid, kFrameLabel, kFrameIndex, kAccessLevel, kNumberOfSignals, kSignalsIndexes,
    kFrameTiming, kTriggerEdge, kQPLInitFile, kQPLFile, kDeviceIndex, kRecordFieldCount
};
constexpr std::array<const char*, kRecordFieldCount> kRecordFields = {
    "MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "AccessLevel", "NumberOfSignals",
    "SignalsIndexes", "FrameTiming", "TriggerEdge", "QPLInitFile", "QPLFile", "DeviceIndex",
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
        FrameTiming        "%s"
        TriggerEdge        "%s"
        QPLInitFile        "%s"
        QPLFile            "%s"
      }
)";

constexpr const char* kFrameTimingMessage =
    "Invalid frame timing type found (%s). Expected values are 'event' or 'cyclic' or 'mixed'.\n";

// "SignalsDTypes" text, number of identifiers, n.
constexpr const char* kDataTypeCountMessage =
    "Error converting block data type string (\"%s\") in identifier: The length of the obtained identifiers vector "
    "(= %llu) is not equal to the number of signals (= %u) \n";

constexpr unsigned kPlaceholders = kNoConfigurationData | kNoTransmitFrame | kEmptyLabel;

class WriteFrameSig final : public FrameSignalBlock<WriteFrameSig> {
public:
    void InitializeSizes(BlockStructure* S) override;
    void WriteVgnParameters(BlockStructure* S) override;

private:
    std::string frameTiming;
};

void WriteFrameSig::InitializeSizes(BlockStructure* S)
{
    if (!CheckParamCount(S, sizesMessage)) return;
    if (!SetOutputPortCount(S, 0)) return;
    if (!HasMaskData(S)) {
        if (SetInputPortCount(S, 1)) {
            SetInputPortWidth(S, 0, 1);
            SetInputPortDataType(S, 0, kDouble);
        }
        return;
    }

    std::string configValid, numberText, frameLabel, accessLevel, timing;
    if (!ReadMaskField(S, "ConfigValid", configValid, sizesMessage)) return;
    if (!ReadMaskField(S, "NumberOfSignals", numberText, sizesMessage)) return;
    if (!ReadMaskField(S, "FrameLabel", frameLabel, sizesMessage)) return;
    if (IsPlaceholderLabel(frameLabel, kPlaceholders)) return;
    if (!ReadMaskField(S, "AccessLevel", accessLevel, sizesMessage)) return;
    codedAccess = accessLevel == "Coded";
    if (!ConvertSignalCount(S, numberText, numberOfSignals, sizesMessage)) return;

    if (!ReadMaskField(S, "FrameTiming", timing, sizesMessage)) return;
    if (timing != "event" && timing != "cyclic" && timing != "mixed")
        return ReportBlockErrorFormat(S, sizesMessage, kFrameTimingMessage, timing.c_str());
    frameTiming = timing;
    const bool triggered = frameTiming != "cyclic";

    int inputs = 0;
    if (!SignalPortCount(S, numberOfSignals, triggered ? 1u : 0u, numberText, inputs, sizesMessage)) return;
    const int n = static_cast<int>(numberOfSignals);  // fits, since the whole count does
    if (!SetInputPortCount(S, inputs)) return;
    for (int port = 0; port < inputs; ++port) SetInputPortWidth(S, port, 1);

    if (IsSizesCallOnly(S) || !codedAccess) {
        for (int port = 0; port < n; ++port) SetInputPortDataType(S, port, kDouble);
    } else {
        std::string typesText;
        std::vector<std::int32_t> types;
        if (!ReadSignalDataTypes(S, typesText, types, sizesMessage)) return;
        if (types.size() != numberOfSignals)
            return ReportBlockErrorFormat(S, sizesMessage, kDataTypeCountMessage, typesText.c_str(),
                                          static_cast<unsigned long long>(types.size()),
                                          static_cast<unsigned>(numberOfSignals));
        signalDataTypes = std::move(types);
        for (int port = 0; port < n; ++port) SetInputPortDataType(S, port, signalDataTypes[port]);
    }

    if (triggered) SetInputPortDataType(S, n, kBoolean);
    for (int port = 0; port < inputs; ++port) SetInputPortDirectFeedthrough(S, port, 1);

    if (!ReadSignalIndexes(S, signalIndexes, sizesMessage)) return;

    FinishSizes(S, *this, SizesEnd{2, 0});
}

void WriteFrameSig::WriteVgnParameters(BlockStructure* S)
{
    std::array<std::string, kRecordFieldCount> v;
    if (!ReadMaskFields(S, kRecordFields, v, vgnMessage)) return;
    // A "mixed" frame goes into the record as "event", any other text as entered.
    if (v[kFrameTiming] == "mixed") v[kFrameTiming] = "event";

    // Each write follows whatever the one before reported.
    WriteParamRecord(S, vgnMessage, kRecordTemplate,
                     {v[kMaskType], v[kDeviceIndex], v[kConfigValid], v[kFrameLabel], v[kFrameIndex], v[kAccessLevel],
                      v[kNumberOfSignals], v[kSignalsIndexes], v[kFrameTiming], v[kTriggerEdge], v[kQPLInitFile],
                      v[kQPLFile]});
    dvsWriteVGNWorkVect(S, "IWork", 2, {"PrevTrigInputVal", 1, "CommitTrigger", 1});
    WriteSignalIndexSettings(S, numberOfSignals, signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateWriteFrameSig()
{
    return std::make_unique<WriteFrameSig>();
}
