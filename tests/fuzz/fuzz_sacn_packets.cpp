// libFuzzer: arbitrary datagrams as E1.31 data packets from the network,
// through lumora-port dmx --listen's reader and the line it prints. Whatever
// comes, the reader either refuses it or takes exactly the slots the packet
// holds, and the printed line, the sender's source name in it, stays one
// line without a control byte.

#include "tests/fuzz/fuzzengine.h"
#include "tests/fuzz/fuzznetwork.h"
#include "tools/lumora-port/dmxreceiver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto frame = parseDmxDatagram(DmxProtocol::Sacn, data, size);
    if (!frame)
        return 0;
    if (size < 126 || frame->levels.size() != size - 126 || frame->levels.size() > 512)
        violated(std::to_string(frame->levels.size()) + " levels taken from " + std::to_string(size) + " bytes");
    if (frame->sourceName.size() > 64 || frame->sourceName.find('\0') != std::string::npos)
        violated("a source name beyond its field taken");
    if (frame->universe < 0 || frame->universe > 65535 || frame->priority < 0 || frame->priority > 255)
        violated("a field beyond its bytes");
    if (hasControlBytes(frameLine(DmxProtocol::Sacn, *frame, "10.0.0.1")))
        violated("a control byte in the printed line");
    return 0;
}
