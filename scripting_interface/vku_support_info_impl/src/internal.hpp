#pragma once

// Helpers of the library that are not exported.

#include <boost/optional.hpp>
#include <boost/range/iterator_range.hpp>

#include <deque>
#include <string>

namespace vku::support_info_impl {

using argument_list = std::deque<std::wstring>;
using argument_range = boost::iterator_range<argument_list::const_iterator>;

// The range from the first argument equal to option that does not directly follow "-C"
// to the end of args; none when there is no such argument.
boost::optional<argument_range> find_option(const std::wstring& option, argument_range args);

// The client's version, "2.3.0".
std::string client_version();

// The client's release label, "Kv-41c".
std::string release_label();

}  // namespace vku::support_info_impl
