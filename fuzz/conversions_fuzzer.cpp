// Mask-text conversions on any text: ToUint32, ToUint32Vector and
// DataTypeListFromNames. Besides crashes it checks each result against a
// plain reading of the text: where the text is digits (after white space),
// the numbers must be exactly those digits; the data-type list must be what
// splitting at blanks and looking each name up gives.
#include "fuzz_support.h"
#include "mask_values.h"

#include <cctype>
#include <limits>
#include <optional>

namespace {

using zelmar_fuzz::Check;

constexpr std::uint32_t kSentinel = 0xA5A5A5A5u;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What one extraction of an unsigned number from `text` at `pos` yields, when
// a plain reading can tell: a number, or a failure (nullopt inside). Unknown
// (the outer nullopt) for a minus sign, whose reading is the library's.
struct Extraction {
    bool known = true;
    std::optional<std::uint32_t> number;
    std::size_t end = 0;
};

Extraction Extract(const std::string& text, std::size_t pos)
{
    Extraction e;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '-') {
        e.known = false;
        return e;
    }
    if (pos < text.size() && text[pos] == '+') ++pos;
    if (pos == text.size() || !IsDigit(text[pos])) return e;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            overflow = true;
            value = std::numeric_limits<std::uint32_t>::max();
        }
    }
    if (!overflow) e.number = static_cast<std::uint32_t>(value);
    e.end = pos;
    return e;
}

void CheckToUint32(const std::string& text)
{
    std::uint32_t value = kSentinel;
    std::string error = "stale";
    ToUint32(text, value, error);
    if (text.empty()) {
        Check(error == "Error converting empty string to uint32." && value == kSentinel, "ToUint32 empty text");
        return;
    }
    const bool failed = !error.empty();
    Check(!failed || error == "Error converting string " + text + " to uint32.", "ToUint32 message", error);
    Check(!failed || value == kSentinel, "ToUint32 changed the value on failure");
    const Extraction e = Extract(text, 0);
    if (!e.known) return;
    if (e.number) Check(!failed && value == *e.number, "ToUint32 value differs from the digits", text);
    else Check(failed, "ToUint32 accepted a text without a number in range", text);
}

void CheckToUint32Vector(const std::string& text)
{
    std::vector<std::uint32_t> values{kSentinel};
    std::string error = "stale";
    ToUint32Vector(text, values, error);
    Check(!values.empty() && values[0] == kSentinel, "ToUint32Vector did not append");
    if (text.empty()) {
        Check(error == "Error converting empty string to vector of uint32." && values.size() == 1,
              "ToUint32Vector empty text");
        return;
    }
    Check(error.empty(), "ToUint32Vector set an error for a non-empty text", error);

    // The numbers a plain reading finds, up to the first failed extraction.
    std::vector<std::uint32_t> expected{kSentinel};
    std::size_t pos = 0;
    for (;;) {
        const Extraction e = Extract(text, pos);
        if (!e.known) {
            // Past a minus sign only the prefix is known.
            Check(values.size() >= expected.size() &&
                      std::equal(expected.begin(), expected.end(), values.begin()),
                  "ToUint32Vector prefix before a sign", text);
            return;
        }
        if (!e.number) break;
        expected.push_back(*e.number);
        pos = e.end;
    }
    Check(values == expected, "ToUint32Vector numbers differ from the digits", text);
}

// The accepted names, as the data-type table of the mask values gives them.
std::int32_t ReferenceType(std::string_view name)
{
    struct Named {
        std::string_view name;
        std::int32_t type;
    };
    static constexpr Named kNames[] = {
        {"boolean", 8}, {"uint8", 3},   {"A_UINT8", 3},  {"int8", 2},   {"A_INT8", 2},
        {"uint16", 5},  {"A_UINT16", 5}, {"int16", 4},  {"A_INT16", 4}, {"uint32", 7},
        {"A_UINT32", 7}, {"int32", 6},  {"A_INT32", 6},
    };
    for (const Named& n : kNames)
        if (n.name == name) return n.type;
    return -1;
}

void CheckDataTypeList(const std::string& text)
{
    std::vector<std::int32_t> types{99, 99};
    std::string error = "stale";
    DataTypeListFromNames(text, types, error);

    std::vector<std::int32_t> expected;
    std::string expectedError;
    for (std::string_view name : zelmar_fuzz::Words(text)) {
        const std::int32_t type = ReferenceType(name);
        if (type < 0) {
            expectedError = "Cannot convert following data type from string to Dravent data type identifier: ";
            expectedError += name;
            break;
        }
        expected.push_back(type);
    }
    Check(types == expected, "DataTypeListFromNames identifiers", text);
    Check(error == expectedError, "DataTypeListFromNames message", error);
    for (std::int32_t type : types) {
        const std::uint8_t size = DataTypeSize(type);
        Check(size == 1 || size == 2 || size == 4, "element size of a listed type");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckToUint32(text);
    CheckToUint32Vector(text);
    CheckDataTypeList(text);
    return 0;
}
