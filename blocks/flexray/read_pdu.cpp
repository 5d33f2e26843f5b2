// PDU read block: no input; output 0 carries the PDU as a uint8 vector of
// "PduLength" bytes, and each of the check boxes "EnableUSO" and
// "EnableUpdtBit" adds one boolean output.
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
    std::string maskType, configValid, pduLabel, pduIndex, pduLength, qplInitFile, qplFile, deviceIndex, enableUso,
        enableUpdtBit, signalIndex;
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
    {"EnableUSO", &RecordFields::enableUso},
    {"EnableUpdtBit", &RecordFields::enableUpdtBit},
    {"SignalIndex", &RecordFields::signalIndex},
};

// The value columns differ from line to line; they are the record's format.
constexpr const char* kRecord = R"(ZELMARKFunParameters {
        MaskType              "%s"
        ConfigValid           %s
        DeviceIndex           %s
        PduLabel            "%s"
        PduIndex            %s
        PduLength           %s
        EnableUSO            "%s"
        EnableUpdtBit            "%s"
        SignalIndex           %s
        QPLInitFile           "%s"
        QPLFile               "%s"
      }
)";

// IWork 1, RWork 0, the further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{1, 0, true, true, true};

class ReadPdu final : public BlockClass<ReadPdu> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!SetInputPortCount(S, 0)) return;
        if (!CheckParamCount(S, sizesMessage)) return;

        std::string enableUso, enableUpdtBit;
        if (!ReadMaskField(S, "EnableUSO", enableUso, sizesMessage)) return;
        if (!ReadMaskField(S, "EnableUpdtBit", enableUpdtBit, sizesMessage)) return;

        // The PDU port, then one boolean output per check box that is on.
        const int outputs = 1 + (IsOn(enableUso) ? 1 : 0) + (IsOn(enableUpdtBit) ? 1 : 0);
        if (!SetOutputPortCount(S, outputs)) return;
        for (int port = 1; port < outputs; ++port) {
            SetOutputPortDataType(S, port, kBoolean);
            SetOutputPortWidth(S, port, 1);
        }

        if (!DeclarePduPort(S, kOutputPorts, sizesMessage)) return;
        std::string pduLabel;
        if (!ReadPduLabel(S, pduLabel, sizesMessage)) return;
        FinishSizes(S, *this, kSizesEnd);
    }

    // The record repeats the mask texts as they stand now; its result is
    // not tested and nothing follows it.
    void WriteVgnParameters(BlockStructure* S) override
    {
        RecordFields f;
        if (!ReadMaskFields(S, kRecordFields, f, vgnMessage)) return;
        WriteParamRecord(S, vgnMessage, kRecord,
                         {f.maskType, f.configValid, f.deviceIndex, f.pduLabel, f.pduIndex, f.pduLength, f.enableUso,
                          f.enableUpdtBit, f.signalIndex, f.qplInitFile, f.qplFile});
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateReadPdu()
{
    return std::make_unique<ReadPdu>();
}
