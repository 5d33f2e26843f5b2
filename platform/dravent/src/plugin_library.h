// Loads a K-function library and resolves its entry; the only place that
// knows how the operating system loads libraries.
#pragma once

#include "quillon/host.h"

#include <string>

namespace dravent {

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads `path` and resolves hvxFunction; false with the reason in `error`.
    bool Open(const std::string& path, std::string& error);
    quillon::EntryFunction Entry() const { return entry_; }

private:
    void* handle_ = nullptr;
    quillon::EntryFunction entry_ = nullptr;
};

// Directory of the running executable, with a trailing separator; falls back
// to the directory part of argv0.
std::string ExecutableDirectory(const char* argv0);

// File name of the plug-in library on this platform.
const char* PluginFileName();

} // namespace dravent
