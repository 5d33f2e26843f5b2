// PDU write block: one input, the PDU as a uint8 vector of "PduLength" bytes
// with direct feedthrough; no output.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"
#include "pdu_port.h"

#include <cstdint>
#include <string>

namespace {

// Mask fields of the record, in reading order.
struct RecordFields {
    std::string maskType, configValid, pduLabel, pduIndex, pduLength, qplInitFile, qplFile, deviceIndex;
};
constexpr MaskFieldEntry<RecordFields> kRecordFields[] = {
    {"MaskType", &RecordFields::maskType},
    {"ConfigValid", &RecordFields::configValid},
    {"PduLabel", &RecordFields::pduLabel},
    {"PduIndex", &RecordFields::pduIndex},
    {"PduLength", &RecordFields::pduLength},
    {"QPLInitFile", &RecordFields::qplInitFile},
    {"QPLFile", &RecordFields::qplFile},
    {"DeviceIndex", &RecordFields::deviceIndex},
};

// The value columns differ from line to line; "PduLength" stands in quotes.
constexpr const char* kRecord = R"(ZELMARKFunParameters {
        MaskType              "%s"
        ConfigValid           %s
        DeviceIndex           %s
        PduLabel            "%s"
        PduIndex            %s
        PduLength       "%s"
        QPLInitFile           "%s"
        QPLFile               "%s"
      }
)";

// IWork 1, RWork 0, the further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{1, 0, true, true, true};

class WritePdu final : public BlockClass<WritePdu> {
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

    // The record repeats the mask texts as they stand now; its result is
    // not tested and nothing follows it.
    void WriteVgnParameters(BlockStructure* S) override
    {
        RecordFields f;
        if (!ReadMaskFields(S, kRecordFields, f, vgnMessage)) return;
        WriteParamRecord(S, vgnMessage, kRecord,
                         {f.maskType, f.configValid, f.deviceIndex, f.pduLabel, f.pduIndex, f.pduLength,
                          f.qplInitFile, f.qplFile});
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateWritePdu()
{
    return std::make_unique<WritePdu>();
}
