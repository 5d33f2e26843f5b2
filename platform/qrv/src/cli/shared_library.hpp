#pragma once

#include <string>

namespace qrv {

// A shared library loaded at run time; unloaded when the object goes.
class SharedLibrary {
public:
    // Loads the library at path (UTF-8); throws std::runtime_error with the system's reason.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of the exported symbol name; throws std::runtime_error when it is missing.
    void* symbol(const char* name) const;

    // The symbol as a function pointer of type Function.
    template <class Function>
    Function function(const char* name) const
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace qrv
