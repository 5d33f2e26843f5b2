#pragma once

#include <string>

namespace vku::util {

// Facts about the machine, asked from the operating system at each call. Every
// function returns one UTF-8 text and "unknown" when the system does not tell.
class SystemInfo {
public:
    // The operating system's name and version, e.g. "Debian GNU/Linux 12 (bookworm); Linux 6.1.0 x86_64".
    static std::string os_name();
    // The number of logical processors the system offers, as decimal text.
    static std::string number_cpu_cores();
    // The processor's model name.
    static std::string cpu_info();
    // The installed physical memory, e.g. "15.6 GiB (16777216000 bytes)".
    static std::string ram_size();
};

}  // namespace vku::util
