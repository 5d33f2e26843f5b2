// Helpers of the fuzz targets: a reader that takes a fuzzer's input apart,
// and the check that turns a broken property into a crash the fuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace zelmar_fuzz {

// Aborts with `what` when `ok` is false; libFuzzer keeps the input.
inline void Check(bool ok, const char* what, std::string_view detail = {})
{
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The input as text, taken apart front to back.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

    bool Empty() const { return text_.empty(); }
    std::string_view Rest() const { return text_; }

    // The text up to the next line feed (not included), or the rest.
    std::string_view Line()
    {
        const std::size_t end = text_.find('\n');
        const std::string_view line = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        return line;
    }

private:
    std::string_view text_;
};

// Splits `text` at every `separator`; empty pieces are kept.
inline std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Splits at runs of blanks; no empty pieces.
inline std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::string_view part : Split(text, ' '))
        if (!part.empty()) words.push_back(part);
    return words;
}

// "\n", "\t", "\\" and "\xHH" escapes of a seed line; anything else stays.
inline std::string Unescape(std::string_view text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == '\\') out += '\\';
        else if (c == 'x' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += '\\';
            out += c;
        }
    }
    return out;
}

// A number from a seed word, `fallback` when it holds none; clamped to [lo, hi].
inline long long Number(std::string_view word, long long fallback, long long lo, long long hi)
{
    const std::string text(word);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str()) return fallback;
    return value < lo ? lo : value > hi ? hi : value;
}

} // namespace zelmar_fuzz
