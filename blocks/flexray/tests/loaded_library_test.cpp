// The plug-in's code in a library loaded by the system's own loader: loading binds the
// block registry, freeing deletes every block object still in it in ascending handle
// order, and the host's error call raised inside the library reaches the host.
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

// A shared library through LoadLibrary/GetProcAddress/FreeLibrary or dlopen/dlsym/dlclose.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path) : path_(path) {}
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary() { if (handle_) Free(); }

#if defined(_WIN32)
    bool Load() { handle_ = LoadLibraryA(path_); return handle_ != nullptr; }
    template <class Function> Function Find(const char* name) const
    {
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
    }
    bool Free() { const bool freed = FreeLibrary(static_cast<HMODULE>(handle_)) != 0; handle_ = nullptr; return freed; }
    // Whether the library is still mapped into the process.
    bool Mapped() const { return GetModuleHandleA(path_) != nullptr; }
#else
    bool Load() { handle_ = dlopen(path_, RTLD_NOW | RTLD_LOCAL); return handle_ != nullptr; }
    template <class Function> Function Find(const char* name) const
    {
        return reinterpret_cast<Function>(dlsym(handle_, name));
    }
    bool Free() { const bool freed = dlclose(handle_) == 0; handle_ = nullptr; return freed; }
    bool Mapped() const
    {
        void* again = dlopen(path_, RTLD_NOW | RTLD_NOLOAD);
        if (again) dlclose(again);
        return again != nullptr;
    }
#endif

private:
    const char* path_;
    void* handle_ = nullptr;
};

// The probe library is the plug-in's code and load hook with one more export, which
// registers objects whose destructors report "deleted HANDLE" as host warnings.
TEST(LoadedLibraryTest, FreeingDeletesEveryBlockObject)
{
    struct Case {
        const char* what;
        std::vector<double> registered;
        std::vector<std::string> deleted;  // the destructors' warnings, in order
    };
    const Case cases[] = {
        {"three objects", {3.5, 1.5, 2.5}, {"deleted 1.5", "deleted 2.5", "deleted 3.5"}},
        {"handle 0 and a negative handle", {0.0, -2.0, 7.0}, {"deleted -2", "deleted 0", "deleted 7"}},
        {"empty registry", {}, {}},
    };
    quillon::TakeWarnings();
    // Every case loads the library afresh: a second load binds the registry again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedLibrary library(ZELMAR_UNLOAD_PROBE_PATH);
        ASSERT_TRUE(library.Load()) << ZELMAR_UNLOAD_PROBE_PATH;
        const auto registerBlock = library.Find<int (*)(double)>("ZelmarProbeRegister");
        ASSERT_NE(registerBlock, nullptr);
        for (const double handle : c.registered)
            EXPECT_EQ(registerBlock(handle), 1) << "the load hook left the registry unbound";
        EXPECT_TRUE(quillon::TakeWarnings().empty()) << "an object was deleted before the unload";

        ASSERT_TRUE(library.Free());
        EXPECT_FALSE(library.Mapped()) << "the library stayed in the process";
        EXPECT_EQ(quillon::TakeWarnings(), c.deleted);
    }
}

// hvxErrMsgTxt throws from the host's library through the shipped plug-in's frames back
// to the host's call, which turns it into the error text.
TEST(LoadedLibraryTest, EntryErrorsReachTheHostThroughTheLibrary)
{
    const std::string description = "HVX level2 K-function \"zelmar_blocks\"";
    struct Case {
        const char* what;
        int nrhs;
        double flag;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"three inputs", 3, 0.0, description + " must be called with at least 4 right hand arguments"},
        {"flag 1", 4, 1.0, "Invalid flag passed to " + description},
        {"flag 0, a command-line sizing", 4, 0.0, std::nullopt},
    };
    LoadedLibrary library(ZELMAR_PLUGIN_PATH);
    ASSERT_TRUE(library.Load()) << ZELMAR_PLUGIN_PATH;
    const auto entry = library.Find<quillon::EntryFunction>("hvxFunction");
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<dqvArray*> inputs;
        for (int i = 0; i < c.nrhs; ++i)
            inputs.push_back(i == 3 ? dqvCreateDoubleScalar(c.flag) : dqvCreateDoubleMatrix(0, 0, dqvREAL));
        std::vector<const dqvArray*> view(inputs.begin(), inputs.end());
        dqvArray* out[1] = {nullptr};
        EXPECT_EQ(quillon::CallEntry(entry, 1, out, c.nrhs, view.data()), c.error);
        if (out[0]) dqvDestroyArray(out[0]);
        for (dqvArray* a : inputs) dqvDestroyArray(a);
    }
}

} // namespace
