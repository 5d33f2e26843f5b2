// Signal read block ("ZELMARSignalRead"): one output carrying one signal
// value and, with "EnableRSO" on, a uint32 status output after it. The
// signal's data type follows the system type and "UseCoded".
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "block_shapes.h"
#include "mask_values.h"
#include "signal_block.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
struct RecordFields {
    std::string maskType, configValid, signalName, signalIndex, dataType, useCoded, enableRSO, enableVPort,
        signalGroupIndex, signalGroupLabel, qplInitFile, qplFile;
};
constexpr MaskFieldEntry<RecordFields> kRecordFields[] = {
    {"MaskType", &RecordFields::maskType},
    {"ConfigValid", &RecordFields::configValid},
    {"SignalName", &RecordFields::signalName},
    {"SignalIndex", &RecordFields::signalIndex},
    {"DataType", &RecordFields::dataType},
    {"UseCoded", &RecordFields::useCoded},
    {"EnableRSO", &RecordFields::enableRSO},
    {"EnableVPort", &RecordFields::enableVPort},
    {"SignalGroupIndex", &RecordFields::signalGroupIndex},
    {"SignalGroupLabel", &RecordFields::signalGroupLabel},
    {"QPLInitFile", &RecordFields::qplInitFile},
    {"QPLFile", &RecordFields::qplFile},
};

constexpr const char* kRecordTemplate = R"(ZELMARKFunParameters {
        MaskType         "%s"
        ConfigValid      %s
        SignalName       "%s"
        SignalIndex      %s
        DataType         "%s"
        UseCoded         "%s"
        EnableRSO        "%s"
        EnableVPort      "%s"
        SignalGroupIndex %s
        SignalGroupLabel "%s"
        QPLInitFile      "%s"
        QPLFile          "%s"
      }
)";

class SigRead final : public SignalBlock<SigRead> {
public:
    void InitializeSizes(BlockStructure* S) override;
    void WriteVgnParameters(BlockStructure* S) override;

private:
    bool useCoded = true;
    bool enableRSO = false;
};

void SigRead::InitializeSizes(BlockStructure* S)
{
    std::string useCodedText, enableRSOText;
    if (!ReadMaskField(S, "UseCoded", useCodedText, sizesMessage)) return;
    if (!ReadMaskField(S, "EnableRSO", enableRSOText, sizesMessage)) return;
    useCoded = IsOn(useCodedText);
    enableRSO = IsOn(enableRSOText);

    const int outputs = enableRSO ? 2 : 1;
    if (!SetInputPortCount(S, 0)) return;
    if (!SetOutputPortCount(S, outputs)) return;
    for (int port = 0; port < outputs; ++port) SetOutputPortWidth(S, port, 1);

    std::int32_t signalType = kDouble;
    if (!SignalDataType(S, useCoded, signalType)) return;
    SetOutputPortDataType(S, 0, signalType);
    if (enableRSO) SetOutputPortDataType(S, 1, kUint32);

    FinishSignalSizes(S);
}

void SigRead::WriteVgnParameters(BlockStructure* S)
{
    RecordFields f;
    if (!ReadMaskFields(S, kRecordFields, f, vgnMessage)) return;
    WriteParamRecord(S, vgnMessage, kRecordTemplate, {f.maskType, f.configValid, f.signalName, f.signalIndex, f.dataType, f.useCoded, f.enableRSO, f.enableVPort, f.signalGroupIndex, f.signalGroupLabel, f.qplInitFile, f.qplFile});
}

} // namespace

std::unique_ptr<BaseFcn> CreateSigRead()
{
    return std::make_unique<SigRead>();
}
