// The PDU port of the PDU block classes: a uint8 vector of "PduLength" bytes.
#pragma once

#include "block_shapes.h"

#include <climits>
#include <cstdint>
#include <string>

// Reads "PduLength" into `width`: the PDU length, or 1 for a length of 0.
// The host takes port widths as int; a length beyond that range is reported
// in `buffer` instead of reaching the host as a negative width (-1 being the
// host's mark of a width it sets itself). False after an error.
inline bool ReadPduPortWidth(BlockStructure* S, int& width, MessageBuffer& buffer)
{
    std::string text;
    std::uint32_t pduLength = 0;
    if (!ReadUint32Field(S, "PduLength", text, pduLength, buffer)) return false;
    if (pduLength > static_cast<std::uint32_t>(INT_MAX)) {
        ReportBlockErrorFormat(S, buffer, "PDU length %u (value read %s) is more than the %d bytes a port can carry",
                               static_cast<unsigned>(pduLength), text.c_str(), INT_MAX);
        return false;
    }
    width = pduLength == 0 ? 1 : static_cast<int>(pduLength);
    return true;
}
