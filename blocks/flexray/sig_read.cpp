// Signal read block ("ZELMARSignalRead"): one output carrying one signal
// value and, with "EnableRSO" on, a uint32 status output after it. The
// signal's data type follows the system type and "UseCoded".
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
    {"EnableRSO", &SignalRecordFields::enableStatus},
    {"EnableVPort", &SignalRecordFields::enableVPort},
    {"SignalGroupIndex", &SignalRecordFields::signalGroupIndex},
    {"SignalGroupLabel", &SignalRecordFields::signalGroupLabel},
    {"QPLInitFile", &SignalRecordFields::qplInitFile},
    {"QPLFile", &SignalRecordFields::qplFile},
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
    // Output 0 the signal; "EnableRSO" adds the uint32 status output 1.
    static constexpr SignalBlockKind kKind = {/*signalIsInput*/ false, "EnableRSO", kUint32, kRecordFields,
                                              kRecordTemplate};
};

} // namespace

std::unique_ptr<BaseFcn> CreateSigRead()
{
    return std::make_unique<SigRead>();
}
