// sACN (ANSI E1.31): the lamps as E1.31 data packets to a receiver or to the
// universe's multicast group.

#include "port/dmxdriver.h"
#include "port/dmxnetwork.h"
#include "port/portchoice.h"
#include "port/sacn.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace dlportio {

namespace {

const char *const scheme = "sacn:";
const char *const multicastHost = "multicast";
constexpr std::uint16_t sacnPort = 5568;
constexpr int lastUniverse = 63999;
constexpr int discoveryUniverse = 64214;  // E1.31's universe for universe discovery

struct SacnSetting
{
    NetworkTarget target;
    bool multicast = false;
    int universe = 1;
    int priority = 100;
    DmxMapping mapping;
};

std::optional<SacnSetting> parse(const std::string &setting, OutputProblem &problem)
{
    const auto parts = splitSetting(setting, scheme);
    if (!parts) {
        problem.detail = "not an sACN setting";
        return std::nullopt;
    }
    SacnSetting parsed;
    std::string target = parts->target;
    // The group depends on the universe: stand in any address, fill it in below.
    const std::size_t hostLength = std::strlen(multicastHost);
    if (target.compare(0, hostLength, multicastHost) == 0 && (target.size() == hostLength || target[hostLength] == ':')) {
        parsed.multicast = true;
        target.replace(0, hostLength, "0.0.0.0");
    }
    const auto address = parseNetworkTarget(target, sacnPort, problem);
    if (!address)
        return std::nullopt;
    parsed.target = *address;
    std::string &wrong = problem.detail;
    auto options = SettingOptions::parse(parts->query, wrong);
    if (!options || !options->take("universe", 1, lastUniverse, parsed.universe, wrong)
        || !options->take("priority", 0, 200, parsed.priority, wrong)
        || !options->takeMapping(parsed.mapping, wrong) || !options->allTaken(wrong))
        return std::nullopt;
    if (parsed.multicast)
        parsed.target.address = sacnMulticastGroup(parsed.universe);
    return parsed;
}

// One sequence number per universe for the whole process, so that two outputs
// of the same universe (unicast and multicast, say) count as one source.
std::atomic<unsigned char> &universeSequence(int universe)
{
    static std::atomic<unsigned char> sequences[lastUniverse + 1];
    return sequences[universe];
}

void put16(unsigned char *at, unsigned value)
{
    at[0] = (value >> 8) & 0xff;
    at[1] = value & 0xff;
}

void put32(unsigned char *at, unsigned long value)
{
    put16(at, (value >> 16) & 0xffff);
    put16(at + 2, value & 0xffff);
}

// An E1.31 data packet: root layer, framing layer, DMP layer, 512 slots.
class E131Data final : public DmxDatagrams
{
public:
    static constexpr std::size_t size = 638;
    static constexpr int streamTerminatedOption = 0x40;

    E131Data(const SacnCid &cid, std::string sourceName, const SacnSetting &setting)
        : cid(cid),
          sourceName(std::move(sourceName)),
          priority(setting.priority),
          universe(setting.universe),
          multicast(setting.multicast)
    {
    }

    std::size_t build(const DmxSlots &levels, bool streamTerminated, unsigned char *packet) override
    {
        static_assert(size <= maxDatagramSize, "the E1.31 packet fits the buffer");
        putLayersAbove(packet, size, 0x00000004, 0x00000002);  // VECTOR_ROOT_E131_DATA, VECTOR_E131_DATA_PACKET
        packet[108] = static_cast<unsigned char>(priority);
        put16(packet + 109, 0);                               // synchronization address: none
        packet[111] = universeSequence(universe).fetch_add(1, std::memory_order_relaxed);
        packet[112] = streamTerminated ? streamTerminatedOption : 0;
        put16(packet + 113, unsigned(universe));
        // DMP layer
        put16(packet + 115, 0x7000 | (size - 115));
        packet[117] = 0x02;                                   // VECTOR_DMP_SET_PROPERTY
        packet[118] = 0xa1;                                   // address and data type
        put16(packet + 119, 0x0000);                          // first property address
        put16(packet + 121, 0x0001);                          // address increment
        put16(packet + 123, 1 + dmxSlotCount);                // property value count
        packet[125] = 0x00;                                   // DMX start code
        std::memcpy(packet + 126, levels.data(), levels.size());
        return size;
    }

