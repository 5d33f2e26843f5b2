// Signal write block ("ZELMARSignalWrite"): one input taking one signal
// value and, with "EnableVPort" on, a boolean input after it; every input
// has direct feedthrough, and there is no output. The signal's data type
// follows the system type and "UseCoded".
#include "block_classes.h"
#include "dravent/block_structure.h"
#include "mask_field_list.h"
#include "mask_values.h"
#include "signal_block.h"

#include <array>
#include <string>

namespace {

// Mask fields of the record, in reading order; each fills the next "%s".
constexpr std::array<const char*, 12> kRecordFields = {
    "MaskType", "ConfigValid", "SignalName", "SignalIndex", "DataType", "UseCoded",
    "EnableTSO", "EnableVPort", "SignalGroupIndex", "SignalGroupLabel", "QPLInitFile", "QPLFile",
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
    WriteRecordOfFields(S, vgnMessage, kRecordTemplate, kRecordFields);
}

} // namespace

std::unique_ptr<BaseFcn> CreateSigWrite()
{
    return std::make_unique<SigWrite>();
}
