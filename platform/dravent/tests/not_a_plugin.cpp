// A loadable library without hvxFunction, for the driver's load checks.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int NotAnEntry() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int NotAnEntry() { return 0; }
#endif
