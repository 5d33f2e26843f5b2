/*
 * Loads a shared library at run time and looks up its exported symbols, through LoadLibraryW and
 * GetProcAddress on Windows and dlopen and dlsym elsewhere. The constructor throws when loading
 * fails, so every constructed object holds a loaded handle, which the destructor releases. symbol
 * turns a missing name into std::runtime_error carrying the system's reason.
 */
#include "shared_library.hpp"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <cstring>

#include "vku/i18n/i18n.hpp"
#else
#include <dlfcn.h>
#endif

namespace qrv {

#ifdef _WIN32

namespace {

std::string last_error_text()
{
    return "Windows error " + std::to_string(GetLastError());
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) : path_(path)
{
    // The UTF-8 path is widened for the wide-character API.
    handle_ = LoadLibraryW(vku::i18n::utf8_to_ustring(path).c_str());
    if (handle_ == nullptr) {
        throw std::runtime_error("cannot load " + path + ": " + last_error_text());
    }
}

SharedLibrary::~SharedLibrary()
{
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const
{
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("cannot find ") + name + " in " + path_ + ": " + last_error_text());
    }
    void* pointer = nullptr;
    // FARPROC is a function pointer; memcpy moves its bits into a void* without a cast between
    // function and data pointers.
    static_assert(sizeof pointer == sizeof address, "function and data pointers have one size");
    std::memcpy(&pointer, &address, sizeof pointer);
    return pointer;
}

#else

SharedLibrary::SharedLibrary(const std::string& path) : path_(path)
{
    // RTLD_NOW resolves all the library's symbols at once, so an unresolved dependency fails here
    // instead of at a later call; RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason"));
    }
}

SharedLibrary::~SharedLibrary()
{
    dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const
{
    // Clears any earlier error so that the dlerror below reports only this lookup; a symbol whose
    // value is null gives null with no error, hence "null symbol".
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error(std::string("cannot find ") + name + " in " + path_ + ": "
                                 + (reason != nullptr ? reason : "null symbol"));
    }
    return address;
}

#endif

}  // namespace qrv
