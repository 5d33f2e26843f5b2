// Signal read block ("ZELMARSignalRead"): one output carrying one signal
// value and, with "EnableRSO" on, a uint32 status output after it. The
// signal's data type follows the system type and "UseCoded".
#include "block_classes.h"
#include "mask_values.h"
#include "signal_block.h"

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "SignalName", "SignalIndex", "DataType", "UseCoded",
                                         "EnableRSO", "EnableVPort", "SignalGroupIndex", "SignalGroupLabel",
                                         "QPLInitFile", "QPLFile"};

constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType         "%{MaskType}"
        ConfigValid      %{ConfigValid}
        SignalName       "%{SignalName}"
        SignalIndex      %{SignalIndex}
        DataType         "%{DataType}"
        UseCoded         "%{UseCoded}"
        EnableRSO        "%{EnableRSO}"
        EnableVPort      "%{EnableVPort}"
        SignalGroupIndex %{SignalGroupIndex}
        SignalGroupLabel "%{SignalGroupLabel}"
        QPLInitFile      "%{QPLInitFile}"
        QPLFile          "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

class SigRead final : public SignalBlock<SigRead, kRecord> {
public:
    // Output 0 the signal; "EnableRSO" adds the uint32 status output 1.
    static constexpr SignalBlockKind kKind = {/*signalIsInput*/ false, "EnableRSO", kUint32};
};

} // namespace

std::unique_ptr<BaseFcn> CreateSigRead()
{
    return std::make_unique<SigRead>();
}
