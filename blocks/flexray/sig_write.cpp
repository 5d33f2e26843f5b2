// Signal write block ("ZELMARSignalWrite"): one input taking one signal
// value and, with "EnableVPort" on, a boolean input after it; every input
// has direct feedthrough, and there is no output. The signal's data type
// follows the system type and "UseCoded".
#include "block_classes.h"
#include "mask_values.h"
#include "signal_block.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
constexpr MaskFieldEntry<SignalRecordFields> kRecordFields[] = {
    {"MaskType", &SignalRecordFields::maskType},
    {"ConfigValid", &SignalRecordFields::configValid},
    {"SignalName", &SignalRecordFields::signalName},
    {"SignalIndex", &SignalRecordFields::signalIndex},
    {"DataType", &SignalRecordFields::dataType},
    {"UseCoded", &SignalRecordFields::useCoded},
    {"EnableTSO", &SignalRecordFields::enableStatus},
    {"EnableVPort", &SignalRecordFields::enableVPort},
    {"SignalGroupIndex", &SignalRecordFields::signalGroupIndex},
    {"SignalGroupLabel", &SignalRecordFields::signalGroupLabel},
    {"QPLInitFile", &SignalRecordFields::qplInitFile},
    {"QPLFile", &SignalRecordFields::qplFile},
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
    // Input 0 the signal; "EnableVPort" adds the boolean input 1.
    static constexpr SignalBlockKind kKind = {/*signalIsInput*/ true, "EnableVPort", kBoolean, kRecordFields,
                                              kRecordTemplate};
};

} // namespace

std::unique_ptr<BaseFcn> CreateSigWrite()
{
    return std::make_unique<SigWrite>();
}
