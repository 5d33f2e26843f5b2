/*
 * Declares the signal ports of the frame-signal blocks: a single double port when the mask has no
 * data, otherwise one width-1 port per signal plus further ports after them. It then sets their
 * data types from the signal count and the list read through ReadSignalDataTypes.
 * SetSignalPortTypes relies on DeclareSignalPorts having checked the count first.
 */
#include "frame_signal_block.h"

#include "mask_values.h"

#include <limits>

void DeclareUnconfiguredSignalPort(BlockStructure* S, const PortSide& side)
{
    if (!side.setCount(S, 1)) return;
    side.setWidth(S, 0, 1);
    side.setDataType(S, 0, kDouble);
}

bool DeclareSignalPorts(BlockStructure* S, const PortSide& side, const FrameSignals& signals,
                        std::uint32_t furtherPorts, const std::string& numberText, int& count,
                        MessageBuffer& buffer)
{
    constexpr int kMaxCount = std::numeric_limits<int>::max();
    const std::uint32_t n = signals.numberOfSignals;
    // Summed in 64 bits so that, e.g., 4294967295 signals plus 1 further port gives 4294967296
    // rather than wrapping to 0.
    const unsigned long long ports = static_cast<unsigned long long>(n) + furtherPorts;
    if (ports > static_cast<unsigned long long>(kMaxCount)) {
        ReportBlockErrorFormat(S, buffer,
                               "Number of signals %u (value read %s) needs %llu ports, more than the %d ports a "
                               "block can have",
                               static_cast<unsigned>(n), numberText.c_str(), ports, kMaxCount);
        return false;
    }
    // The check above keeps ports within int, so this cast keeps its value.
    count = static_cast<int>(ports);
    if (!side.setCount(S, count)) return false;
    for (int port = 0; port < count; ++port) side.setWidth(S, port, 1);
    return true;
}

bool SetSignalPortTypes(BlockStructure* S, const PortSide& side, FrameSignals& signals, const char* countMessage,
                        const std::string& numberText, MessageBuffer& buffer)
{
    const int n = static_cast<int>(signals.numberOfSignals);  // fits, since the declared count does
    // Here no type field is read, and signalDataTypes keeps whatever an earlier call left in it.
    if (IsSizesCallOnly(S) || !signals.codedAccess) {
        for (int port = 0; port < n; ++port) side.setDataType(S, port, kDouble);
        return true;
    }

    std::string typesText;
    std::vector<std::int32_t> types;
    if (!ReadSignalDataTypes(S, typesText, types, buffer)) return false;
    if (types.size() != signals.numberOfSignals) {
        // A class's message may leave out the last value.
        ReportBlockErrorFormat(S, buffer, countMessage, typesText.c_str(),
                               static_cast<unsigned long long>(types.size()),
                               static_cast<unsigned>(signals.numberOfSignals), numberText.c_str());
        return false;
    }
    // Stored only after the length check, so a failed call leaves the previous types in signals.
    signals.signalDataTypes = std::move(types);
    for (int port = 0; port < n; ++port) side.setDataType(S, port, signals.signalDataTypes[port]);
    return true;
}
