#pragma once

#include <string>
#include <utility>

namespace kzq::filesystem {

namespace detail {

// Character traits of a path: the internal and the external character type.
template <class Char, class ExternalChar>
struct path_traits {
    using internal_string_type = std::basic_string<Char>;
    using external_string_type = std::basic_string<ExternalChar>;
};

}  // namespace detail

// A file-system path held as text; it never touches the file system.
template <class Char, class ExternalChar, class Traits>
class basic_path {
public:
    using string_type = typename Traits::internal_string_type;

    basic_path() = default;
    basic_path(string_type text) : text_(std::move(text)) {}

    // The path's text as it was given.
    const string_type& string() const { return text_; }

private:
    string_type text_;
};

using wpath = basic_path<wchar_t, wchar_t, detail::path_traits<wchar_t, wchar_t>>;

}  // namespace kzq::filesystem
