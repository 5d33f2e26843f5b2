// Commit-frame block: one boolean trigger input, no outputs. At code
// generation it writes the frame's parameter record and defines the integer
// work element "PreviousTriggerValue" for the generated code.
#include "block_classes.h"
#include "trigger_block.h"

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "TriggerType", "TriggerEdge", "FrameIndex",
                                         "FrameLabel", "QPLInitFile", "QPLFile", "DeviceIndex"};

// The value columns of this record are its own: quoted values open in
// column 22 or 23, bare values begin in column 24. The frame label goes in
// as any other value.
constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType     "%{MaskType}"
        TriggerType  "%{TriggerType}"
        TriggerEdge  "%{TriggerEdge}"
        FrameIndex   "%{FrameIndex}"
        FrameLabel   "%{FrameLabel}"
        ConfigValid    %{ConfigValid}
        QPLInitFile   "%{QPLInitFile}"
        QPLFile       "%{QPLFile}"
        DeviceIndex    %{DeviceIndex}
      }
)"};
static_assert(RecordFits(kRecord));

class CommitFrame final : public TriggerBlock<CommitFrame, kRecord> {
public:
    // IWork 1, RWork 0, no further count registration, modes set, systemType reset.
    static constexpr SizesEnd kSizesEnd{1, 0, false, true, true};
};

} // namespace

std::unique_ptr<BaseFcn> CreateCommitFrame()
{
    return std::make_unique<CommitFrame>();
}
