#pragma once

// The line protocol between the controller and an instance. One request per connection:
// the client sends one line ("PING", "REPORT" or "VERSION" and "\n"); the instance answers
// with a header line and a body of exactly the announced length, then closes:
//   "OK <status> <length>\n<body>"   the request was served; status and text as asked
//   "ERROR <length>\n<body>"         the request could not be parsed; the body says why

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::wire {

inline constexpr std::string_view kPing = "PING";
inline constexpr std::string_view kReport = "REPORT";
inline constexpr std::string_view kVersion = "VERSION";

// Longest request line and answer header line, line feed included.
inline constexpr std::size_t kMaxRequestLine = 256;
inline constexpr std::size_t kMaxHeaderLine = 64;
// Longest answer body either side accepts.
inline constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

struct Header {
    bool ok = false;  // false for an ERROR answer
    int status = 0;
    std::size_t length = 0;
};

// The whole answer, header line and body.
std::string format_answer(bool ok, int status, std::string_view body);

// Parses a header line without its line feed; nullopt when it is malformed or announces too long a body.
std::optional<Header> parse_header(std::string_view line);

}  // namespace qrv::wire
