// Controller-state block: one uint8 output, no inputs. The generated code
// fills the output from the parameter record written at code generation.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"

#include <string>

namespace {

// Mask fields read at code generation.
struct POCStatusMask {
    std::string maskType, configValid, qplInitFile, qplFile, statusVar, ctrlIndex, deviceIndex;
};

constexpr MaskFieldEntry<POCStatusMask> kRecordFields[] = {
    {"MaskType", &POCStatusMask::maskType},
    {"ConfigValid", &POCStatusMask::configValid},
    {"QPLInitFile", &POCStatusMask::qplInitFile},
    {"QPLFile", &POCStatusMask::qplFile},
    {"StatusVar", &POCStatusMask::statusVar},
    {"CtrlIndex", &POCStatusMask::ctrlIndex},
    {"DeviceIndex", &POCStatusMask::deviceIndex},
};

constexpr const char kRecordTemplate[] = R"(ZELMARKFunParameters {
        MaskType         "%s"
        DeviceIndex      %s
        StatusVar        "%s"
        CtrlIndex        %s
        ConfigValid      %s
        QPLInitFile      "%s"
        QPLFile          "%s"
      }
)";

// No work vectors, no further count registration, modes set, systemType kept.
constexpr SizesEnd kSizesEnd{0, 0, false, true, false};

class POCStatus final : public BlockClass<POCStatus> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!SetInputPortCount(S, 0)) return;
        if (!CheckParamCount(S, sizesMessage)) return;
        if (!SetOutputPortCount(S, 1)) return;
        SetOutputPortWidth(S, 0, 1);
        SetOutputPortDataType(S, 0, kUint8);
        FinishSizes(S, *this, kSizesEnd);
    }

    void WriteVgnParameters(BlockStructure* S) override
    {
        POCStatusMask m;
        if (!ReadMaskFields(S, kRecordFields, m, vgnMessage)) return;
        // The result of the append is not used: nothing else is written.
        WriteParamRecord(S, vgnMessage, kRecordTemplate,
                         {m.maskType, m.deviceIndex, m.statusVar, m.ctrlIndex, m.configValid, m.qplInitFile,
                          m.qplFile});
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreatePOCStatus()
{
    return std::make_unique<POCStatus>();
}
