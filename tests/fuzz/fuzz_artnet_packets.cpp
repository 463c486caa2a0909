// libFuzzer: arbitrary datagrams as Art-Net packets from the network, through
// every reader of them: ArtPoll (an output's answer), ArtPollReply (discovery,
// and the lines the export and lumora-port make of it) and ArtDmx (lumora-port
// dmx --listen). Whatever comes, each reader either refuses it or takes only
// what the packet holds, within the protocol's ranges, and the text made of it
// stays one line per value.

#include "port/artnet.h"
#include "port/artnetdiscovery.h"
#include "port/printabletext.h"
#include "tests/fuzz/fuzzengine.h"
#include "tests/fuzz/fuzznetwork.h"
#include "tools/lumora-port/dmxreceiver.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkPollReply(const std::uint8_t *data, std::size_t size)
{
    const auto reply = dlportio::parseArtPollReply(data, size);
    if (!reply)
        return;
    if (size < dlportio::shortestArtPollReply)
        violated("an ArtPollReply of " + std::to_string(size) + " bytes taken");
    if (reply->shortName.size() > 17 || reply->longName.size() > 63)
        violated("a name longer than its field taken");
    if (reply->shortName.find('\0') != std::string::npos || reply->longName.find('\0') != std::string::npos)
        violated("a name with a NUL inside taken");
    if (reply->outputUniverses.size() > 4 || reply->inputUniverses.size() > 4)
        violated("more than four ports taken");
    for (const int universe : reply->outputUniverses) {
        if (universe < 0 || universe > 32767)
            violated("Port-Address " + std::to_string(universe) + " beyond 15 bits");
    }
}

// The export's text: key=value lines, no value that breaks its line, one
// block per node.
void checkDiscoveryText(const std::uint8_t *data, std::size_t size)
{
    dlportio::ArtNetNodeCollector collector;
    collector.add(data, size, 0x0a000001);
    dlportio::ArtNetDiscovery discovery;
    discovery.nodes = collector.nodes();
    const std::string text = dlportio::describeArtNetDiscovery(discovery);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            violated("the text does not end with a line break");
        const std::string line = text.substr(start, end - start);
        if (line.find('=') == std::string::npos || hasControlBytes(line))
            violated("a line that is no key=value line: " + line);
        ++lines;
        start = end + 1;
    }
    if (lines != 4 * discovery.nodes.size())
        violated(std::to_string(lines) + " lines for " + std::to_string(discovery.nodes.size()) + " nodes");
}

void checkArtDmx(const std::uint8_t *data, std::size_t size)
{
    const auto frame = parseDmxDatagram(DmxProtocol::ArtNet, data, size);
    if (!frame)
        return;
    if (frame->levels.empty() || frame->levels.size() > 512 || frame->levels.size() > size - 18)
        violated(std::to_string(frame->levels.size()) + " levels taken from " + std::to_string(size) + " bytes");
    if (frame->universe < 0 || frame->universe > 32767)
        violated("universe " + std::to_string(frame->universe));
    if (hasControlBytes(frameLine(DmxProtocol::ArtNet, *frame, "10.0.0.1")))
        violated("a control byte in the printed line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    dlportio::isArtPoll(data, size);
    checkPollReply(data, size);
    checkDiscoveryText(data, size);
    checkArtDmx(data, size);
    if (hasControlBytes(dlportio::printableText(std::string(reinterpret_cast<const char *>(data), size))))
        violated("a control byte left by printableText");
    return 0;
}
