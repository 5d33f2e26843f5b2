// The load and unload hook in a real library: loading binds the block registry, and
// freeing the library deletes every block object still in it, in ascending handle order.
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

using RegisterFunction = int (*)(double);

// The probe library through the operating system's own loader.
class ProbeLibrary {
public:
    static constexpr const char* kPath = ZELMAR_UNLOAD_PROBE_PATH;

#if defined(_WIN32)
    bool Load() { module_ = LoadLibraryA(kPath); return module_ != nullptr; }
    RegisterFunction Register() const
    {
        return reinterpret_cast<RegisterFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "ZelmarProbeRegister")));
    }
    bool Free() { const bool freed = FreeLibrary(module_) != 0; module_ = nullptr; return freed; }
    // Whether the library is still mapped into the process.
    static bool Loaded() { return GetModuleHandleA(kPath) != nullptr; }

private:
    HMODULE module_ = nullptr;
#else
    bool Load() { handle_ = dlopen(kPath, RTLD_NOW | RTLD_LOCAL); return handle_ != nullptr; }
    RegisterFunction Register() const
    {
        return reinterpret_cast<RegisterFunction>(dlsym(handle_, "ZelmarProbeRegister"));
    }
    bool Free() { const bool freed = dlclose(handle_) == 0; handle_ = nullptr; return freed; }
    static bool Loaded()
    {
        void* again = dlopen(kPath, RTLD_NOW | RTLD_NOLOAD);
        if (again) dlclose(again);
        return again != nullptr;
    }

private:
    void* handle_ = nullptr;
#endif
};

TEST(LibraryUnloadTest, FreeingTheLibraryDeletesEveryBlockObject)
{
    struct Case {
        const char* what;
        std::vector<double> registered;
        std::vector<std::string> deleted;  // warnings from the destructors, in order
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
        ProbeLibrary library;
        ASSERT_TRUE(library.Load()) << ProbeLibrary::kPath;
        const RegisterFunction registerBlock = library.Register();
        ASSERT_NE(registerBlock, nullptr);
        for (const double handle : c.registered)
            EXPECT_EQ(registerBlock(handle), 1) << "the load hook left the registry unbound";
        EXPECT_TRUE(quillon::TakeWarnings().empty()) << "an object was deleted before the unload";

        ASSERT_TRUE(library.Free());
        EXPECT_FALSE(ProbeLibrary::Loaded()) << "the library stayed in the process";
        EXPECT_EQ(quillon::TakeWarnings(), c.deleted);
    }
}

} // namespace
