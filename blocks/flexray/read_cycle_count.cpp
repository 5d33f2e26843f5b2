// Cycle-count block: one uint8 output, no inputs. The generated code fills
// the output from the parameter record written at code generation.
#include "block_classes.h"
#include "controller_value_block.h"

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "QPLInitFile", "QPLFile", "DeviceIndex"};

constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType         "%{MaskType}"
        DeviceIndex      %{DeviceIndex}
        ConfigValid      %{ConfigValid}
        QPLInitFile      "%{QPLInitFile}"
        QPLFile          "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

class ReadCycleCount final : public ControllerValueBlock<ReadCycleCount, kRecord> {
public:
    // The parameter count after the output; no work vectors; the further
    // count registration (0) takes the place of the modes setting, so the
    // preset modes count stays; systemType kept.
    static constexpr ControllerValueKind kKind = {/*paramCountFirst*/ false, {0, 0, true, false, false}};
};

} // namespace

std::unique_ptr<BaseFcn> CreateReadCycleCount()
{
    return std::make_unique<ReadCycleCount>();
}
