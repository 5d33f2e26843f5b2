// What the frame-signal read and write blocks share: the members carried
// from one call to the next, and the steps over the signal count, the
// data-type list, the signal indexes and their parameter settings.
#pragma once

#include "block_shapes.h"

#include <cstdint>
#include <string>
#include <vector>

template <class Derived>
class FrameSignalBlock : public BlockClass<Derived> {
protected:
    // Each InitializeSizes overwrites the members it reaches; a call that
    // stops earlier leaves the later ones as they were.
    std::uint32_t numberOfSignals = 0;
    std::vector<std::uint32_t> signalIndexes;
    std::vector<std::int32_t> signalDataTypes;
    bool codedAccess = false;
};

// Converts the "NumberOfSignals" text into `n`. False after an error
// reported in `buffer`; `n` is then unchanged.
bool ConvertSignalCount(BlockStructure* S, const std::string& text, std::uint32_t& n, MessageBuffer& buffer);

// The port count of n signal ports and `furtherPorts` more. A sum beyond the
// largest count a port-count call can carry is reported in `buffer` (false)
// instead of being cut or wrapped to a smaller count.
bool SignalPortCount(BlockStructure* S, std::uint32_t n, std::uint32_t furtherPorts, const std::string& numberText,
                     int& count, MessageBuffer& buffer);

// Reads "SignalsDTypes" into `text` and converts it into `types`. False
// after an error reported in `buffer`.
bool ReadSignalDataTypes(BlockStructure* S, std::string& text, std::vector<std::int32_t>& types,
                         MessageBuffer& buffer);

// Reads and converts "SignalsIndexes"; `indexes` takes the new vector only
// on success. False after an error reported in `buffer`.
bool ReadSignalIndexes(BlockStructure* S, std::vector<std::uint32_t>& indexes, MessageBuffer& buffer);
