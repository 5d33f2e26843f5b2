/*
 * Implements PluginLibrary and the path helpers twice, once with the Windows loader and once with
 * dlopen, chosen at compile time. Open loads the library and resolves hvxFunction. On any failure,
 * Open releases what it loaded, leaves handle_ and entry_ unset, and puts a message naming the
 * path in error. The destructor releases the library, so the function from Entry can be called
 * only while its PluginLibrary lives.
 */
#include "plugin_library.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace dravent {

#if defined(_WIN32)

PluginLibrary::~PluginLibrary()
{
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool PluginLibrary::Open(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error = "cannot load plug-in '" + path + "' (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    FARPROC proc = GetProcAddress(module, "hvxFunction");
    if (!proc) {
        // Freed here because handle_ is not yet set, so the destructor would not release it.
        FreeLibrary(module);
        error = "plug-in '" + path + "' has no hvxFunction";
        return false;
    }
    handle_ = module;
    entry_ = reinterpret_cast<quillon::EntryFunction>(reinterpret_cast<void (*)()>(proc));
    return true;
}

std::string ExecutableDirectory(const char* argv0)
{
    char buffer[32768];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A result equal to the buffer size means the name was cut, so argv0 is used instead.
    std::string path = (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string(argv0 ? argv0 : "");
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
}

const char* PluginFileName() { return "zelmar_blocks.dll"; }

#else

PluginLibrary::~PluginLibrary()
{
    if (handle_) dlclose(handle_);
}

bool PluginLibrary::Open(const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at the first call.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = "cannot load plug-in '" + path + "': " + (why ? why : "unknown reason");
        return false;
    }
    void* sym = dlsym(lib, "hvxFunction");
    if (!sym) {
        dlclose(lib);
        error = "plug-in '" + path + "' has no hvxFunction";
        return false;
    }
    handle_ = lib;
    entry_ = reinterpret_cast<quillon::EntryFunction>(sym);
    return true;
}

std::string ExecutableDirectory(const char* argv0)
{
    std::string path;
    char buffer[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) path.assign(buffer, static_cast<std::size_t>(n));
    else if (argv0) path = argv0;
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

const char* PluginFileName() { return "zelmar_blocks.so"; }

#endif

} // namespace dravent
