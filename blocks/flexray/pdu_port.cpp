/*
 * Reads the PDU length and label from the mask and declares the PDU port as a uint8 vector of that
 * length.
 */
#include "pdu_port.h"

#include "mask_values.h"

#include <climits>
#include <cstdint>

bool ReadPduPortWidth(BlockStructure* S, int& width, MessageBuffer& buffer)
{
    std::string text;
    std::uint32_t pduLength = 0;
    if (!ReadUint32Field(S, "PduLength", text, pduLength, buffer)) return false;
    if (pduLength > static_cast<std::uint32_t>(INT_MAX)) {
        ReportBlockErrorFormat(S, buffer, "PDU length %u (value read %s) is more than the %d bytes a port can carry",
                               static_cast<unsigned>(pduLength), text.c_str(), INT_MAX);
        return false;
    }
    // A length of 0 still gives a one-byte port: 0 gives width 1, and 8 gives 8.
    width = pduLength == 0 ? 1 : static_cast<int>(pduLength);
    return true;
}

bool DeclarePduPort(BlockStructure* S, const PortSide& side, MessageBuffer& buffer)
{
    int width = 0;
    if (!ReadPduPortWidth(S, width, buffer)) return false;
    // Reached only after the length was read, so a failed read leaves port 0 without a type or
    // width.
    side.setDataType(S, 0, kUint8);
    side.setWidth(S, 0, width);
    return true;
}

bool ReadPduLabel(BlockStructure* S, std::string& label, MessageBuffer& buffer)
{
    return ReadLabelField(S, "PduLabel", kNoConfigurationData | kEmptyLabel, label, buffer);
}
