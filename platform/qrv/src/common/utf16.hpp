#pragma once

// Wide text is UTF-16 where wchar_t has two bytes (Windows) and UTF-32 elsewhere.

#include <string>

namespace qrv::utf16 {

inline bool is_leading_surrogate(wchar_t unit)
{
    return static_cast<unsigned long>(unit) >= 0xD800 && static_cast<unsigned long>(unit) <= 0xDBFF;
}

inline bool is_trailing_surrogate(wchar_t unit)
{
    return static_cast<unsigned long>(unit) >= 0xDC00 && static_cast<unsigned long>(unit) <= 0xDFFF;
}

// [first, last) without the UTF-16 surrogates that are not half of a pair. Boost's UTF-16
// decoder drops a leading surrogate together with the unit after it, so a lone one would
// take the next character with it. Text in UTF-32 is returned as it is: there each
// surrogate is one invalid unit, dropped alone.
inline std::wstring without_unpaired_surrogates(const wchar_t* first, const wchar_t* last)
{
    std::wstring text;
    text.reserve(static_cast<std::size_t>(last - first));
    for (const wchar_t* unit = first; unit != last; ++unit) {
        if (sizeof(wchar_t) == 2 && is_leading_surrogate(*unit)) {
            if (unit + 1 != last && is_trailing_surrogate(unit[1])) {
                text += *unit++;
                text += *unit;
            }
        } else if (!(sizeof(wchar_t) == 2 && is_trailing_surrogate(*unit))) {
            text += *unit;
        }
    }
    return text;
}

}  // namespace qrv::utf16
