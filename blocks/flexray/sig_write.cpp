// Signal write block ("ZELMARSignalWrite"): one input taking one signal
// value and, with "EnableVPort" on, a boolean input after it; every input
// has direct feedthrough, and there is no output. The signal's data type
// follows the system type and "UseCoded".
#include "block_classes.h"
#include "mask_values.h"
#include "signal_block.h"

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "SignalName", "SignalIndex", "DataType", "UseCoded",
                                         "EnableTSO", "EnableVPort", "SignalGroupIndex", "SignalGroupLabel",
                                         "QPLInitFile", "QPLFile"};

// The "EnableVPort" line begins with two TAB characters.
constexpr MaskRecord kRecord{kRecordFields, "ZELMARKFunParameters {\n"
                                            "        MaskType         \"%{MaskType}\"\n"
                                            "        ConfigValid      %{ConfigValid}\n"
                                            "        SignalName       \"%{SignalName}\"\n"
                                            "        SignalIndex      %{SignalIndex}\n"
                                            "        DataType         \"%{DataType}\"\n"
                                            "        UseCoded         \"%{UseCoded}\"\n"
                                            "        EnableTSO        \"%{EnableTSO}\"\n"
                                            "\t\tEnableVPort      \"%{EnableVPort}\"\n"
                                            "        SignalGroupIndex %{SignalGroupIndex}\n"
                                            "        SignalGroupLabel \"%{SignalGroupLabel}\"\n"
                                            "        QPLInitFile      \"%{QPLInitFile}\"\n"
                                            "        QPLFile          \"%{QPLFile}\"\n"
                                            "      }\n"};
static_assert(RecordFits(kRecord));

class SigWrite final : public SignalBlock<SigWrite, kRecord> {
public:
    // Input 0 the signal; "EnableVPort" adds the boolean input 1.
    static constexpr SignalBlockKind kKind = {/*signalIsInput*/ true, "EnableVPort", kBoolean};
};

} // namespace

std::unique_ptr<BaseFcn> CreateSigWrite()
{
    return std::make_unique<SigWrite>();
}
