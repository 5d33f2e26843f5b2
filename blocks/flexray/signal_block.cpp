#include "signal_block.h"

#include "dravent/block_structure.h"
#include "host_helpers.h"
#include "mask_values.h"

#include <string>

void InheritedSampleTimeWithoutOffset(BlockStructure* S)
{
    SetInheritedSampleTime(S, 0.0);
}

bool SignalPortDataType(BlockStructure* S, bool useCoded, std::int32_t& systemType, MessageBuffer& buffer,
                        std::int32_t& type)
{
    // The query's error text is not examined here: it is the text that the
    // "DataType" lookup reports into, so it surfaces there.
    std::string execSys, error;
    GetExecutionSystem(GetBlockHandle(S), execSys, systemType, error);
    if (systemType != kSystemUnknown && systemType != kSystemKel && !useCoded) {
        type = kDouble;
        return true;
    }

    std::string dataType;
    GetMaskField(S, "DataType", dataType, error);
    if (!error.empty()) {
        ReportBlockError(S, buffer, error);
        return false;
    }
    type = DataTypeFromName(dataType);
    if (type < 0) {
        ReportBlockErrorFormat(S, buffer, "Unsupported data type found: \"%s\"", dataType.c_str());
        return false;
    }
    return true;
}
