// Network start and stop block: one boolean trigger input, no outputs. At
// code generation it writes the network action's parameter record and
// defines the integer work element "PreviousTriggerValue" for the generated
// code. A block on the "host" system records that in its systemType.
#include "block_classes.h"
#include "host_helpers.h"
#include "trigger_block.h"

#include <string>

namespace {

// Mask fields read at code generation; the record's order differs.
struct StartStopNetworkMask {
    std::string maskType, configValid, triggerEdge, networkAction, qplInitFile, qplFile, deviceIndex, networkType;
};

constexpr MaskFieldEntry<StartStopNetworkMask> kRecordFields[] = {
    {"MaskType", &StartStopNetworkMask::maskType},
    {"ConfigValid", &StartStopNetworkMask::configValid},
    {"TriggerEdge", &StartStopNetworkMask::triggerEdge},
    {"NetworkAction", &StartStopNetworkMask::networkAction},
    {"QPLInitFile", &StartStopNetworkMask::qplInitFile},
    {"QPLFile", &StartStopNetworkMask::qplFile},
    {"DeviceIndex", &StartStopNetworkMask::deviceIndex},
    {"NetworkType", &StartStopNetworkMask::networkType},
};

constexpr const char kRecordTemplate[] = R"(ZELMARKFunParameters {
        MaskType         "%s"
        DeviceIndex      %s
        ConfigValid      %s
        NetworkAction    "%s"
        NetworkType      "%s"
        TriggerEdge      "%s"
        QPLInitFile      "%s"
        QPLFile          "%s"
      }
)";

class StartStopNetwork final : public TriggerBlock<StartStopNetwork> {
public:
    // IWork 1, RWork 1, no further count registration, modes set, systemType reset.
    static constexpr SizesEnd kSizesEnd{1, 1, false, true, true};

    void OnHostSystem(BlockStructure*) override { systemType = kSystemHost; }

    void WriteVgnParameters(BlockStructure* S) override
    {
        StartStopNetworkMask m;
        if (!ReadMaskFields(S, kRecordFields, m, vgnMessage)) return;
        // The "NetworkType" line carries the mask value on every system type.
        if (!WriteParamRecord(S, vgnMessage, kRecordTemplate,
                              {m.maskType, m.deviceIndex, m.configValid, m.networkAction, m.networkType,
                               m.triggerEdge, m.qplInitFile, m.qplFile}))
            return;
        WritePreviousTriggerValue(S);
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateStartStopNetwork()
{
    return std::make_unique<StartStopNetwork>();
}
