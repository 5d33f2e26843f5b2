/*
 * Builds the client-side support report and the library's two C-linkage data exports. support_info
 * asks for the release label and client version first, then queries util::SystemInfo for the
 * operating system, CPU cores, CPU model and memory, in that order, writing one line after each
 * answer. Each line is a 28-character label, the value and '\n'. The text is returned only at the
 * end, so a query that throws propagates and leaves no partial report.
 */
#include "internal.hpp"
#include "support_info_impl.hpp"

#include "vku/util/system_info.hpp"

#include <sstream>

extern "C" {

// extern "C" keeps these names unmangled, so the loader can resolve them exactly as written; both
// point at strings with static lifetime.
QRV_SUPPORT_INFO_IMPL_API const char* qrv_support_info_impl_version = "4.7.0.118263";
// __DATE__ is fixed when this file is compiled, as "Mmm dd yyyy" with a blank before a one-digit
// day.
QRV_SUPPORT_INFO_IMPL_API const char* qrv_support_info_impl_build_date = __DATE__;
}

namespace vku::support_info_impl {

namespace {

// Labels of the client lines, padded with blanks to 28 characters.
constexpr const char kClientVersionLabel[] = "Client Version:             ";
constexpr const char kOperatingSystemLabel[] = "Operating System:           ";
constexpr const char kCpuCoresLabel[] = "Number of CPU cores:        ";
constexpr const char kCpuInfoLabel[] = "CPU Info:                   ";
constexpr const char kMemoryLabel[] = "Memory:                     ";

// The static_assert stops the build if any label's padding changes; the tests compare the first 28
// characters of each line.
constexpr std::size_t kLabelWidth = 28;
static_assert(sizeof kClientVersionLabel - 1 == kLabelWidth && sizeof kOperatingSystemLabel - 1 == kLabelWidth
                  && sizeof kCpuCoresLabel - 1 == kLabelWidth && sizeof kCpuInfoLabel - 1 == kLabelWidth
                  && sizeof kMemoryLabel - 1 == kLabelWidth,
              "every label is padded to 28 characters");

}  // namespace

std::string client_version()
{
    std::ostringstream text;
    // Streams three integers joined by dots, giving "2.3.0".
    text << 2 << '.' << 3 << '.' << 0;
    return text.str();
}

std::string release_label()
{
    return "Kv-41c";
}

std::string support_info()
{
    std::ostringstream text;
    const std::string release = release_label();
    const std::string version = client_version();
    // Version, one blank, then the release label: "Client Version:             2.3.0 Kv-41c".
    text << kClientVersionLabel << version << " " << release << '\n';
    // Values are inserted unaltered, so a value containing '\n' spreads over several output lines.
    text << kOperatingSystemLabel << util::SystemInfo::os_name() << '\n';
    text << kCpuCoresLabel << util::SystemInfo::number_cpu_cores() << '\n';
    text << kCpuInfoLabel << util::SystemInfo::cpu_info() << '\n';
    text << kMemoryLabel << util::SystemInfo::ram_size() << '\n';
    return text.str();
}

}  // namespace vku::support_info_impl
