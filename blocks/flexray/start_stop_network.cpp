// Network start and stop block: one boolean trigger input, no outputs. At
// code generation it writes the network action's parameter record and
// defines the integer work element "PreviousTriggerValue" for the generated
// code. A block on the "host" system records that in its systemType.
#include "block_classes.h"
#include "host_helpers.h"
#include "trigger_block.h"

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "TriggerEdge", "NetworkAction", "QPLInitFile",
                                         "QPLFile", "DeviceIndex", "NetworkType"};

// The "NetworkType" line carries the mask value on every system type.
constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType         "%{MaskType}"
        DeviceIndex      %{DeviceIndex}
        ConfigValid      %{ConfigValid}
        NetworkAction    "%{NetworkAction}"
        NetworkType      "%{NetworkType}"
        TriggerEdge      "%{TriggerEdge}"
        QPLInitFile      "%{QPLInitFile}"
        QPLFile          "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

class StartStopNetwork final : public TriggerBlock<StartStopNetwork, kRecord> {
public:
    // IWork 1, RWork 1, no further count registration, modes set, systemType reset.
    static constexpr SizesEnd kSizesEnd{1, 1, false, true, true};

    void OnHostSystem(BlockStructure*) override { systemType = kSystemHost; }
};

} // namespace

std::unique_ptr<BaseFcn> CreateStartStopNetwork()
{
    return std::make_unique<StartStopNetwork>();
}
