// The simulated port: a shared-memory file that lumora-panel and lumora-port
// show and press (format in simport.h).

#include "port/drivers.h"
#include "port/portchoice.h"
#include "port/simport.h"

#include <cstdlib>
#include <unistd.h>

namespace dlportio {

namespace {

class SimulatedOutput final : public Output
{
public:
    explicit SimulatedOutput(std::unique_ptr<SimPort> port) : port(std::move(port)) {}
    unsigned char read(unsigned long address) override { return port->read(address); }
    void write(unsigned long address, unsigned char value) override { port->write(address, value); }

private:
    std::unique_ptr<SimPort> port;
};

std::string defaultFile()
{
    return defaultSimPath(std::getenv("XDG_RUNTIME_DIR"), getuid());
}

bool claims(const std::string &setting)
{
    const auto parsed = parsePortSetting(setting, defaultFile());
    return parsed && parsed->kind == PortSetting::Kind::Simulated;
}

std::unique_ptr<Output> open(const std::string &setting, std::string &error)
{
    SimPort::Opened opened = SimPort::open(parsePortSetting(setting, defaultFile())->path);
    if (!opened.port) {
        error = opened.error;
        return nullptr;
    }
    return std::make_unique<SimulatedOutput>(std::move(opened.port));
}

void list(std::vector<OutputListing> &outputs)
{
    const std::string file = defaultFile();
    outputs.push_back({"sim:" + file, "sim", true, "the simulated port in " + file});
}

} // namespace

extern const Driver simDriver{"sim", "sim, sim:/path", claims, open, list};

} // namespace dlportio
