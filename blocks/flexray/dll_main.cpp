// Load and unload hook of the shared library: process attach binds the
// block registry, process detach deletes every block object still in it.
#include "block_function.h"

#if defined(_WIN32)

#include <windows.h>

// The hook's reasons are the loader's own codes, passed through unchanged.
static_assert(kProcessAttach == DLL_PROCESS_ATTACH && kProcessDetach == DLL_PROCESS_DETACH
              && kThreadAttach == DLL_THREAD_ATTACH && kThreadDetach == DLL_THREAD_DETACH);

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    return LibraryHook(reason) ? TRUE : FALSE;
}

#else

namespace {

// Constructed when the library is loaded and destroyed when it is unloaded.
// The registry it binds is constructed during its constructor, so static
// destruction destroys the registry only after this hook has emptied it.
struct LoadHook {
    LoadHook() { LibraryHook(kProcessAttach); }
    ~LoadHook() { LibraryHook(kProcessDetach); }
} gLoadHook;

} // namespace

#endif
