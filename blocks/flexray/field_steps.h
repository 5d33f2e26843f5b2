// Steps of the error-injection and PDU block classes that read mask fields:
// a table of fields read in order, and a field read and converted to numbers.
#pragma once

#include "block_shapes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One mask field of an operation's table and the member of the operation's
// value struct that receives its text.
template <class Values>
struct FieldEntry {
    const char* name;
    std::string Values::*value;
};

// Reads the fields one at a time in table order. The first lookup failure is
// reported in `buffer` and ends the reading, so the fields after it are not
// read. Returns whether every field was read.
template <class Values, std::size_t N>
bool ReadFieldTable(BlockStructure* S, const FieldEntry<Values> (&fields)[N], Values& values, MessageBuffer& buffer)
{
    for (const FieldEntry<Values>& field : fields)
        if (!ReadMaskField(S, field.name, values.*field.value, buffer)) return false;
    return true;
}

// Reads field `name` into `text` and converts it with ToUint32 into `value`.
// A lookup or conversion error is reported in `buffer`; `value` is set only
// on success.
bool ReadUint32Field(BlockStructure* S, const char* name, std::string& text, std::uint32_t& value,
                     MessageBuffer& buffer);

// Reads field `name` into `text` and converts it with ToUint32Vector into
// `values`, which starts empty. Errors as above.
bool ReadUint32ListField(BlockStructure* S, const char* name, std::string& text, std::vector<std::uint32_t>& values,
                         MessageBuffer& buffer);
