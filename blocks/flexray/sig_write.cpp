// Signal write block ("ZELMARSignalWrite"): one input taking one signal
// value and, with "EnableVPort" on, a boolean input after it; every input
// has direct feedthrough, and there is no output. The signal's data type
// follows the system type and "UseCoded".
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "block_shapes.h"
#include "mask_values.h"
#include "signal_block.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
struct RecordFields {
    std::string maskType, configValid, signalName, signalIndex, dataType, useCoded, enableTSO, enableVPort,
        signalGroupIndex, signalGroupLabel, qplInitFile, qplFile;
};
constexpr MaskFieldEntry<RecordFields> kRecordFields[] = {
    {"MaskType", &RecordFields::maskType},
    {"ConfigValid", &RecordFields::configValid},
    {"SignalName", &RecordFields::signalName},
    {"SignalIndex", &RecordFields::signalIndex},
    {"DataType", &RecordFields::dataType},
    {"UseCoded", &RecordFields::useCoded},
    {"EnableTSO", &RecordFields::enableTSO},
    {"EnableVPort", &RecordFields::enableVPort},
    {"SignalGroupIndex", &RecordFields::signalGroupIndex},
    {"SignalGroupLabel", &RecordFields::signalGroupLabel},
    {"QPLInitFile", &RecordFields::qplInitFile},
    {"QPLFile", &RecordFields::qplFile},
};

// The "EnableVPort" line begins with two TAB characters.
constexpr const char* kRecordTemplate = "ZELMARKFunParameters {\n"
                                        "        MaskType         \"%s\"\n"
                                        "        ConfigValid      %s\n"
                                        "        SignalName       \"%s\"\n"
                                        "        SignalIndex      %s\n"
                                        "        DataType         \"%s\"\n"
                                        "        UseCoded         \"%s\"\n"
                                        "        EnableTSO        \"%s\"\n"
                                        "\t\tEnableVPort      \"%s\"\n"
                                        "        SignalGroupIndex %s\n"
                                        "        SignalGroupLabel \"%s\"\n"
                                        "        QPLInitFile      \"%s\"\n"
                                        "        QPLFile          \"%s\"\n"
                                        "      }\n";

class SigWrite final : public SignalBlock<SigWrite> {
public:
    void InitializeSizes(BlockStructure* S) override;
    void WriteVgnParameters(BlockStructure* S) override;

private:
    bool useCoded = true;
    bool enableVPort = false;
};

void SigWrite::InitializeSizes(BlockStructure* S)
{
    std::string useCodedText, enableVPortText;
    if (!ReadMaskField(S, "UseCoded", useCodedText, sizesMessage)) return;
    if (!ReadMaskField(S, "EnableVPort", enableVPortText, sizesMessage)) return;
    useCoded = IsOn(useCodedText);
    enableVPort = IsOn(enableVPortText);

    const int inputs = enableVPort ? 2 : 1;
    if (!SetInputPortCount(S, inputs)) return;
    for (int port = 0; port < inputs; ++port) SetInputPortWidth(S, port, 1);

    std::int32_t signalType = kDouble;
    if (!SignalDataType(S, useCoded, signalType)) return;
    SetInputPortDataType(S, 0, signalType);
    if (enableVPort) SetInputPortDataType(S, 1, kBoolean);
    for (int port = 0; port < inputs; ++port) SetInputPortDirectFeedthrough(S, port, 1);

    if (!SetOutputPortCount(S, 0)) return;
    FinishSignalSizes(S);
}

void SigWrite::WriteVgnParameters(BlockStructure* S)
{
    RecordFields f;
    if (!ReadMaskFields(S, kRecordFields, f, vgnMessage)) return;
    WriteParamRecord(S, vgnMessage, kRecordTemplate, {f.maskType, f.configValid, f.signalName, f.signalIndex, f.dataType, f.useCoded, f.enableTSO, f.enableVPort, f.signalGroupIndex, f.signalGroupLabel, f.qplInitFile, f.qplFile});
}

} // namespace

std::unique_ptr<BaseFcn> CreateSigWrite()
{
    return std::make_unique<SigWrite>();
}
