// Export macro of the plug-in: only the entry leaves the library.
#pragma once

#if defined(_WIN32)
#  define ZELMAR_EXPORT __declspec(dllexport)
#else
#  define ZELMAR_EXPORT __attribute__((visibility("default")))
#endif
