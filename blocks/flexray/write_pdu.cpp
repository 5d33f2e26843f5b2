// PDU write block: one input, the PDU as a uint8 vector of "PduLength" bytes
// with direct feedthrough; no output.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"
#include "pdu_port.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "PduLabel", "PduIndex", "PduLength", "QPLInitFile",
                                         "QPLFile", "DeviceIndex"};

// The value columns differ from line to line; "PduLength" stands in quotes.
constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType              "%{MaskType}"
        ConfigValid           %{ConfigValid}
        DeviceIndex           %{DeviceIndex}
        PduLabel            "%{PduLabel}"
        PduIndex            %{PduIndex}
        PduLength       "%{PduLength}"
        QPLInitFile           "%{QPLInitFile}"
        QPLFile               "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

// IWork 1, RWork 0, the further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{1, 0, true, true, true};

class WritePdu final : public RecordOnlyBlock<WritePdu, kRecord> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!SetOutputPortCount(S, 0)) return;
        if (!SetInputPortCount(S, 1)) return;
        if (!CheckParamCount(S, sizesMessage)) return;

        // The PDU port takes its type before its length is read.
        SetInputPortDirectFeedthrough(S, 0, 1);
        SetInputPortDataType(S, 0, kUint8);
        int width = 0;
        if (!ReadPduPortWidth(S, width, sizesMessage)) return;
        SetInputPortWidth(S, 0, width);

        std::string pduLabel;
        if (!ReadPduLabel(S, pduLabel, sizesMessage)) return;

        SetInputPortFlag(S, 0, kTriggerPortFlag);
        FinishSizes(S, *this, kSizesEnd);
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateWritePdu()
{
    return std::make_unique<WritePdu>();
}
