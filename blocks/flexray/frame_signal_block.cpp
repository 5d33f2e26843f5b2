#include "frame_signal_block.h"

#include "mask_values.h"

#include <algorithm>
#include <limits>

bool ConvertSignalCount(BlockStructure* S, const std::string& text, std::uint32_t& n, MessageBuffer& buffer)
{
    std::string error;
    ToUint32(text, n, error);
    if (error.empty()) return true;
    ReportBlockError(S, buffer, error);
    return false;
}

bool SignalPortCount(BlockStructure* S, std::uint32_t n, std::uint32_t furtherPorts, const std::string& numberText,
                     int& count, MessageBuffer& buffer)
{
    constexpr int kMaxCount = std::numeric_limits<int>::max();
    const unsigned long long ports = static_cast<unsigned long long>(n) + furtherPorts;
    if (ports > static_cast<unsigned long long>(kMaxCount)) {
        ReportBlockErrorFormat(S, buffer,
                               "Number of signals %u (value read %s) needs %llu ports, more than the %d ports a "
                               "block can have",
                               static_cast<unsigned>(n), numberText.c_str(), ports, kMaxCount);
        return false;
    }
    count = static_cast<int>(ports);
    return true;
}

bool ReadSignalDataTypes(BlockStructure* S, std::string& text, std::vector<std::int32_t>& types,
                         MessageBuffer& buffer)
{
    if (!ReadMaskField(S, "SignalsDTypes", text, buffer)) return false;
    std::string error;
    DataTypeListFromNames(text, types, error);
    if (error.empty()) return true;
    ReportBlockError(S, buffer, error);
    return false;
}

bool ReadSignalIndexes(BlockStructure* S, std::vector<std::uint32_t>& indexes, MessageBuffer& buffer)
{
    std::string text;
    std::vector<std::uint32_t> converted;
    if (!ReadUint32ListField(S, "SignalsIndexes", text, converted, buffer)) return false;
    indexes = std::move(converted);
    return true;
}
