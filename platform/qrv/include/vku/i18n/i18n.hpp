#pragma once

#include <string>

namespace vku::i18n {

// Wide text of the platform: UTF-16 on Windows, UTF-32 elsewhere.
using ustring = std::wstring;

// Widens ASCII text character by character; throws std::invalid_argument on a byte above 0x7F.
ustring ascii_to_ustring(const std::string& ascii);

// Decodes UTF-8 text; invalid or incomplete sequences are dropped.
ustring utf8_to_ustring(const std::string& utf8);

// Encodes wide text as UTF-8; invalid code units (such as unpaired surrogates) are dropped.
std::string ustring_to_utf8(const ustring& text);

}  // namespace vku::i18n
