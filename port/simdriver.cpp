// The simulated port: a shared-memory file that lumora-panel and lumora-port
// show and press (format in simport.h).

#include "port/drivers.h"
#include "port/portchoice.h"
#include "port/simport.h"
#include "port/tellwithoutwaiting.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace dlportio {

namespace {

OutputProblem cutShort(const std::string &path)
{
    return {"file-shrunk",
            "the simulated-port file " + path + " was cut short under this program (truncated, or its file "
            "system is full); nothing reaches the port until the program is started again",
            {}};
}

class SimulatedOutput final : public Output
{
public:
    explicit SimulatedOutput(std::unique_ptr<SimPort> port) : port(std::move(port)) {}

    unsigned char read(unsigned long address) override
    {
        const unsigned char value = port->read(address);
        noticeLoss();
        return value;
    }

    void write(unsigned long address, unsigned char value) override
    {
        if (port->lost())
            return;
        port->write(address, value);
        noticeLoss();
    }

    std::optional<OutputProblem> problem() const override
    {
        if (port->lost())
            return cutShort(port->path());
        return std::nullopt;
    }

private:
    void noticeLoss()
    {
        if (port->lost() && !lossReported.exchange(true))
            tellWithoutWaiting("DLPortIO: " + cutShort(port->path()).detail + ".");
    }

    std::unique_ptr<SimPort> port;
    std::atomic<bool> lossReported{false};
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

OutputProblem playedElsewhere(const std::string &path, const std::string &holder)
{
    return {"held-by", "the simulated port " + path + " is played by " + holder + "; close that first", holder};
}

// An output that cannot be used still comes back, saying why: the library
// needs the reason as well as the words.
std::unique_ptr<Output> open(const std::string &setting, std::string &)
{
    const std::string path = parsePortSetting(setting, defaultFile())->path;
    SimPort::Opened opened = SimPort::open(path);
    if (!opened.port)
        return std::make_unique<NoOutput>(OutputProblem{opened.reason, opened.error, opened.holder});
    std::string holder;
    if (!opened.port->claimWriter(holder))
        return std::make_unique<NoOutput>(playedElsewhere(path, holder));
    return std::make_unique<SimulatedOutput>(std::move(opened.port));
}

void list(std::vector<OutputListing> &outputs)
{
    const std::string file = defaultFile();
    OutputListing listing{"sim:" + file, "sim", true, "the simulated port in " + file};
    if (const std::optional<std::string> holder = SimPort::playedBy(file)) {
        const OutputProblem held = playedElsewhere(file, *holder);
        listing.usable = false;
        listing.reason = held.reason;
        listing.detail = held.detail;
        listing.holder = held.holder;
    }
    outputs.push_back(std::move(listing));
}

} // namespace

extern const Driver simDriver{"sim", "sim, sim:/path", claims, open, list};

} // namespace dlportio
