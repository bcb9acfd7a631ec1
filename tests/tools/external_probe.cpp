// A shared library for the tests of external functions: built beside the runtime's test
// program as "extprobe.so", so the game's way of naming it ("extprobe.dll") finds it there.
#include <cstring>

#define PROBE extern "C" __attribute__((visibility("default")))

PROBE double probe_none() {
    return 42;
}

// Each argument leaves its own mark: the strings' lengths and the reals' values, weighted.
PROBE double probe_mix(const char* a, double b, const char* c, double d) {
    return static_cast<double>(std::strlen(a)) * 1000 + b * 100 +
           static_cast<double>(std::strlen(c)) * 10 + d;
}

PROBE double probe_text(const char* a) {
    return std::strcmp(a, "12") == 0 ? 1 : std::strcmp(a, "2.50") == 0 ? 2 : 0;
}
