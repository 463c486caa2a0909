// The simulated port: a shared-memory file that lumora-panel and lumora-port
// show and press (format in simlayout.h).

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
    return {DLPORTIO_REASON_FILE_SHRUNK,
            "the simulated-port file " + path + " was cut short under this program (truncated, or its file "
            "system is full); nothing reaches the port until the program is started again",
            {{DLPORTIO_ARGUMENT_FILE, path}}};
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
    return {DLPORTIO_REASON_HELD_BY, "the simulated port " + path + " is played by " + holder + "; close that first",
            {{DLPORTIO_ARGUMENT_FILE, path}, {DLPORTIO_ARGUMENT_HOLDER, holder}}};
}

// An output that cannot be used still comes back, saying why: the library
// needs the reason as well as the words.
std::unique_ptr<Output> open(const std::string &setting, OutputProblem &)
{
    const std::string path = parsePortSetting(setting, defaultFile())->path;
    SimPort::Opened opened = SimPort::open(path);
    if (!opened.port)
        return std::make_unique<NoOutput>(OutputProblem{opened.reason, opened.error, opened.arguments});
    std::string holder;
    if (!opened.port->claimWriter(holder))
        return std::make_unique<NoOutput>(playedElsewhere(path, holder));
    return std::make_unique<SimulatedOutput>(std::move(opened.port));
}

void list(std::vector<OutputListing> &outputs)
{
    const std::string file = defaultFile();
    if (const std::optional<std::string> holder = SimPort::playedBy(file))
        outputs.push_back(unusableListing("sim:" + file, "sim", playedElsewhere(file, *holder)));
    else
        outputs.push_back({"sim:" + file, "sim", true, "the simulated port in " + file});
}

} // namespace

extern const Driver simDriver{"sim", "sim, sim:/path", claims, open, list};

} // namespace dlportio
