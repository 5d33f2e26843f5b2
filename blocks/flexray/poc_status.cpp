// Controller-state block: one uint8 output, no inputs. The generated code
// fills the output from the parameter record written at code generation.
#include "block_classes.h"
#include "controller_value_block.h"

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "QPLInitFile", "QPLFile", "StatusVar", "CtrlIndex",
                                         "DeviceIndex"};

constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType         "%{MaskType}"
        DeviceIndex      %{DeviceIndex}
        StatusVar        "%{StatusVar}"
        CtrlIndex        %{CtrlIndex}
        ConfigValid      %{ConfigValid}
        QPLInitFile      "%{QPLInitFile}"
        QPLFile          "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

class POCStatus final : public ControllerValueBlock<POCStatus, kRecord> {
public:
    // The parameter count before the output; no work vectors, no further
    // count registration, modes set, systemType kept.
    static constexpr ControllerValueKind kKind = {/*paramCountFirst*/ true, {0, 0, false, true, false}};
};

} // namespace

std::unique_ptr<BaseFcn> CreatePOCStatus()
{
    return std::make_unique<POCStatus>();
}
