// Bus configuration block: one interface device of the model. No inputs;
// one output of three uint32 values when "ErrorOut" is on. At code
// generation it writes the device's parameter record, which also names the
// device's firmware include file.
#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "mask_values.h"

#include <cstdio>
#include <string>

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "BuildBoardA", "BuildBoardB", "BuildBoardC",
                                         "QPLInitFile", "QPLFile", "MaxIterations", "DeviceIndex", "PCIBus", "PCISlot",
                                         "StartBusComm", "ErrorOut"};

constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType         "%{MaskType}"
        StartBusComm     "%{StartBusComm}"
        ConfigValid      %{ConfigValid}
        BuildBoardA      "%{BuildBoardA}"
        BuildBoardB      "%{BuildBoardB}"
        BuildBoardC      "%{BuildBoardC}"
        MaxIterations    %{MaxIterations}
        DeviceIndex      %{DeviceIndex}
        PCIBus           %{PCIBus}
        PCISlot          %{PCISlot}
        QPLInitFile      "%{QPLInitFile}"
        QPLFile          "%{QPLFile}"
        qvl_include_file "%{qvl_include_file}"
        ErrorOut         "%{ErrorOut}"
      }
)"};
static_assert(RecordFits(kRecord, {"qvl_include_file"}));

// Name of the device's firmware include file, "Firmware_<DeviceIndex>.h".
constexpr const char kIncludeFileFormat[] = "Firmware_%s.h";
constexpr std::size_t kIncludeFileSize = 128;  // 127 characters and the NUL
constexpr std::size_t kMaxDeviceIndexLength = kIncludeFileSize - sizeof "Firmware_.h";  // 116

// Error output: three uint32 values.
constexpr int kErrorOutWidth = 3;

// IWork 0, RWork 1, no further count registration, modes set, systemType reset.
constexpr SizesEnd kSizesEnd{0, 1, false, true, true};

class Config final : public BlockClass<Config> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        if (!SetInputPortCount(S, 0)) return;
        if (!CheckParamCount(S, sizesMessage)) return;
        // A mask without data gives a block without ports; the preset counts stay.
        if (!HasMaskData(S)) {
            SetOutputPortCount(S, 0);
            return;
        }
        std::string errorOut;
        if (!ReadMaskField(S, "ErrorOut", errorOut, sizesMessage)) return;
        if (IsOn(errorOut)) {
            if (!SetOutputPortCount(S, 1)) return;
            SetOutputPortDataType(S, 0, kUint32);
            SetOutputPortWidth(S, 0, kErrorOutWidth);
        } else {
            if (!SetOutputPortCount(S, 0)) return;
        }
        FinishSizes(S, *this, kSizesEnd);
    }

    void WriteVgnParameters(BlockStructure* S) override
    {
        RecordTexts texts;
        if (!ReadRecordFields(S, kRecord.fields, texts, vgnMessage)) return;

        // A "DeviceIndex" whose include-file name does not fit the 128
        // characters is reported, not cut, and no record is written.
        const std::string& deviceIndex = texts["DeviceIndex"];
        if (deviceIndex.size() > kMaxDeviceIndexLength) {
            ReportBlockErrorFormat(S, vgnMessage,
                                   "The \"DeviceIndex\" text of %zu characters is too long for the firmware "
                                   "include file name (at most %zu characters)",
                                   deviceIndex.size(), kMaxDeviceIndexLength);
            return;
        }
        char includeFile[kIncludeFileSize];
        std::snprintf(includeFile, sizeof includeFile, kIncludeFileFormat, deviceIndex.c_str());
        texts["qvl_include_file"] = includeFile;

        // The result of the append is not used: nothing else is written.
        WriteParamRecord(S, vgnMessage, kRecord.recordTemplate, texts);
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateConfig()
{
    return std::make_unique<Config>();
}
