// Element count of a per-signal vector in a block's parameter settings.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// The stored signal count, but never more than the vector holds: a vector
// left shorter by an earlier sizing goes out with its own length, so the
// writer never reads past its end.
template <class T>
int SettingsElementCount(std::uint32_t numberOfSignals, const std::vector<T>& values)
{
    const std::size_t count = std::min<std::size_t>(numberOfSignals, values.size());
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}
