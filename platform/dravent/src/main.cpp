#include "dravent/driver.h"

int main(int argc, char** argv)
{
    return dravent::DriverMain(argc, argv);
}
