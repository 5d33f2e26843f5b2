#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vku::util {

// A version of one or more decimal numbers, written joined by ".".
class VersionNumber {
public:
    // The version "0".
    VersionNumber();
    // Takes the numbers in order; throws std::invalid_argument when there are none.
    explicit VersionNumber(std::vector<std::uint32_t> numbers);

    // Parses "N" or "N.N..." (at most four numbers, each within 32 bits);
    // throws std::invalid_argument for any other text.
    static VersionNumber parse(const std::string& text);

    // The numbers joined by "." as UTF-8 text.
    std::string string() const;

    // The numbers in order.
    const std::vector<std::uint32_t>& numbers() const { return numbers_; }

private:
    std::vector<std::uint32_t> numbers_;
};

}  // namespace vku::util
