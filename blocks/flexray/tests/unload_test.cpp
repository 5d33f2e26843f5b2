// The built plug-in loaded, run on the demo model and unloaded, as the
// driver does it: afterwards the library is gone from the process, and in a
// LeakSanitizer build nothing that it allocated is lost (the block objects
// of its registry are deleted by the unload hook, not left behind).
#include "plugin_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#  define ZELMAR_LEAK_CHECK 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define ZELMAR_LEAK_CHECK 1
#  endif
#endif

#if defined(ZELMAR_LEAK_CHECK)
#  include <sanitizer/lsan_interface.h>
#endif

#if !defined(_WIN32)
#  include <dlfcn.h>
#endif

namespace zelmar_test {
namespace {

TEST(UnloadTest, DemoRunLeavesNeitherLibraryNorMemoryBehind)
{
    const auto demo = DemoModel();
    // Twice: the second load starts from a fresh registry again.
    for (int run = 0; run < 2; ++run) {
        const auto result = RunPluginModel(demo);
        ASSERT_EQ(result.exitCode, 0) << result.error << result.table;
        EXPECT_EQ(result.report["blocks"].size(), demo["blocks"].size());
    }
#if !defined(_WIN32)
    // RTLD_NOLOAD finds the library only while it is still mapped.
    void* still = dlopen(ZELMAR_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the plug-in stayed loaded after the driver unloaded it";
    if (still) dlclose(still);
#endif
#if defined(ZELMAR_LEAK_CHECK)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "memory lost after unload (report above)";
#endif
}

} // namespace
} // namespace zelmar_test