    // E1.31 asks a source that stops to say so in three packets.
    int terminationPackets() const override { return 3; }

    // E1.31 universe discovery: the universes this source sends, one here.
    std::size_t buildAnnouncement(unsigned char *packet) override
    {
        constexpr std::size_t announcementSize = 122;  // one page, one universe
        static_assert(announcementSize <= maxDatagramSize, "the discovery packet fits the buffer");
        // VECTOR_ROOT_E131_EXTENDED, VECTOR_E131_EXTENDED_DISCOVERY; 108..111 reserved
        putLayersAbove(packet, announcementSize, 0x00000008, 0x00000002);
        // Universe discovery layer
        put16(packet + 112, 0x7000 | (announcementSize - 112));
        put32(packet + 114, 0x00000001);                      // VECTOR_UNIVERSE_DISCOVERY_UNIVERSE_LIST
        packet[118] = 0;                                      // page
        packet[119] = 0;                                      // last page
        put16(packet + 120, unsigned(universe));
        return announcementSize;
    }

    // Multicast sources announce to the discovery universe's group; a
    // unicast one to its receiver, the only one that hears it.
    NetworkTarget announcementTarget(const NetworkTarget &frames) const override
    {
        if (!multicast)
            return frames;
        return {sacnMulticastGroup(discoveryUniverse), frames.port};
    }

private:
    // Zeroes the packet, then fills in the root layer and the framing
    // layer's start (length, vector, source name), which every E1.31 packet
    // shares.
    void putLayersAbove(unsigned char *packet, std::size_t packetSize, unsigned long rootVector,
                        unsigned long framingVector) const
    {
        std::memset(packet, 0, packetSize);
        // Root layer
        put16(packet + 0, 0x0010);                            // preamble size
        put16(packet + 2, 0x0000);                            // post-amble size
        std::memcpy(packet + 4, "ASC-E1.17\0\0\0", 12);      // ACN packet identifier
        put16(packet + 16, 0x7000 | (packetSize - 16));       // flags and length
        put32(packet + 18, rootVector);
        std::memcpy(packet + 22, cid.data(), cid.size());
        // Framing layer
        put16(packet + 38, 0x7000 | (packetSize - 38));
        put32(packet + 40, framingVector);
        std::memcpy(packet + 44, sourceName.data(), std::min<std::size_t>(sourceName.size(), 63));
    }

    const SacnCid cid;
    const std::string sourceName;
    const int priority;
    const int universe;
    const bool multicast;
};

const SacnCid &installationCid()
{
    static const SacnCid cid = keptCid(
        configFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), standardErrorReporter());
    return cid;
}

const DmxSettingReader<SacnSetting> reader{
    scheme, "sacn:HOST|multicast[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]", parse};

void list(std::vector<OutputListing> &outputs)
{
    const std::vector<NetworkInterface> interfaces = networkInterfaces();
    outputs.push_back(
        listedOnNetwork({std::string(scheme) + multicastHost, "sacn",
                         "sACN to the multicast group of universe 1, 239.255.0.1; ?universe=U for another",
                         "sACN multicast", true},
                        interfaces));
    outputs.push_back(listedOnNetwork({std::string(scheme) + "HOST", "sacn",
                                       std::string("sACN to one receiver: HOST its IPv4 address; ") + reader.form,
                                       "sACN"},
                                      interfaces));
}

} // namespace

std::unique_ptr<NetworkDmxOutput> openSacn(const std::string &setting, Clock clock, Reporter report,
                                           OutputProblem &problem)
{
    const auto parsed = reader.read(setting, problem);
    if (!parsed)
        return nullptr;
    const std::string name = "sACN universe " + std::to_string(parsed->universe) + " to "
        + parsed->target.text();
    auto datagrams = std::make_unique<E131Data>(installationCid(),
                                                sacnSourceName(program_invocation_short_name, hostName()), *parsed);
    return NetworkDmxOutput::open(name, parsed->target, parsed->mapping, std::move(datagrams), std::move(clock),
                                  std::move(report), problem);
}

extern const Driver sacnDriver = dmxDriver<reader>("sacn", "sacn:HOST, sacn:multicast", openKeptAlive<openSacn>, list);

} // namespace dlportio
