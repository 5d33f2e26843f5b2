// Mask fields of a block class as a table: each field's name and the member
// of the class's value struct that receives its text, in reading order.
#pragma once

#include "block_shapes.h"

#include <cstddef>
#include <string>

template <class Values>
struct MaskFieldEntry {
    const char* name;
    std::string Values::*value;
};

// Reads the fields one at a time in table order. The first lookup failure
// is reported in `buffer` and ends the reading: the fields after it are not
// read. Returns whether every field was read.
template <class Values, std::size_t N>
bool ReadMaskFields(BlockStructure* S, const MaskFieldEntry<Values> (&fields)[N], Values& values,
                    MessageBuffer& buffer)
{
    for (const MaskFieldEntry<Values>& field : fields)
        if (!ReadMaskField(S, field.name, values.*field.value, buffer)) return false;
    return true;
}
