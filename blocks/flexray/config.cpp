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

// Mask fields read at code generation.
struct ConfigMask {
    std::string maskType, configValid, buildBoardA, buildBoardB, buildBoardC, qplInitFile, qplFile,
        maxIterations, deviceIndex, pciBus, pciSlot, startBusComm, errorOut;
};

constexpr MaskFieldEntry<ConfigMask> kRecordFields[] = {
    {"MaskType", &ConfigMask::maskType},
    {"ConfigValid", &ConfigMask::configValid},
    {"BuildBoardA", &ConfigMask::buildBoardA},
    {"BuildBoardB", &ConfigMask::buildBoardB},
    {"BuildBoardC", &ConfigMask::buildBoardC},
    {"QPLInitFile", &ConfigMask::qplInitFile},
    {"QPLFile", &ConfigMask::qplFile},
    {"MaxIterations", &ConfigMask::maxIterations},
    {"DeviceIndex", &ConfigMask::deviceIndex},
    {"PCIBus", &ConfigMask::pciBus},
    {"PCISlot", &ConfigMask::pciSlot},
    {"StartBusComm", &ConfigMask::startBusComm},
    {"ErrorOut", &ConfigMask::errorOut},
};

constexpr const char kRecordTemplate[] = R"(ZELMARKFunParameters {
        MaskType         "%s"
        StartBusComm     "%s"
        ConfigValid      %s
        BuildBoardA      "%s"
        BuildBoardB      "%s"
        BuildBoardC      "%s"
        MaxIterations    %s
        DeviceIndex      %s
        PCIBus           %s
        PCISlot          %s
        QPLInitFile      "%s"
        QPLFile          "%s"
        qvl_include_file "%s"
        ErrorOut         "%s"
      }
)";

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
        ConfigMask m;
        if (!ReadMaskFields(S, kRecordFields, m, vgnMessage)) return;

        // A "DeviceIndex" whose include-file name does not fit the 128
        // characters is reported, not cut, and no record is written.
        if (m.deviceIndex.size() > kMaxDeviceIndexLength) {
            ReportBlockErrorFormat(S, vgnMessage,
                                   "The \"DeviceIndex\" text of %zu characters is too long for the firmware "
                                   "include file name (at most %zu characters)",
                                   m.deviceIndex.size(), kMaxDeviceIndexLength);
            return;
        }
        char includeFile[kIncludeFileSize];
        std::snprintf(includeFile, sizeof includeFile, kIncludeFileFormat, m.deviceIndex.c_str());

        // The result of the append is not used: nothing else is written.
        WriteParamRecord(S, vgnMessage, kRecordTemplate,
                         {m.maskType, m.startBusComm, m.configValid, m.buildBoardA, m.buildBoardB, m.buildBoardC,
                          m.maxIterations, m.deviceIndex, m.pciBus, m.pciSlot, m.qplInitFile, m.qplFile,
                          includeFile, m.errorOut});
    }
};

} // namespace

std::unique_ptr<BaseFcn> CreateConfig()
{
    return std::make_unique<Config>();
}
