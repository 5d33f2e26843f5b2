#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace kzq::io {

// A wide output stream writing to a wide stream buffer that the caller owns and keeps alive.
class uostream : public std::wostream {
public:
    explicit uostream(std::wstreambuf* buffer) : std::wostream(buffer) {}
};

// A wide stream buffer that encodes its text as UTF-8 and hands the bytes to a narrow
// stream buffer (not owned). Invalid code units are dropped. The bytes are passed on
// at every flush and when the buffer is destroyed.
class utf8_output_buffer : public std::wstreambuf {
public:
    explicit utf8_output_buffer(std::streambuf* target);
    ~utf8_output_buffer() override;
    utf8_output_buffer(const utf8_output_buffer&) = delete;
    utf8_output_buffer& operator=(const utf8_output_buffer&) = delete;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    // Encodes the pending text except an unpaired leading surrogate at its end.
    bool encode_pending();

    std::streambuf* target_;
    std::wstring pending_;
};

}  // namespace kzq::io
