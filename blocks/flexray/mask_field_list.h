// Reading a fixed list of mask fields in order, as the signal and
// frame-signal blocks do for their records.
#pragma once

#include "block_shapes.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Reads `names` one at a time, in order, into `values`. The first lookup
// that fails is reported in `buffer` and ends the reading: false.
template <std::size_t N>
bool ReadMaskFields(BlockStructure* S, const std::array<const char*, N>& names, std::array<std::string, N>& values,
                    MessageBuffer& buffer)
{
    for (std::size_t i = 0; i < N; ++i)
        if (!ReadMaskField(S, names[i], values[i], buffer)) return false;
    return true;
}

namespace mask_field_list_detail {

template <std::size_t N, std::size_t... I>
int WriteInOrder(BlockStructure* S, MessageBuffer& buffer, const char* recordTemplate,
                 const std::array<std::string, N>& values, std::index_sequence<I...>)
{
    return WriteParamRecord(S, buffer, recordTemplate, {std::string_view(values[I])...});
}

} // namespace mask_field_list_detail

// Reads `names` in order and writes `recordTemplate` with their texts, the
// first text in the first "%s". A failed lookup writes nothing and gives 0;
// otherwise the result is WriteParamRecord's.
template <std::size_t N>
int WriteRecordOfFields(BlockStructure* S, MessageBuffer& buffer, const char* recordTemplate,
                        const std::array<const char*, N>& names)
{
    std::array<std::string, N> values;
    if (!ReadMaskFields(S, names, values, buffer)) return 0;
    return mask_field_list_detail::WriteInOrder(S, buffer, recordTemplate, values, std::make_index_sequence<N>{});
}
