// What the frame-signal read and write blocks share: the members carried
// from one call to the next, and the steps over the signal ports, their data
// types, the signal indexes and their parameter settings.
#pragma once

#include "block_shapes.h"

#include <cstdint>
#include <string>
#include <vector>

// What sizing keeps. Each InitializeSizes overwrites the members it reaches;
// a call that stops earlier leaves the later ones as they were.
struct FrameSignals {
    std::uint32_t numberOfSignals = 0;
    std::vector<std::uint32_t> signalIndexes;
    std::vector<std::int32_t> signalDataTypes;
    bool codedAccess = false;  // "AccessLevel" is "Coded"
};

// A mask without data: one double port of width 1 on `side`, when the host
// accepts the count.
void DeclareUnconfiguredSignalPort(BlockStructure* S, const PortSide& side);

// Declares on `side` the signal ports and `furtherPorts` more after them,
// each of width 1, and gives their number in `count`. A number beyond the
// largest count a port-count call can carry is reported in `buffer` instead
// of being cut or wrapped to a smaller count; a count the host refuses is
// the host's to report. False after either.
bool DeclareSignalPorts(BlockStructure* S, const PortSide& side, const FrameSignals& signals,
                        std::uint32_t furtherPorts, const std::string& numberText, int& count,
                        MessageBuffer& buffer);

// Data types of the signal ports that DeclareSignalPorts declared: double in
// the sizes-only mode or without coded access, else the types listed in
// "SignalsDTypes", kept in `signals.signalDataTypes`. A list of other than
// one type per signal is reported with `countMessage`, filled with the list's
// text, its length (unsigned long long), the signal count (unsigned) and
// `numberText`. False after an error reported in `buffer`.
bool SetSignalPortTypes(BlockStructure* S, const PortSide& side, FrameSignals& signals, const char* countMessage,
                        const std::string& numberText, MessageBuffer& buffer);

template <class Derived>
class FrameSignalBlock : public BlockClass<Derived> {
protected:
    FrameSignals signals;
};
