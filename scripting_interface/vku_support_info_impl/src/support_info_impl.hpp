#pragma once

// The exports of qrv_support_info_impl, which the qrv tool loads at run time and
// resolves by name.

#include "export.hpp"

#include "kzq/filesystem/path.hpp"
#include "kzq/io/uostream.hpp"
#include "vku/instance/controller.hpp"

#include <deque>
#include <istream>
#include <string>

namespace vku::support_info_impl {

// Prints the support report of the instance behind controller to out, or the fallback
// report when the instance cannot give one, with error lines on err. Reads the option
// "--timeout DURATION" from args. Returns 0 after the instance's report and 1 after the
// fallback report. root and in are not read.
QRV_SUPPORT_INFO_IMPL_API int main(const kzq::filesystem::basic_path<wchar_t, wchar_t,
                                                                     kzq::filesystem::detail::path_traits<wchar_t, wchar_t>>& root,
                                   vku::instance::Controller& controller, std::istream& in, kzq::io::uostream& out,
                                   kzq::io::uostream& err, std::deque<std::wstring> args);

// Five lines of client-side facts: client version and release, operating system, CPU
// cores, CPU model and memory, each with a label padded to 28 characters.
QRV_SUPPORT_INFO_IMPL_API std::string support_info();

}  // namespace vku::support_info_impl

extern "C" {

// The library's version, "4.7.0.118263".
QRV_SUPPORT_INFO_IMPL_API extern const char* qrv_support_info_impl_version;
// The date the library was compiled, as "Mmm dd yyyy" (a blank before a one-digit day).
QRV_SUPPORT_INFO_IMPL_API extern const char* qrv_support_info_impl_build_date;
}
