// Takes the place of the operating system's answers for the client-information tests.

#include "scripted_system_info.hpp"

#include "vku/util/system_info.hpp"

#include <stdexcept>

namespace vku::util {

namespace {

// Appends the call's name to calls, in call order, before anything else; a value equal to kThrow
// throws std::runtime_error with the text "<call> failed", and any other value, even an empty one,
// is returned unchanged.
std::string answer(const char* call, const std::string& value)
{
    qrv::test::ScriptedSystemInfo::calls.push_back(call);
    if (value == qrv::test::ScriptedSystemInfo::kThrow) {
        throw std::runtime_error(std::string(call) + " failed");
    }
    return value;
}

}  // namespace

// Each of the four SystemInfo functions answers through answer, using its own name and its own
// scripted field.
std::string SystemInfo::os_name()
{
    return answer("os_name", qrv::test::ScriptedSystemInfo::os_name);
}

std::string SystemInfo::number_cpu_cores()
{
    return answer("number_cpu_cores", qrv::test::ScriptedSystemInfo::number_cpu_cores);
}

std::string SystemInfo::cpu_info()
{
    return answer("cpu_info", qrv::test::ScriptedSystemInfo::cpu_info);
}

std::string SystemInfo::ram_size()
{
    return answer("ram_size", qrv::test::ScriptedSystemInfo::ram_size);
}

}  // namespace vku::util
