// PDU read block: no input; output 0 carries the PDU as a uint8 vector of
// "PduLength" bytes, and each of the check boxes "EnableUSO" and
// "EnableUpdtBit" adds one boolean output.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"
#include "pdu_port.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "PduLabel", "PduIndex", "PduLength", "QPLInitFile",
                                         "QPLFile", "DeviceIndex", "EnableUSO", "EnableUpdtBit", "SignalIndex"};

// The value columns differ from line to line; they are the record's format.
constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType              "%{MaskType}"
        ConfigValid           %{ConfigValid}
        DeviceIndex           %{DeviceIndex}
        PduLabel            "%{PduLabel}"
        PduIndex            %{PduIndex}
        PduLength           %{PduLength}
        EnableUSO            "%{EnableUSO}"
        EnableUpdtBit            "%{EnableUpdtBit}"
        SignalIndex           %{SignalIndex}
        QPLInitFile           "%{QPLInitFile}"
        QPLFile               "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

// IWork 1, RWork 0, the further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{1, 0, true, true, true};

class ReadPdu final : public RecordOnlyBlock<ReadPdu, kRecord> {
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
};

} // namespace

std::unique_ptr<BaseFcn> CreateReadPdu()
{
    return std::make_unique<ReadPdu>();
}
