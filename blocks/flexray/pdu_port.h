// The PDU port of the PDU block classes: a uint8 vector of "PduLength" bytes.
#pragma once

#include <cstdint>

// Width of the PDU port: the PDU length, or 1 for a length of 0. The host
// takes port widths as int; the length is handed on as such.
inline int PduPortWidth(std::uint32_t pduLength)
{
    return pduLength == 0 ? 1 : static_cast<int>(pduLength);
}
