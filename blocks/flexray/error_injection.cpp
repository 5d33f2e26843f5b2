// Error-injection block: one boolean trigger input, no output. The record
// names the frame, the action and the way the frame is disabled; the
// parameter settings carry the indexes of the frame's signals. The injection
// itself is the work of the code generated from them.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"
#include "record_writers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "FrameLabel", "FrameIndex", "ActionToPerform",
                                         "DisableFrameMethod", "NumberOfSignals", "SignalsIndexes", "FrameTiming",
                                         "QPLInitFile", "QPLFile", "DeviceIndex"};

constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType              "%{MaskType}"
        ConfigValid           %{ConfigValid}
        DeviceIndex           %{DeviceIndex}
        FrameLabel            "%{FrameLabel}"
        FrameIndex            %{FrameIndex}
        ActionToPerform       "%{ActionToPerform}"
        DisableFrameMethod    "%{DisableFrameMethod}"
        NumberOfSignals       %{NumberOfSignals}
        SignalsIndexes        "%{SignalsIndexes}"
        FrameTiming           "%{FrameTiming}"
        QPLInitFile           "%{QPLInitFile}"
        QPLFile               "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

constexpr unsigned kPlaceholders = kNoConfigurationData | kNoTransmitFrame | kEmptyLabel;

// IWork 1, RWork 0, the further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{1, 0, true, true, true};

class ErrorInjection final : public BlockClass<ErrorInjection> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!CheckParamCount(S, sizesMessage)) return;

        if (!SetInputPortCount(S, 1)) return;
        SetInputPortWidth(S, 0, 1);
        SetInputPortFlag(S, 0, kTriggerPortFlag);
        SetInputPortDirectFeedthrough(S, 0, 1);
        SetInputPortDataType(S, 0, kBoolean);
        if (!SetOutputPortCount(S, 0)) return;

        std::string frameLabel;
        if (!ReadLabelField(S, "FrameLabel", kPlaceholders, frameLabel, sizesMessage)) return;

        std::string numberText;
        if (!ReadUint32Field(S, "NumberOfSignals", numberText, numberOfSignals, sizesMessage)) return;
        // The indexes' count is not compared with the signal count.
        if (!ReadSignalIndexes(S, signalIndexes, sizesMessage)) return;

        FinishSizes(S, *this, kSizesEnd);
    }

    void WriteVgnParameters(BlockStructure* S) override
    {
        RecordTexts texts;
        if (!ReadRecordFields(S, kRecord.fields, texts, vgnMessage)) return;
        MapFrameTimingForRecord(texts["FrameTiming"]);
        if (!WriteParamRecord(S, vgnMessage, kRecord.recordTemplate, texts)) return;

        if (!dvsWriteVGNWorkVect(S, "IWork", 1, {"PrevTrigInputVal", 1})) return;

        // At most numberOfSignals indexes go out, and never more than were
        // converted; the result is not tested, nothing follows.
        WriteSignalIndexSettings(S, numberOfSignals, signalIndexes);
    }

private:
    // 0 until a sizing has converted "NumberOfSignals".
    std::uint32_t numberOfSignals = 0;
    std::vector<std::uint32_t> signalIndexes;
};

} // namespace

std::unique_ptr<BaseFcn> CreateErrorInjection()
{
    return std::make_unique<ErrorInjection>();
}
