// The PDU port of the PDU block classes, a uint8 vector of "PduLength"
// bytes, and the label of the PDU.
#pragma once

#include "block_shapes.h"

#include <string>

// Reads "PduLength" into `width`: the PDU length, or 1 for a length of 0.
// The host takes port widths as int; a length beyond that range is reported
// in `buffer` instead of reaching the host as a negative width (-1 being the
// host's mark of a width it sets itself). False after an error.
bool ReadPduPortWidth(BlockStructure* S, int& width, MessageBuffer& buffer);

// Reads the width with ReadPduPortWidth and makes port 0 of `side` the PDU
// port: uint8, then the width. False after an error reported in `buffer`.
bool DeclarePduPort(BlockStructure* S, const PortSide& side, MessageBuffer& buffer);

// Reads "PduLabel" into `label`. False after a lookup error, reported in
// `buffer`, and for the placeholders "<No configuration data found>" and
// "<>", which end sizing without an error.
bool ReadPduLabel(BlockStructure* S, std::string& label, MessageBuffer& buffer);
