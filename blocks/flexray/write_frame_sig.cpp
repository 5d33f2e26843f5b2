// Frame-signal write block ("WriteFrameSignals"): one input per signal of a
// frame to transmit and, when "FrameTiming" is "event" or "mixed", a boolean
// trigger input after them; every input has direct feedthrough, and there is
// no output. With "AccessLevel" "Coded" the signal inputs take the types
// listed in "SignalsDTypes"; otherwise they are double.
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "frame_signal_block.h"
#include "mask_values.h"
#include "record_writers.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
struct RecordFields {
    std::string maskType, configValid, frameLabel, frameIndex, accessLevel, numberOfSignals, signalsIndexes,
        frameTiming, triggerEdge, qplInitFile, qplFile, deviceIndex;
};
constexpr MaskFieldEntry<RecordFields> kRecordFields[] = {
    {"MaskType", &RecordFields::maskType},
    {"ConfigValid", &RecordFields::configValid},
    {"FrameLabel", &RecordFields::frameLabel},
    {"FrameIndex", &RecordFields::frameIndex},
    {"AccessLevel", &RecordFields::accessLevel},
    {"NumberOfSignals", &RecordFields::numberOfSignals},
    {"SignalsIndexes", &RecordFields::signalsIndexes},
    {"FrameTiming", &RecordFields::frameTiming},
    {"TriggerEdge", &RecordFields::triggerEdge},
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
    RecordFields f;
    if (!ReadMaskFields(S, kRecordFields, f, vgnMessage)) return;
    // A "mixed" frame goes into the record as "event", any other text as entered.
    if (f.frameTiming == "mixed") f.frameTiming = "event";

    // Each write follows whatever the one before reported.
    WriteParamRecord(S, vgnMessage, kRecordTemplate,
                     {f.maskType, f.deviceIndex, f.configValid, f.frameLabel, f.frameIndex, f.accessLevel,
                      f.numberOfSignals, f.signalsIndexes, f.frameTiming, f.triggerEdge, f.qplInitFile,
                      f.qplFile});
    dvsWriteVGNWorkVect(S, "IWork", 2, {"PrevTrigInputVal", 1, "CommitTrigger", 1});
    WriteSignalIndexSettings(S, numberOfSignals, signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateWriteFrameSig()
{
    return std::make_unique<WriteFrameSig>();
}
