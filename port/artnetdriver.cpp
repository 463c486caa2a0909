// Art-Net: the lamps as ArtDmx packets to a node or a broadcast address.

#include "port/artnetpollanswer.h"
#include "port/dmxdriver.h"
#include "port/dmxnetwork.h"
#include "port/sacn.h"

#include <algorithm>
#include <cstring>

namespace dlportio {

namespace {

const char *const scheme = "artnet:";
constexpr std::uint16_t artNetPort = artNetUdpPort;

struct ArtNetSetting
{
    NetworkTarget target;
    int portAddress = 0;  // 15 bits: Net (7), Sub-Net (4), Universe (4)
    DmxMapping mapping;
};

std::optional<ArtNetSetting> parse(const std::string &setting, OutputProblem &problem)
{
    const auto parts = splitSetting(setting, scheme);
    if (!parts) {
        problem.detail = "not an Art-Net setting";
        return std::nullopt;
    }
    ArtNetSetting parsed;
    const auto target = parseNetworkTarget(parts->target, artNetPort, problem);
    if (!target)
        return std::nullopt;
    parsed.target = *target;
    std::string &wrong = problem.detail;
    auto options = SettingOptions::parse(parts->query, wrong);
    if (!options || !options->take("universe", 0, 32767, parsed.portAddress, wrong)
        || !options->takeMapping(parsed.mapping, wrong) || !options->allTaken(wrong))
        return std::nullopt;
    return parsed;
}

// What the output says of itself to a console that polls: a controller that
// sends on its universe.
ArtPollReplyFields ownPollReply(int portAddress)
{
    ArtPollReplyFields fields;
    fields.shortName = "Lumora";
    fields.longName = sacnSourceName("Lumora", hostName());  // "Lumora on HOST", cut as E1.31 cuts it
    fields.style = artNetStyleController;
    fields.inputUniverse = portAddress;
    return fields;
}

// ArtDmx, Art-Net 4: the header below, then Length slots from channel 1.
// Answers ArtPoll on the target's network while the output lives.
class ArtDmx final : public DmxDatagrams
{
public:
    ArtDmx(int portAddress, const DmxMapping &mapping, const NetworkTarget &target)
        : portAddress(portAddress),
          // An even number of slots, at least 2, up to the last channel used.
          length(std::max(2, (mapping.lastChannel() + 1) & ~1)),
          pollAnswerer(ArtPollAnswerer::start(target.address, target.port, ownPollReply(portAddress)))
    {
    }

    std::size_t build(const DmxSlots &levels, bool, unsigned char *packet) override
    {
        // 1 to 255 and round again; 0 would tell the node not to reorder.
        sequence = sequence == 255 ? 1 : sequence + 1;
        std::memcpy(packet, "Art-Net", 8);     // ID, with its terminating 0
        packet[8] = 0x00;                      // OpCode 0x5000 (OpDmx), low byte first
        packet[9] = 0x50;
        packet[10] = 0;                        // ProtVerHi
        packet[11] = 14;                       // ProtVerLo
        packet[12] = sequence;
        packet[13] = 0;                        // Physical: the input port; we have one
        packet[14] = portAddress & 0xff;       // SubUni: Sub-Net and Universe
        packet[15] = (portAddress >> 8) & 0x7f;  // Net
        packet[16] = length >> 8;              // Length, high byte first
        packet[17] = length & 0xff;
        std::memcpy(packet + 18, levels.data(), length);
        return 18 + length;
    }

private:
    const int portAddress;
    const int length;
    unsigned char sequence = 0;
    const std::unique_ptr<ArtPollAnswerer> pollAnswerer;
};

const DmxSettingReader<ArtNetSetting> reader{
    scheme, "artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]", parse};

void list(std::vector<OutputListing> &outputs)
{
    const std::vector<NetworkInterface> interfaces = networkInterfaces();
    for (const NetworkInterface &interface : interfaces) {
        if (interface.broadcast.empty())
            continue;
        outputs.push_back({scheme + interface.broadcast, "artnet", true,
                           "Art-Net broadcast on " + interface.name + " (" + interface.address
                               + "): every node of that network; add ?universe=U for its Port-Address"});
    }
    outputs.push_back(listedOnNetwork({std::string(scheme) + "HOST", "artnet",
                                       std::string("Art-Net to one node: HOST its IPv4 address; ") + reader.form,
                                       "Art-Net"},
                                      interfaces));
}

} // namespace

std::unique_ptr<NetworkDmxOutput> openArtNet(const std::string &setting, Clock clock, Reporter report,
                                             OutputProblem &problem)
{
    const auto parsed = reader.read(setting, problem);
    if (!parsed)
        return nullptr;
    const std::string name = "Art-Net universe " + std::to_string(parsed->portAddress) + " to "
        + parsed->target.text();
    return NetworkDmxOutput::open(name, parsed->target, parsed->mapping,
                                  std::make_unique<ArtDmx>(parsed->portAddress, parsed->mapping, parsed->target), std::move(clock),
                                  std::move(report), problem);
}

extern const Driver artNetDriver = dmxDriver<reader>("artnet", "artnet:HOST", openKeptAlive<openArtNet>, list);

} // namespace dlportio
