/*
 * Gives the program's arguments and the folder of its executable as UTF-8 text, with one
 * implementation for Windows and one for other systems. On Windows both come from the
 * wide-character API and are converted with vku::i18n::ustring_to_utf8; elsewhere argv is passed
 * through as it is and the executable's path is read from /proc/self/exe.
 */
#include "command_line.hpp"

#include "vku/i18n/i18n.hpp"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>

#include <climits>
#endif

namespace qrv::cli {

#ifdef _WIN32

// argc and argv are ignored here; entry 0 of the wide vector is the program name and is skipped.
std::vector<std::string> utf8_arguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        throw std::runtime_error("cannot read the command line");
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(vku::i18n::ustring_to_utf8(wide[i]));
    }
    // The array from CommandLineToArgvW is one allocation, freed once every argument has been
    // copied out.
    LocalFree(wide);
    return arguments;
}

std::string executable_folder()
{
    // Starts at MAX_PATH and doubles while the result fills the whole buffer, which is how
    // GetModuleFileNameW shows truncation; e.g. a 300-character path fails to fit 260, then fits
    // 520.
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) {
            throw std::runtime_error("cannot find the executable's path");
        }
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Cuts at the last backslash or slash; with no separator find_last_of gives npos and substr(0,
    // npos) keeps the whole path.
    return vku::i18n::ustring_to_utf8(path.substr(0, path.find_last_of(L"\\/")));
}

#else

std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    // Skips argv[0] when there is one; with argc 0 the result is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string executable_folder()
{
    std::string path(PATH_MAX, '\0');
    // readlink writes no terminating null and returns the byte count; a count that fills the
    // buffer may be truncated, hence the >= test.
    const ssize_t size = readlink("/proc/self/exe", path.data(), path.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) {
        throw std::runtime_error("cannot find the executable's path");
    }
    path.resize(static_cast<std::size_t>(size));
    return path.substr(0, path.rfind('/'));
}

#endif

}  // namespace qrv::cli
