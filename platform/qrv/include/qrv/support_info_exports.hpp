#pragma once

// What the qrv tool knows of the library qrv_support_info_impl: its file name, the names
// under which it exports its functions and data, and their types. The one place that
// spells these names.

#include "kzq/filesystem/path.hpp"
#include "kzq/io/uostream.hpp"
#include "vku/instance/controller.hpp"

#include <deque>
#include <istream>
#include <string>

namespace qrv::support_info_exports {

#if defined(_WIN32)
inline constexpr const char* kLibraryFile = "qrv_support_info_impl.dll";
#elif defined(__APPLE__)
inline constexpr const char* kLibraryFile = "qrv_support_info_impl.dylib";
#else
inline constexpr const char* kLibraryFile = "qrv_support_info_impl.so";
#endif

// int vku::support_info_impl::main(const kzq::filesystem::wpath&, vku::instance::Controller&,
//     std::istream&, kzq::io::uostream&, kzq::io::uostream&, std::deque<std::wstring>)
using MainFunction = int (*)(const kzq::filesystem::wpath&, vku::instance::Controller&, std::istream&,
                             kzq::io::uostream&, kzq::io::uostream&, std::deque<std::wstring>);

// std::string vku::support_info_impl::support_info()
using SupportInfoFunction = std::string (*)();

// Function names in the Itanium C++ mangling (GCC and Clang, also on Windows with MinGW),
// for the library built with the C++11 string ABI.
inline constexpr const char* kMainSymbol =
    "_ZN3vku17support_info_impl4mainERKN3kzq10filesystem10basic_pathIwwNS2_6detail11path_traitsIwwEEEERNS_"
    "8instance10ControllerERSiRNS1_2io8uostreamESG_St5dequeINSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE"
    "SaISN_EE";
inline constexpr const char* kSupportInfoSymbol = "_ZN3vku17support_info_impl12support_infoB5cxx11Ev";

// Data exports under plain names; each variable holds a pointer to zero-terminated text.
inline constexpr const char* kVersionSymbol = "qrv_support_info_impl_version";
inline constexpr const char* kBuildDateSymbol = "qrv_support_info_impl_build_date";

}  // namespace qrv::support_info_exports
