/*
 * Describes the host as text: the operating system, the processor count, the processor model and
 * the physical memory. On Windows these come from the registry and system calls; elsewhere from
 * /proc/cpuinfo, /etc/os-release, uname and sysconf. Each public function returns a string and
 * falls back to "unknown" when its source gives nothing. The Windows system name is the exception:
 * it falls back to "Windows".
 */
#include "vku/util/system_info.hpp"

#include <cstdint>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "vku/i18n/i18n.hpp"
#else
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#endif

namespace vku::util {

namespace {

const char* const kUnknown = "unknown";

// Strips spaces, tabs and line ends at both ends, and text made only of these gives "". For
// example, "  Intel \n" gives "Intel".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string or_unknown(const std::string& text)
{
    return text.empty() ? kUnknown : text;
}

// Uses the classic locale so the decimal point is always '.' and the byte count has no digit
// grouping, whatever the global locale is. For example, 17179869184 bytes gives "16.0 GiB
// (17179869184 bytes)".
std::string memory_text(std::uint64_t bytes)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    const double gib = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
    text << std::fixed << std::setprecision(1) << gib << " GiB (" << bytes << " bytes)";
    return text.str();
}

#ifdef _WIN32

// A text value under HKEY_LOCAL_MACHINE, or "" when it cannot be read.
std::string registry_text(const wchar_t* key, const wchar_t* name)
{
    // The first call only asks for the size in bytes, terminating null included. A missing value,
    // a non-text type or a zero size gives "".
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS
        || size == 0) {
        return {};
    }
    // One wchar_t more than reported, with size reset to the whole buffer in bytes, because the
    // second call reads size as the room it may fill.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    // Cuts at the first null so the terminator is not part of the converted text.
    value.resize(value.find(L'\0'));
    return i18n::ustring_to_utf8(value);
}

#else

// The value of the first "key : value" line of /proc/cpuinfo whose key is one of keys.
std::string cpuinfo_value(std::initializer_list<const char*> keys)
{
    // Keys are tried in the order given, each over the whole file, so an earlier key wins even
    // when a later key's line comes first. Matching lines with an empty value are passed over.
    for (const char* key : keys) {
        std::ifstream file("/proc/cpuinfo");
        std::string line;
        while (std::getline(file, line)) {
            const auto colon = line.find(':');
            if (colon != std::string::npos && trimmed(line.substr(0, colon)) == key) {
                const std::string value = trimmed(line.substr(colon + 1));
                if (!value.empty()) {
                    return value;
                }
            }
        }
    }
    return {};
}

// PRETTY_NAME of /etc/os-release without its quotes, or "".
std::string distribution_name()
{
    std::ifstream file("/etc/os-release");
    std::string line;
    const std::string key = "PRETTY_NAME=";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            std::string value = trimmed(line.substr(key.size()));
            // Quotes are removed only when the same kind opens and closes the value:
            // PRETTY_NAME="My OS" gives My OS, while an unmatched quote is kept.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

#endif

}  // namespace

#ifdef _WIN32

std::string SystemInfo::os_name()
{
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    const std::string product =
        registry_text(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductName");
    text << (product.empty() ? "Windows" : product);
    // RtlGetVersion is looked up at run time; without it, or when it fails, the text is the
    // product name alone.
    if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        // void(*)() converts to and from any function pointer type without a warning.
        const auto get_version = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (get_version != nullptr && get_version(&info) == 0) {
            text << " (" << info.dwMajorVersion << '.' << info.dwMinorVersion << '.' << info.dwBuildNumber << ')';
        }
    }
    return text.str();
}

std::string SystemInfo::number_cpu_cores()
{
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    // A count of 0 gives "unknown" rather than "0".
    return info.dwNumberOfProcessors > 0 ? std::to_string(info.dwNumberOfProcessors) : kUnknown;
}

std::string SystemInfo::cpu_info()
{
    return or_unknown(trimmed(
        registry_text(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString")));
}

std::string SystemInfo::ram_size()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return kUnknown;
    }
    return memory_text(status.ullTotalPhys);
}

#else

std::string SystemInfo::os_name()
{
    // Joins the distribution name and uname's sysname, release and machine with "; ", as in
    // "<pretty name>; Linux <release> x86_64". Either part may be missing, and with both missing
    // the result is "unknown".
    std::string text = distribution_name();
    struct utsname names {};
    if (uname(&names) == 0) {
        if (!text.empty()) {
            text += "; ";
        }
        text += std::string(names.sysname) + ' ' + names.release + ' ' + names.machine;
    }
    return or_unknown(text);
}

std::string SystemInfo::number_cpu_cores()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? std::to_string(count) : kUnknown;
}

std::string SystemInfo::cpu_info()
{
    // Several keys are tried in turn; when none has a value, uname's machine name stands in.
    std::string model = cpuinfo_value({"model name", "Processor", "Hardware", "cpu model", "cpu"});
    if (model.empty()) {
        struct utsname names {};
        if (uname(&names) == 0) {
            model = names.machine;
        }
    }
    return or_unknown(model);
}

std::string SystemInfo::ram_size()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // Either query can fail with -1, and a count of zero is just as unusable, so both must be
    // positive. For example, 2097152 pages of 4096 bytes give "8.0 GiB (8589934592 bytes)".
    if (pages <= 0 || page_size <= 0) {
        return kUnknown;
    }
    return memory_text(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size));
}

#endif

}  // namespace vku::util
