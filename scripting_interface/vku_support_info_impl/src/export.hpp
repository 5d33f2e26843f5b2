#pragma once

// Marks the library's exports; everything else stays hidden.
#if defined(_WIN32)
#define QRV_SUPPORT_INFO_IMPL_API __declspec(dllexport)
#else
#define QRV_SUPPORT_INFO_IMPL_API __attribute__((visibility("default")))
#endif
