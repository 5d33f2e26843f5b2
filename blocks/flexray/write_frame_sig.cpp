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
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "AccessLevel",
                                         "NumberOfSignals", "SignalsIndexes", "FrameTiming", "TriggerEdge",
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
        FrameTiming        "%{FrameTiming}"
        TriggerEdge        "%{TriggerEdge}"
        QPLInitFile        "%{QPLInitFile}"
        QPLFile            "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

constexpr const char* kFrameTimingMessage =
    "Invalid frame timing type found (%s). Expected values are 'event' or 'cyclic' or 'mixed'.\n";

// "SignalsDTypes" text, number of identifiers, n.
constexpr const char* kDataTypeCountMessage =
    "Error converting block data type string (\"%s\") in identifier: The length of the obtained identifiers vector "
    "(= %llu) is not equal to the number of signals (= %u) \n";

constexpr unsigned kPlaceholders = kNoConfigurationData | kNoTransmitFrame | kEmptyLabel;

// IWork 2, RWork 0, no further count registration, modes set, systemType kept.
constexpr SizesEnd kSizesEnd{2, 0, false, true, false};

class WriteFrameSig final : public FrameSignalBlock<WriteFrameSig> {
public:
    void InitializeSizes(BlockStructure* S) override;
    void WriteVgnParameters(BlockStructure* S) override;
};

void WriteFrameSig::InitializeSizes(BlockStructure* S)
{
    if (!CheckParamCount(S, sizesMessage)) return;
    if (!SetOutputPortCount(S, 0)) return;
    if (!HasMaskData(S)) return DeclareUnconfiguredSignalPort(S, kInputPorts);

    // "ConfigValid" is read, and its text not used.
    std::string configValid, numberText, frameLabel, accessLevel, frameTiming;
    if (!ReadMaskField(S, "ConfigValid", configValid, sizesMessage)) return;
    if (!ReadMaskField(S, "NumberOfSignals", numberText, sizesMessage)) return;
    if (!ReadLabelField(S, "FrameLabel", kPlaceholders, frameLabel, sizesMessage)) return;
    if (!ReadMaskField(S, "AccessLevel", accessLevel, sizesMessage)) return;
    signals.codedAccess = accessLevel == "Coded";
    if (!ConvertUint32(S, numberText, signals.numberOfSignals, sizesMessage)) return;

    if (!ReadMaskField(S, "FrameTiming", frameTiming, sizesMessage)) return;
    if (frameTiming != "event" && frameTiming != "cyclic" && frameTiming != "mixed")
        return ReportBlockErrorFormat(S, sizesMessage, kFrameTimingMessage, frameTiming.c_str());
    const bool triggered = frameTiming != "cyclic";

    int inputs = 0;
    if (!DeclareSignalPorts(S, kInputPorts, signals, triggered ? 1u : 0u, numberText, inputs, sizesMessage)) return;
    if (!SetSignalPortTypes(S, kInputPorts, signals, kDataTypeCountMessage, numberText, sizesMessage)) return;

    // The trigger input after the signals.
    if (triggered) SetInputPortDataType(S, static_cast<int>(signals.numberOfSignals), kBoolean);
    for (int port = 0; port < inputs; ++port) SetInputPortDirectFeedthrough(S, port, 1);

    if (!ReadSignalIndexes(S, signals.signalIndexes, sizesMessage)) return;
    FinishSizes(S, *this, kSizesEnd);
}

void WriteFrameSig::WriteVgnParameters(BlockStructure* S)
{
    RecordTexts texts;
    if (!ReadRecordFields(S, kRecord.fields, texts, vgnMessage)) return;
    MapFrameTimingForRecord(texts["FrameTiming"]);

    // Each write follows whatever the one before reported.
    WriteParamRecord(S, vgnMessage, kRecord.recordTemplate, texts);
    dvsWriteVGNWorkVect(S, "IWork", 2, {"PrevTrigInputVal", 1, "CommitTrigger", 1});
    WriteSignalIndexSettings(S, signals.numberOfSignals, signals.signalIndexes);
}

} // namespace

std::unique_ptr<BaseFcn> CreateWriteFrameSig()
{
    return std::make_unique<WriteFrameSig>();
}
