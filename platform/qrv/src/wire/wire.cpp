/*
 * Builds and reads answers of the line protocol. format_answer writes the header and body in one
 * string, and parse_header checks a received header line and the body length it announces.
 */
#include "wire.hpp"

#include <charconv>

namespace qrv::wire {

namespace {

// Reads one decimal number that fills the whole field.
template <class Number>
bool parse_number(std::string_view field, Number& number)
{
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), number);
    // Empty fields, trailing characters and out-of-range values all fail. For a signed Number a
    // leading '-' is read, so "OK -3 0" gives status -3.
    return ec == std::errc() && end == field.data() + field.size() && !field.empty();
}

}  // namespace

std::string format_answer(bool ok, int status, std::string_view body)
{
    // An ERROR answer carries no status: format_answer(false, 5, "bad") gives "ERROR 3\nbad".
    std::string answer = ok ? "OK " + std::to_string(status) + ' ' : std::string("ERROR ");
    answer += std::to_string(body.size());
    answer += '\n';
    answer += body;
    return answer;
}

std::optional<Header> parse_header(std::string_view line)
{
    Header header;
    std::string_view rest;
    if (line.substr(0, 3) == "OK ") {
        header.ok = true;
        rest = line.substr(3);
        const auto blank = rest.find(' ');
        if (blank == std::string_view::npos || !parse_number(rest.substr(0, blank), header.status)) {
            return std::nullopt;
        }
        rest = rest.substr(blank + 1);
    } else if (line.substr(0, 6) == "ERROR ") {
        rest = line.substr(6);
    } else {
        return std::nullopt;
    }
    if (!parse_number(rest, header.length) || header.length > kMaxBody) {
        return std::nullopt;
    }
    return header;
}

}  // namespace qrv::wire
