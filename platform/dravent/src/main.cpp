#include "dravent/driver.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>

#  include <cstdio>
#endif

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Reports end their lines with a line feed on every platform; without this the C
    // run-time would write each as a carriage return and a line feed.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    return dravent::DriverMain(argc, argv);
}
