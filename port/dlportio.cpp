// libDLPortIO.so: our stand-in for the DLPortIO port driver library. It exports
// exactly DlPortReadPortUchar and DlPortWritePortUchar; which port they reach is
// decided at the first call (see port/simport.h).

#include "port/portchoice.h"
#include "port/ppdevport.h"
#include "port/simport.h"

#include <cstdio>
#include <memory>

namespace dlportio {
namespace {

class Backend
{
public:
    virtual ~Backend() = default;
    virtual unsigned char read(unsigned long address) = 0;
    virtual void write(unsigned long address, unsigned char value) = 0;
};

// A port that could not be reached: reads as an empty port with no key
// pressed, drops writes.
class NoPort final : public Backend
{
public:
    unsigned char read(unsigned long address) override { return unreachableRead(address); }
    void write(unsigned long, unsigned char) override {}
};

class SimulatedBackend final : public Backend
{
public:
    explicit SimulatedBackend(std::unique_ptr<SimPort> port) : port(std::move(port)) {}
    unsigned char read(unsigned long address) override { return port->read(address); }
    void write(unsigned long address, unsigned char value) override { port->write(address, value); }

private:
    std::unique_ptr<SimPort> port;
};

class PpdevBackend final : public Backend
{
public:
    explicit PpdevBackend(const std::string &device) : port(device) {}
    unsigned char read(unsigned long address) override { return port.read(address); }
    void write(unsigned long address, unsigned char value) override { port.write(address, value); }

private:
    PpdevPort port;
};

Backend *createBackend()
{
    const PortChoice choice = choosePortFromEnvironment();
    for (const std::string &warning : choice.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());

    if (choice.setting.kind == PortSetting::Kind::Device)
        return new PpdevBackend(choice.setting.path);

    SimPort::Opened opened = SimPort::open(choice.setting.path);
    if (!opened.port) {
        std::fprintf(stderr, "DLPortIO: %s. No port access until then.\n", opened.error.c_str());
        return new NoPort;
    }
    return new SimulatedBackend(std::move(opened.port));
}

// Chosen once, by whichever thread calls first. Never destroyed: a caller may
// still be reaching the port while the process exits.
Backend &backend()
{
    static Backend *const chosen = createBackend();
    return *chosen;
}

} // namespace
} // namespace dlportio

extern "C" {

__attribute__((visibility("default"))) unsigned char DlPortReadPortUchar(unsigned long port)
{
    return dlportio::backend().read(port);
}

__attribute__((visibility("default"))) void DlPortWritePortUchar(unsigned long port, unsigned char value)
{
    dlportio::backend().write(port, value);
}

}
