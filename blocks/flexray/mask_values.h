// Mask values as text and their conversions: numbers, lists of numbers and
// data-type names. Failures come back as an error text; empty means success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BlockStructure;

// Host data-type identifiers.
enum DataTypeId : std::int32_t {
    kDouble = 0,
    kSingle = 1,
    kInt8 = 2,
    kUint8 = 3,
    kInt16 = 4,
    kUint16 = 5,
    kInt32 = 6,
    kUint32 = 7,
    kBoolean = 8,
};

// Reads field `name` of dialog parameter 0 as text. On failure sets `error`
// to the not-found message and leaves `value` unchanged; on success `error`
// is left exactly as it was.
void GetMaskField(BlockStructure* S, const char* name, std::string& value, std::string& error);

// Decimal unsigned number at the start of `text` (leading white space
// skipped, anything after the number ignored). `value` is unchanged on failure.
void ToUint32(const std::string& text, std::uint32_t& value, std::string& error);

// Appends every number read from `text` until the first failed extraction.
void ToUint32Vector(const std::string& text, std::vector<std::uint32_t>& values, std::string& error);

// Identifier of a data-type name; -1 when the name is not accepted.
std::int32_t DataTypeFromName(const std::string& name);

// Identifiers of blank-separated names; stops at the first unknown name,
// keeping the identifiers before it.
void DataTypeListFromNames(const std::string& text, std::vector<std::int32_t>& types, std::string& error);

// Turns a frame timing into the one the records carry: "mixed" becomes
// "event", any other text stays as entered.
void MapFrameTimingForRecord(std::string& frameTiming);

bool IsSignedType(std::int32_t type);
// Element size in bytes; 255 for an unknown identifier.
std::uint8_t DataTypeSize(std::int32_t type);
// 0 "Little Endian", 1 "Big Endian", 2 anything else.
int EndiannessFromName(const std::string& text);
bool SizeMatchesDataType(std::int32_t size, std::int32_t type);
