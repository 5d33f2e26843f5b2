/*
 * Converts between 8-bit text and the wide ustring: ASCII strictly, UTF-8 both ways through
 * Boost.Locale with invalid sequences skipped. Before wide text is encoded, unpaired UTF-16
 * surrogates are removed so that the decoder cannot drop a valid character next to one.
 */
#include "vku/i18n/i18n.hpp"

#include "../common/utf16.hpp"

#include <boost/locale/encoding_utf.hpp>

#include <stdexcept>

namespace vku::i18n {

ustring ascii_to_ustring(const std::string& ascii)
{
    ustring wide;
    wide.reserve(ascii.size());
    for (const char ch : ascii) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes 0x80 and above throw instead of being widened, so UTF-8 text such as "é" fails
        // here.
        if (byte > 0x7F) {
            throw std::invalid_argument("ascii_to_ustring: text holds a byte outside ASCII");
        }
        wide.push_back(static_cast<wchar_t>(byte));
    }
    return wide;
}

ustring utf8_to_ustring(const std::string& utf8)
{
    return boost::locale::conv::utf_to_utf<wchar_t>(utf8, boost::locale::conv::skip);
}

std::string ustring_to_utf8(const ustring& text)
{
    const std::wstring valid = qrv::utf16::without_unpaired_surrogates(text.data(), text.data() + text.size());
    return boost::locale::conv::utf_to_utf<char>(valid, boost::locale::conv::skip);
}

}  // namespace vku::i18n
