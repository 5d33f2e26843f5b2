/*
 * Sizes the signal read and write blocks: reads "UseCoded" and the kind's second-port check box,
 * declares one or two ports of width 1 on the signal side, types port 0 from the execution system
 * or the "DataType" mask field, and ends with FinishSignalSizes. SignalPortDataType also hands the
 * queried system type back to the caller, even when it then fails.
 */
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
    // A known system other than kSystemKel without coded access takes double, and "DataType" is
    // not read.
    if (systemType != kSystemUnknown && systemType != kSystemKel && !useCoded) {
        type = kDouble;
        return true;
    }

    std::string dataType;
    GetMaskField(S, "DataType", dataType, error);
    if (!OkOrReport(S, error, buffer)) return false;
    type = DataTypeFromName(dataType);
    // A negative type is reported as unsupported and stops sizing.
    if (type < 0) {
        ReportBlockErrorFormat(S, buffer, "Unsupported data type found: \"%s\"", dataType.c_str());
        return false;
    }
    return true;
}

void SizeSignalBlock(BlockStructure* S, const SignalBlockKind& kind, std::int32_t& systemType,
                     MessageBuffer& buffer)
{
    const PortSide& side = kind.signalIsInput ? kInputPorts : kOutputPorts;

    std::string useCodedText, secondPortText;
    if (!ReadMaskField(S, "UseCoded", useCodedText, buffer)) return;
    if (!ReadMaskField(S, kind.secondPortField, secondPortText, buffer)) return;
    const bool useCoded = IsOn(useCodedText);
    const bool secondPort = IsOn(secondPortText);

    // A read block declares its lack of inputs first, a write block its
    // lack of outputs last.
    const int count = secondPort ? 2 : 1;
    if (!kind.signalIsInput && !SetInputPortCount(S, 0)) return;
    if (!side.setCount(S, count)) return;
    for (int port = 0; port < count; ++port) side.setWidth(S, port, 1);

    std::int32_t signalType = kDouble;
    // On failure the ports stay declared, but FinishSignalSizes is not reached.
    if (!SignalPortDataType(S, useCoded, systemType, buffer, signalType)) return;
    side.setDataType(S, 0, signalType);
    if (secondPort) side.setDataType(S, 1, kind.secondPortType);
    if (kind.signalIsInput) {
        for (int port = 0; port < count; ++port) SetInputPortDirectFeedthrough(S, port, 1);
        if (!SetOutputPortCount(S, 0)) return;
    }

    FinishSignalSizes(S);
}
