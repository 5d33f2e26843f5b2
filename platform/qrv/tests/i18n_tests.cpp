/*
 * Tests the conversions between UTF-8, ASCII and wide text, and the UTF-8 output stream buffer.
 * The cases cover round trips, dropping of invalid UTF-8 and lone surrogates, surrogate halves
 * split across flushes, and long unflushed output. Expected wide text comes from wide(), so each
 * case holds for 16-bit and 32-bit wchar_t.
 */
#include "kzq/io/uostream.hpp"
#include "vku/i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using vku::i18n::ascii_to_ustring;
using vku::i18n::ustring_to_utf8;
using vku::i18n::utf8_to_ustring;

// Text in both encodings; the wide side is built from code points so that it is right
// for UTF-16 and UTF-32 alike.
struct RoundTrip {
    const char* utf8;
    std::u32string code_points;
};

// Splits code points above U+FFFF into a surrogate pair when wchar_t has 16 bits. For example,
// U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D and its low ten bits, 0x200,
// give 0xDE00.
std::wstring wide(const std::u32string& code_points)
{
    std::wstring text;
    for (const char32_t cp : code_points) {
        if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
            text += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            text += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            text += static_cast<wchar_t>(cp);
        }
    }
    return text;
}

TEST(I18nConversion, Utf8RoundTripsThroughWideText)
{
    const RoundTrip cases[] = {
        {"", U""},
        {"plain ASCII\n", U"plain ASCII\n"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x82\xAC 5", U"\u20AC 5"},
        {"smile \xF0\x9F\x98\x80!", U"smile \U0001F600!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8_to_ustring(c.utf8), wide(c.code_points));
        EXPECT_EQ(ustring_to_utf8(wide(c.code_points)), c.utf8);
    }
}

TEST(I18nConversion, InvalidSequencesAreDropped)
{
    // An invalid byte, a truncated three-byte sequence and an over-long form each vanish without a
    // replacement character, leaving the text around them.
    EXPECT_EQ(utf8_to_ustring("a\xFF" "b"), L"ab");
    EXPECT_EQ(utf8_to_ustring("a\xE2\x82"), L"a");
    EXPECT_EQ(utf8_to_ustring("\xC0\xAF" "x"), L"x");  // over-long form of "/"
    const std::wstring lone_surrogate{L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(ustring_to_utf8(lone_surrogate), "ab");
}

// A surrogate without its other half is dropped alone, by the conversion and by the
// stream buffer alike; the units around it stay. (Boost's UTF-16 decoder on its own
// would drop the unit after a lone leading surrogate too.)
TEST(I18nConversion, LoneSurrogatesAreDroppedAlone)
{
    const wchar_t lead = static_cast<wchar_t>(0xD83D);
    const wchar_t trail = static_cast<wchar_t>(0xDE00);
    const struct {
        const char* what;
        std::wstring text;
        const char* utf8;
    } cases[] = {
        {"leading before a letter", {L'a', lead, L'b'}, "ab"},
        {"two leading", {lead, lead, L'c'}, "c"},
        {"trailing alone", {L'a', trail, L'b'}, "ab"},
        {"halves in the wrong order", {trail, lead, L'x'}, "x"},
        {"leading at the end", {L'a', L'b', lead}, "ab"},
        {"a pair after a lone half", {lead, lead, trail}, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the last case ends in trail.
        if (sizeof(wchar_t) != 2 && c.text.back() == trail) {
            continue;  // in UTF-32 the halves are no pair
        }
        EXPECT_EQ(ustring_to_utf8(c.text), c.utf8);
        std::ostringstream target;
        {
            // The buffer goes out of scope before target is read, so whatever it still holds has
            // been passed to encode_pending by then.
            kzq::io::utf8_output_buffer buffer(target.rdbuf());
            kzq::io::uostream out(&buffer);
            out << c.text << std::flush;
        }
        EXPECT_EQ(target.str(), c.utf8);
    }
}

TEST(I18nConversion, AsciiWidensAndRefusesOtherBytes)
{
    EXPECT_EQ(ascii_to_ustring("--timeout"), L"--timeout");
    EXPECT_THROW(ascii_to_ustring("caf\xC3\xA9"), std::invalid_argument);
}

TEST(Utf8OutputBuffer, EncodesWhatTheStreamWrites)
{
    std::ostringstream target;
    {
        kzq::io::utf8_output_buffer buffer(target.rdbuf());
        kzq::io::uostream out(&buffer);
        // std::endl flushes, so the first line is in target before the buffer is destroyed, and
        // "unflushed" arrives only from the destructor.
        out << L"caf" << wchar_t(0xE9) << L" " << 42 << std::endl;
        EXPECT_EQ(target.str(), "caf\xC3\xA9 42\n");
        out << L"unflushed";
    }
    EXPECT_EQ(target.str(), "caf\xC3\xA9 42\nunflushed") << "the rest is passed on when the buffer goes";
}

TEST(Utf8OutputBuffer, KeepsASurrogatePairSplitByAFlush)
{
    std::ostringstream target;
    kzq::io::utf8_output_buffer buffer(target.rdbuf());
    kzq::io::uostream out(&buffer);
    // Each unit is flushed on its own. The first flush keeps the leading half back, and the second
    // encodes the pair as one four-byte character.
    for (const wchar_t unit : wide(U"\U0001F600")) {
        out.put(unit);
        out.flush();
    }
    EXPECT_EQ(target.str(), "\xF0\x9F\x98\x80");
}

TEST(Utf8OutputBuffer, LongTextWithoutFlushArrivesWhole)
{
    std::ostringstream target;
    // The 5000 characters cross kPendingLimit several times with no flush. Each é is two UTF-8
    // bytes, so 10000 bytes must arrive with none lost or split.
    const std::wstring text(5000, L'\u00E9');
    {
        kzq::io::utf8_output_buffer buffer(target.rdbuf());
        kzq::io::uostream out(&buffer);
        out << text;
    }
    EXPECT_EQ(target.str().size(), 2 * text.size());
    EXPECT_EQ(utf8_to_ustring(target.str()), text);
}

}  // namespace
