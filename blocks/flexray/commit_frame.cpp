// Commit-frame block: one boolean trigger input, no outputs. At code
// generation it writes the frame's parameter record and defines the integer
// work element "PreviousTriggerValue" for the generated code.
#include "block_classes.h"
#include "trigger_block.h"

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

class CommitFrame final : public TriggerBlock<CommitFrame> {
public:
    // IWork 1, RWork 0, no further count registration, modes set, systemType reset.
    static constexpr SizesEnd kSizesEnd{1, 0, false, true, true};

    void WriteVgnParameters(BlockStructure* S) override
    {
        CommitFrameMask m;
        if (!ReadMaskFields(S, kRecordFields, m, vgnMessage)) return;
        // The frame label goes into the record as any other value.
        if (!WriteParamRecord(S, vgnMessage, kRecordTemplate,
                              {m.maskType, m.triggerType, m.triggerEdge, m.frameIndex, m.frameLabel, m.configValid,
                               m.qplInitFile, m.qplFile, m.deviceIndex}))
            return;
        WritePreviousTriggerValue(S);
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateCommitFrame()
{
    return std::make_unique<CommitFrame>();
}
