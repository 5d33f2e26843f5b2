/*
 * Converts mask field texts into the values the blocks use. Fields of dialog parameter 0 are read
 * as strings, and unsigned numbers and number lists are parsed with istringstream. Data-type names
 * are mapped to host identifiers, and per-type sizes and byte-order codes are provided. Conversion
 * failures come back as text in error rather than as return codes.
 */
#include "mask_values.h"

#include "dravent/block_structure.h"
#include "host_helpers.h"
#include "quillon/quillon.h"

#include <sstream>

void GetMaskField(BlockStructure* S, const char* name, std::string& value, std::string& error)
{
    auto notFound = [&] {
        error = "Unable to find variable or field \"";
        error += name;
        error += "\" in the k-function parameters";
    };
    // A block without dialog parameter 0 has no fields to offer.
    const dqvArray* mask = GetDialogParam(S, 0);
    const int field = mask ? dqvGetFieldNumber(mask, name) : -1;
    if (field < 0) return notFound();
    // Element 0 of the struct parameter holds the fields; the field number comes from the name
    // lookup above.
    const dqvArray* fieldValue = mask->get_struct_field_by_number(0, field);
    const HostText text(fieldValue ? dqvArrayToString(fieldValue) : nullptr);
    if (!text) return notFound();
    value = text.get();
}

void ToUint32(const std::string& text, std::uint32_t& value, std::string& error)
{
    error.clear();
    if (text.empty()) {
        error = "Error converting empty string to uint32.";
        return;
    }
    std::istringstream in(text);
    unsigned int number = 0;
    in >> number;
    if (in.fail() || in.bad()) {
        error = "Error converting string " + text + " to uint32.";
        return;
    }
    value = number;
}

void ToUint32Vector(const std::string& text, std::vector<std::uint32_t>& values, std::string& error)
{
    error.clear();
    if (text.empty()) {
        error = "Error converting empty string to vector of uint32.";
        return;
    }
    std::istringstream in(text);
    unsigned int number = 0;
    while (in >> number) values.push_back(number);
}

namespace {

struct NamedType {
    const char* name;
    std::int32_t type;
};

// Compared in this order.
constexpr NamedType kTypeNames[] = {
    {"boolean", kBoolean}, {"A_UINT8", kUint8},   {"uint8", kUint8},   {"A_INT8", kInt8},
    {"int8", kInt8},       {"A_UINT16", kUint16}, {"uint16", kUint16}, {"A_INT16", kInt16},
    {"int16", kInt16},     {"A_UINT32", kUint32}, {"uint32", kUint32}, {"A_INT32", kInt32},
    {"int32", kInt32},
};

} // namespace

std::int32_t DataTypeFromName(const std::string& name)
{
    // Names match case-sensitively, so "UINT8" gives -1.
    for (const auto& entry : kTypeNames)
        if (name == entry.name) return entry.type;
    return -1;
}

void DataTypeListFromNames(const std::string& text, std::vector<std::int32_t>& types, std::string& error)
{
    error.clear();
    types.clear();
    std::size_t pos = 0;
    // Splits on spaces only, so a tab stays inside a name and makes it unknown. E.g. "uint8 int16"
    // gives kUint8 then kInt16, while "uint8 foo" keeps kUint8 and reports foo.
    while (pos < text.size()) {
        const std::size_t begin = text.find_first_not_of(' ', pos);
        if (begin == std::string::npos) break;
        std::size_t end = text.find(' ', begin);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(begin, end - begin);
        const std::int32_t type = DataTypeFromName(name);
        if (type < 0) {
            error = "Cannot convert following data type from string to Dravent data type identifier: " + name;
            return;
        }
        types.push_back(type);
        pos = end;
    }
}

void MapFrameTimingForRecord(std::string& frameTiming)
{
    if (frameTiming == "mixed") frameTiming = "event";
}

bool IsSignedType(std::int32_t type)
{
    return type == kInt8 || type == kInt16 || type == kInt32;
}

std::uint8_t DataTypeSize(std::int32_t type)
{
    // Indexed by DataTypeId: double 8, single 4, int8 and uint8 1, int16 and uint16 2, int32 and
    // uint32 4, boolean 1. A negative id becomes a large unsigned index and gives 255.
    constexpr std::uint8_t kSizes[] = {8, 4, 1, 1, 2, 2, 4, 4, 1};
    const auto index = static_cast<std::uint32_t>(type);
    return index < std::size(kSizes) ? kSizes[index] : 255;
}

int EndiannessFromName(const std::string& text)
{
    if (text == "Little Endian") return 0;
    if (text == "Big Endian") return 1;
    return 2;
}

bool SizeMatchesDataType(std::int32_t size, std::int32_t type)
{
    switch (type) {
    case kInt8: case kUint8: case kBoolean: return size == 1;
    case kInt16: case kUint16: return size == 2;
    case kInt32: case kUint32: return size == 4;
    default: return false;
    }
}
