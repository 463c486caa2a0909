// libDLPortIO.so: our stand-in for the DLPortIO port driver library. It exports
// exactly DlPortReadPortUchar and DlPortWritePortUchar; which output they reach
// is decided at the first call (see port/simport.h for the rules and every
// setting: the simulated port, a parallel port, Art-Net, sACN, USB-DMX and
// several at once) and played by the driver that claims the setting
// (port/drivers.h).

#include "port/drivers.h"
#include "port/portchoice.h"

#include <cstdio>
#include <memory>

namespace dlportio {
namespace {

Output *openChosenOutput()
{
    const PortChoice choice = choosePortFromEnvironment();
    for (const std::string &warning : choice.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());

    const std::string setting = choice.setting.text();
    std::string error;
    if (const Driver *driver = driverFor(setting)) {
        if (std::unique_ptr<Output> output = driver->open(setting, error))
            return output.release();
    }
    std::fprintf(stderr, "DLPortIO: %s. No port access until then.\n", error.c_str());
    return new NoOutput;
}

// Chosen once, by whichever thread calls first. Never destroyed: a caller may
// still be reaching the port while the process exits.
Output &output()
{
    static Output *const chosen = openChosenOutput();
    return *chosen;
}

} // namespace
} // namespace dlportio

extern "C" {

__attribute__((visibility("default"))) unsigned char DlPortReadPortUchar(unsigned long port)
{
    return dlportio::output().read(port);
}

__attribute__((visibility("default"))) void DlPortWritePortUchar(unsigned long port, unsigned char value)
{
    dlportio::output().write(port, value);
}

}
