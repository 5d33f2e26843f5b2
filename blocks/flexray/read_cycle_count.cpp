// Cycle-count block: one uint8 output, no inputs. The generated code fills
// the output from the parameter record written at code generation.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"

#include <string>

namespace {

// Mask fields read at code generation.
struct ReadCycleCountMask {
    std::string maskType, configValid, qplInitFile, qplFile, deviceIndex;
};

constexpr MaskFieldEntry<ReadCycleCountMask> kRecordFields[] = {
    {"MaskType", &ReadCycleCountMask::maskType},
    {"ConfigValid", &ReadCycleCountMask::configValid},
    {"QPLInitFile", &ReadCycleCountMask::qplInitFile},
    {"QPLFile", &ReadCycleCountMask::qplFile},
    {"DeviceIndex", &ReadCycleCountMask::deviceIndex},
};

constexpr const char kRecordTemplate[] = R"(ZELMARKFunParameters {
        MaskType         "%s"
        DeviceIndex      %s
        ConfigValid      %s
        QPLInitFile      "%s"
        QPLFile          "%s"
      }
)";

// No work vectors; the further count registration (0) takes the place of the
// modes setting, so the preset modes count stays; systemType kept.
constexpr SizesEnd kSizesEnd{0, 0, true, false, false};

class ReadCycleCount final : public BlockClass<ReadCycleCount> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!SetInputPortCount(S, 0)) return;
        if (!SetOutputPortCount(S, 1)) return;
        if (!CheckParamCount(S, sizesMessage)) return;
        SetOutputPortWidth(S, 0, 1);
        SetOutputPortDataType(S, 0, kUint8);
        FinishSizes(S, *this, kSizesEnd);
    }

    void WriteVgnParameters(BlockStructure* S) override
    {
        ReadCycleCountMask m;
        if (!ReadMaskFields(S, kRecordFields, m, vgnMessage)) return;
        // The result of the append is not used: nothing else is written.
        WriteParamRecord(S, vgnMessage, kRecordTemplate,
                         {m.maskType, m.deviceIndex, m.configValid, m.qplInitFile, m.qplFile});
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateReadCycleCount()
{
    return std::make_unique<ReadCycleCount>();
}
