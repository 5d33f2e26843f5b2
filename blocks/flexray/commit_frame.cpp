// Commit-frame block: one boolean trigger input, no outputs. At code
// generation it writes the frame's parameter record and defines the integer
// work element "PreviousTriggerValue" for the generated code.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"
#include "record_writers.h"

#include <string>

namespace {

// Mask fields read at code generation.
struct CommitFrameMask {
    std::string maskType, configValid, triggerType, triggerEdge, frameIndex, frameLabel, qplInitFile, qplFile,
        deviceIndex;
};

constexpr MaskFieldEntry<CommitFrameMask> kRecordFields[] = {
    {"MaskType", &CommitFrameMask::maskType},
    {"ConfigValid", &CommitFrameMask::configValid},
    {"TriggerType", &CommitFrameMask::triggerType},
    {"TriggerEdge", &CommitFrameMask::triggerEdge},
    {"FrameIndex", &CommitFrameMask::frameIndex},
    {"FrameLabel", &CommitFrameMask::frameLabel},
    {"QPLInitFile", &CommitFrameMask::qplInitFile},
    {"QPLFile", &CommitFrameMask::qplFile},
    {"DeviceIndex", &CommitFrameMask::deviceIndex},
};

// The value columns of this record are its own: quoted values open in
// column 22 or 23, bare values begin in column 24.
constexpr const char kRecordTemplate[] = R"(ZELMARKFunParameters {
        MaskType     "%s"
        TriggerType  "%s"
        TriggerEdge  "%s"
        FrameIndex   "%s"
        FrameLabel   "%s"
        ConfigValid    %s
        QPLInitFile   "%s"
        QPLFile       "%s"
        DeviceIndex    %s
      }
)";

// IWork 1, RWork 0, no further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{1, 0, false, true, true};

class CommitFrame final : public BlockClass<CommitFrame> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!SetInputPortCount(S, 1)) return;
        if (!CheckParamCount(S, sizesMessage)) return;
        // The trigger.
        SetInputPortWidth(S, 0, 1);
        SetInputPortDataType(S, 0, kBoolean);
        SetInputPortDirectFeedthrough(S, 0, 1);
        if (!SetOutputPortCount(S, 0)) return;
        FinishSizes(S, *this, kSizesEnd);
    }

    void WriteVgnParameters(BlockStructure* S) override
    {
        CommitFrameMask m;
        if (!ReadMaskFields(S, kRecordFields, m, vgnMessage)) return;
        // The frame label goes into the record as any other value.
        if (!WriteParamRecord(S, vgnMessage, kRecordTemplate,
                              {m.maskType, m.triggerType, m.triggerEdge, m.frameIndex, m.frameLabel, m.configValid,
                               m.qplInitFile, m.qplFile, m.deviceIndex}))
            return;
        // The one IWork element that InitializeSizes registered; the writer
        // reports its own errors.
        dvsWriteVGNWorkVect(S, "IWork", 1, {"PreviousTriggerValue", 1});
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateCommitFrame()
{
    return std::make_unique<CommitFrame>();
}
