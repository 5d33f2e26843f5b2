/*
 * Holds a version as one to four unsigned 32-bit numbers, parses it from dotted text and prints it
 * back the same way. The default version is the single number 0.
 */
#include "vku/util/version_number.hpp"

#include <charconv>
#include <stdexcept>

namespace vku::util {

namespace {

constexpr std::size_t kMaxNumbers = 4;

}  // namespace

VersionNumber::VersionNumber() : numbers_{0} {}

VersionNumber::VersionNumber(std::vector<std::uint32_t> numbers) : numbers_(std::move(numbers))
{
    if (numbers_.empty()) {
        throw std::invalid_argument("a version needs at least one number");
    }
}

VersionNumber VersionNumber::parse(const std::string& text)
{
    std::vector<std::uint32_t> numbers;
    const char* pos = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        std::uint32_t number = 0;
        const auto [next, ec] = std::from_chars(pos, end, number);
        // Rejects a missing number (empty text, "1..2", "1."), a value past the 32-bit range and a
        // fifth number. "1.2.3.4.5" fails here before the 5 is stored.
        if (ec != std::errc() || next == pos || numbers.size() == kMaxNumbers) {
            throw std::invalid_argument("malformed version number \"" + text + "\"");
        }
        numbers.push_back(number);
        pos = next;
        if (pos == end) {
            break;
        }
        // Anything but a dot after a number, as in "1.2a", is malformed.
        if (*pos != '.') {
            throw std::invalid_argument("malformed version number \"" + text + "\"");
        }
        ++pos;
    }
    return VersionNumber(std::move(numbers));
}

std::string VersionNumber::string() const
{
    std::string text;
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        if (i > 0) {
            text += '.';
        }
        text += std::to_string(numbers_[i]);
    }
    return text;
}

}  // namespace vku::util
