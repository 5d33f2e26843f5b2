#pragma once

#include <string>
#include <vector>

namespace qrv::test {

// What the scripted vku::util::SystemInfo answers, and the order of the calls it saw.
// A value equal to kThrow makes that call throw std::runtime_error.
struct ScriptedSystemInfo {
    static inline const std::string kThrow = "<throw>";
    static inline std::string os_name;
    static inline std::string number_cpu_cores;
    static inline std::string cpu_info;
    static inline std::string ram_size;
    static inline std::vector<std::string> calls;
};

}  // namespace qrv::test
