/*
 * Runs the outputs, dmx and discover commands: listing the driver library's outputs, printing
 * received DMX frames and polling Art-Net nodes. runOutputCommand picks the command by its first
 * word, has the arguments parsed into a small struct, and only then starts any network work, so a
 * usage error opens no socket. The parsers report failure as an empty optional plus a message,
 * which is printed with the usage text. Results go to stdout, while warnings, progress and errors
 * go to stderr, so the results can be piped. A signal handler shares one flag with the receive
 * loop to end it early.
 */
#include "tools/lumora-port/outputcommands.h"

#include "port/artnetdiscovery.h"
#include "port/drivers.h"
#include "port/portchoice.h"
#include "port/sacn.h"
#include "port/simport.h"
#include "tools/lumora-port/arguments.h"
#include "tools/lumora-port/dmxreceiver.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// QT_TRANSLATE_NOOP leaves the literal as it is and marks it for translation under the
// "lumora-port" context. The text itself is the lookup key, so any edit here also needs its
// translations updated. The ranges and default ports it gives for dmx have to stay in step with
// parseListen.
const char *const outputCommandsUsage = QT_TRANSLATE_NOOP(
    "lumora-port",
    "Команды для других выходов библиотеки:\n"
    "  outputs                           все выходы, которые библиотека драйвера может\n"
    "                                    использовать сейчас, и тот, который она выбрала бы\n"
    "  dmx --listen artnet|sacn [--universe U] [--seconds S] [--udp-port N]\n"
    "                                    принимать Art-Net или sACN (E1.31) на этом компьютере\n"
    "                                    и печатать первые шестнадцать уровней каждого кадра,\n"
    "                                    S с или до Ctrl+C; с --universe только вселенную U\n"
    "                                    (Art-Net 0..32767, sACN 1..63999; sACN входит в\n"
    "                                    группу рассылки U, без него — вселенной 1); порт UDP N\n"
    "                                    вместо 6454 (Art-Net) или 5568 (sACN)\n"
    "  discover artnet [--seconds S] [--to ADDRESS]\n"
    "                                    опросить узлы Art-Net (ArtPoll) и напечатать по\n"
    "                                    строке на каждый, ответивший за S с (по умолчанию 3,\n"
    "                                    не больше 60): его адрес, «краткое имя», «полное имя»\n"
    "                                    и вселенные (Port-Address) его выходов; на\n"
    "                                    широковещательный адрес каждого включённого сетевого\n"
    "                                    интерфейса или только на ADDRESS[:PORT] (узел или\n"
    "                                    широковещательный адрес)\n"
    "Настройки порта библиотеки драйвера (DLPORTIO_PORT или port= в ~/.config/DLPortIO/port.conf):\n"
    "  sim, sim:/путь, /dev/parportN     имитация порта, настоящий параллельный порт\n"
    "  artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]\n"
    "                                    ArtDmx на HOST (адрес IPv4 или широковещательный\n"
    "                                    адрес, например 2.255.255.255); PORT 6454; U —\n"
    "                                    Port-Address 0..32767, по умолчанию 0\n"
    "  sacn:HOST[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]\n"
    "                                    E1.31 на HOST; PORT 5568; U 1..63999, по умолчанию 1;\n"
    "                                    P 0..200, по умолчанию 100\n"
    "  sacn:multicast[:PORT][?...]       E1.31 в группу 239.255.(U>>8).(U&255) вселенной U;\n"
    "                                    остальное как у sacn:HOST\n"
    "  dmxusb:/dev/ttyUSBn[?channel=C&level=L&indicators=1]\n"
    "                                    интерфейс USB-DMX на микросхеме FTDI (вроде Open DMX)\n"
    "  OUTPUT+OUTPUT...                  несколько сразу, например sim+artnet:10.0.0.50?universe=3;\n"
    "                                    кнопки берутся с первого выхода, у которого они есть\n"
    "  Лампа i — канал DMX C+i-1 (C 1..505, по умолчанию 1); горящая лампа шлёт уровень L\n"
    "  (1..255, по умолчанию 255), тёмная — 0; indicators=1 добавляет четыре линии\n"
    "  индикаторов на каналах C+8..C+11.\n");

namespace {

enum ExitCode { exitOk = 0, exitFailure = 1, exitUsage = 2 };

struct ListenArguments
{
    DmxProtocol protocol = DmxProtocol::ArtNet;
    // Empty means frames of every universe are printed; for sACN it also means joining the group
    // of universe 1.
    std::optional<int> universe;
    std::optional<double> seconds;
    // 0 stands for "not given" until parseListen puts in the protocol's port.
    int udpPort = 0;
};

// Written by the signal handler and read by the loop in listen; volatile sig_atomic_t is the type
// the language allows for that.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// Accepts plain digits only, so signs, spaces and empty text fail. Nine digits at most keep the
// value within a 32-bit long, so strtol cannot overflow before the range test.
std::optional<long> wholeNumber(const std::string &text, long low, long high)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// As lumora-port log takes them: 0.5, 3, 120.
std::optional<double> seconds(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    // The character test still lets "1.2.3" and "." through. strtod stops at the second dot of the
    // first and converts nothing of the second, so the check of end turns both down.
    const double value = std::strtod(text.c_str(), &end);
    // The upper bound keeps the later conversion to nanoseconds small: 1e6 s is 1e15 ns, well
    // within 64 bits.
    if (*end != '\0' || !(value > 0) || value > 1e6)
        return std::nullopt;
    return value;
}

int listOutputs()
{
    // The same choice the library makes from its environment and configuration, shown with where
    // it came from.
    const dlportio::PortChoice choice = dlportio::choosePortFromEnvironment();
    for (const std::string &warning : choice.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
    std::printf("chosen: %s (%s)\n", choice.setting.text().c_str(), choice.source.c_str());

    // Each driver adds its rows to the one vector, so the listing follows the order of drivers().
    std::vector<dlportio::OutputListing> outputs;
    for (const dlportio::Driver &driver : dlportio::drivers())
        driver.list(outputs);
    for (const dlportio::OutputListing &output : outputs) {
        // The widths pad the columns but do not cut, so a long setting pushes its detail to the
        // right instead of losing characters.
        std::printf("%-4s %-7s %-34s %s\n", output.usable ? "yes" : "no", output.driver.c_str(),
                    output.setting.c_str(), output.detail.c_str());
    }
    return exitOk;
}

// Goes through the option pairs after the command word, then settles what depends on the protocol:
// the universe range and the default port. When an option is repeated, the last value wins.
std::optional<ListenArguments> parseListen(const std::vector<std::string> &args, std::string &error)
{
    // Sets the message and gives the empty result in one expression, so each failing check can
    // return it directly.
    const auto fail = [&error](const std::string &why) {
        error = why;
        return std::optional<ListenArguments>();
    };
    ListenArguments parsed;
    bool protocolGiven = false;
    std::optional<std::string> universeText;
    // Every option takes a value: args[i] is an option, args[i + 1] its value.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string &option = args[i];
        // An option at the end of the line gets an empty value. None of the checks accepts one, so
        // a missing value ends in that option's own message.
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        if (option == "--listen") {
            if (value != "artnet" && value != "sacn")
                return fail("--listen wants artnet or sacn");
            parsed.protocol = value == "artnet" ? DmxProtocol::ArtNet : DmxProtocol::Sacn;
            protocolGiven = true;
        } else if (option == "--universe") {
            universeText = value;  // its range is the protocol's, which may come after it
        } else if (option == "--udp-port") {
            const auto port = wholeNumber(value, 1, 65535);
            if (!port)
                return fail("--udp-port wants a UDP port from 1 to 65535");
            parsed.udpPort = int(*port);
        } else if (option == "--seconds") {
            parsed.seconds = seconds(value);
            if (!parsed.seconds)
                return fail("--seconds wants a number of seconds above 0");
        } else {
            return fail("\"" + option + "\" is not an argument of dmx");
        }
    }
    if (!protocolGiven)
        return fail("dmx wants --listen artnet or --listen sacn");
    if (universeText) {
        // The universes the outputs take: a frame of any other cannot come.
        const bool artNet = parsed.protocol == DmxProtocol::ArtNet;
        // The same number can be right for one protocol and wrong for the other: 0 is valid only
        // for Art-Net, 40000 only for sACN.
        const auto universe = artNet ? wholeNumber(*universeText, 0, 32767) : wholeNumber(*universeText, 1, 63999);
        if (!universe)
            return fail(artNet ? "--universe wants an Art-Net universe (its Port-Address) from 0 to 32767"
                               : "--universe wants an sACN universe from 1 to 63999");
        parsed.universe = int(*universe);
    }
    // The option's range starts at 1, so 0 can only mean that no port was given.
    if (parsed.udpPort == 0)
        parsed.udpPort = parsed.protocol == DmxProtocol::ArtNet ? 6454 : 5568;
    return parsed;
}

// Joins the multicast group of the universe on the interface the routes choose.
bool joinUniverseGroup(int fd, int universe)
{
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(dlportio::sacnMulticastGroup(universe));
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

// Binds a UDP socket on all interfaces and prints one line per accepted frame until the time is up
// or a signal comes. Both of those endings count as success; only failing to get the port returns
// exitFailure.
int listen(const ListenArguments &arguments)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Has to be set before bind to have an effect there. It lets the port be shared with another
    // program that sets it too.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(arguments.udpPort));
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "lumora-port: cannot listen on UDP port %d: %s\n", arguments.udpPort,
                     std::strerror(errno));
        return exitFailure;
    }
    const bool sacn = arguments.protocol == DmxProtocol::Sacn;
    const int group = arguments.universe.value_or(1);
    // A failed join is only a warning, because frames sent straight to this computer's address
    // still arrive on the bound port.
    if (sacn && !joinUniverseGroup(fd, group))
        std::fprintf(stderr, "lumora-port: cannot join the multicast group of universe %d (%s); unicast only\n",
                     group, std::strerror(errno));

    // The handler only sets the flag. A signal that arrives during poll makes it return an error,
    // and the loop then tests the flag again.
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::fprintf(stderr, "lumora-port: listening for %s on UDP port %d%s\n", sacn ? "sACN" : "Art-Net",
                 arguments.udpPort,
                 arguments.universe ? (", universe " + std::to_string(*arguments.universe)).c_str() : "");
    // 0 means no time limit, and the loop tests for it before comparing times. The clock is
    // monotonic, so setting the system time does not change how long the command runs.
    const std::uint64_t endAt = arguments.seconds
        ? dlportio::monotonicNowNs() + std::uint64_t(*arguments.seconds * 1e9) : 0;
    while (!interrupted && (!endAt || dlportio::monotonicNowNs() < endAt)) {
        pollfd ready{fd, POLLIN, 0};
        // The 100 ms timeout brings the loop back to its tests when nothing arrives. It bounds how
        // late the end time is noticed, and also a signal that lands between the loop's test and
        // this call.
        if (poll(&ready, 1, 100) <= 0)
            continue;
        // Larger than the 1500 bytes an ordinary Ethernet frame carries, so a DMX datagram fits
        // whole.
        unsigned char datagram[2048];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t size = recvfrom(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr *>(&sender),
                                      &senderSize);
        if (size <= 0)
            continue;
        const auto frame = parseDmxDatagram(arguments.protocol, datagram, std::size_t(size));
        // Datagrams that do not parse as a frame of the chosen protocol are skipped without a
        // message. The universe is compared here as well because the port also receives unicast
        // frames, which can be of any universe.
        if (!frame || (arguments.universe && frame->universe != *arguments.universe))
            continue;
        char from[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &sender.sin_addr, from, sizeof from);
        std::printf("%s\n", frameLine(arguments.protocol, *frame, from).c_str());
        // stdout is buffered in blocks when piped, so without the flush frames would show up late
        // and in bursts.
        std::fflush(stdout);
    }
    ::close(fd);
    return exitOk;
}

struct DiscoverArguments
{
    int milliseconds = 3000;
    // Stays empty without --to; the usage text then promises a poll of the broadcast address of
    // each enabled network interface.
    std::string to;
};

std::optional<DiscoverArguments> parseDiscover(const std::vector<std::string> &args, std::string &error)
{
    // args[0] is the word discover itself, so the protocol is args[1] and the option pairs start
    // at index 2.
    if (args.size() < 2 || args[1] != "artnet") {
        error = "discover wants a protocol: discover artnet";
        return std::nullopt;
    }
    DiscoverArguments parsed;
    for (std::size_t i = 2; i < args.size(); i += 2) {
        const std::string &option = args[i];
        // Tested before args[i + 1] is read, since the options come in pairs and the last one may
        // lack its value.
        if (i + 1 == args.size()) {
            error = option + " wants a value";
            return std::nullopt;
        }
        const std::string &value = args[i + 1];
        if (option == "--seconds") {
            const auto given = seconds(value);
            if (!given || *given * 1000 > dlportio::longestDiscoveryMs) {
                error = "--seconds wants a number of seconds above 0, at most 60";
                return std::nullopt;
            }
            // Adding 0.5 before the cut to int rounds to the nearest millisecond: 1.2346 s becomes
            // 1235 ms. The limit tested above keeps the product within int.
            parsed.milliseconds = int(*given * 1000 + 0.5);
        } else if (option == "--to") {
            parsed.to = value;
        } else {
            error = "\"" + option + "\" is not an argument of discover";
            return std::nullopt;
        }
    }
    return parsed;
}

// One line per node; its names come from the network, escaped.
int discover(const DiscoverArguments &arguments)
{
    const dlportio::ArtNetDiscovery discovery = dlportio::discoverArtNetNodes(arguments.to, arguments.milliseconds);
    // Only a problem with the poll itself is a failure. A poll that no node answers goes on,
    // reports 0 nodes and exits with success.
    if (discovery.problem) {
        std::fprintf(stderr, "lumora-port: %s\n", discovery.problem->detail.c_str());
        return exitFailure;
    }
    std::string polled;
    // The separator is chosen before the append, while polled is still empty for the first target,
    // so the list has no leading comma.
    for (const std::string &target : discovery.polled)
        polled += (polled.empty() ? "" : ", ") + target;
    std::fprintf(stderr, "lumora-port: polled Art-Net nodes at %s for %g s\n", polled.c_str(),
                 arguments.milliseconds / 1000.0);
    for (const dlportio::ArtNetNode &node : discovery.nodes) {
        std::string universes;
        // Each number brings its own leading space, which is why the format below has none after
        // "universes". Universes 1 and 2 with 3 more unlisted print as "universes 1 2 and 3 more",
        // and a node with none prints "universes -".
        for (const int universe : node.universes)
            universes += " " + std::to_string(universe);
        if (node.moreUniverses)
            universes += " and " + std::to_string(node.moreUniverses) + " more";
        std::printf("%s \"%s\" \"%s\" universes%s\n", node.address.c_str(), printableText(node.shortName).c_str(),
                    printableText(node.longName).c_str(), universes.empty() ? " -" : universes.c_str());
    }
    std::fprintf(stderr, "lumora-port: %zu node%s answered\n", discovery.nodes.size(),
                 discovery.nodes.size() == 1 ? "" : "s");
    // Goes to stderr like the other summaries, so that the node lines on stdout stay one per node.
    if (discovery.unlistedNodes)
        std::fprintf(stderr, "lumora-port: the list is cut: at least %zu more nodes answered\n",
                     discovery.unlistedNodes);
    return exitOk;
}

} // namespace

// runOutputCommand reads args[0] without testing for an empty list, so this has to have answered
// true first. A new command needs adding both here and there.
bool isOutputCommand(const std::vector<std::string> &args)
{
    return !args.empty() && (args[0] == "outputs" || args[0] == "dmx" || args[0] == "discover");
}

int runOutputCommand(const std::vector<std::string> &args)
{
    if (args[0] == "outputs") {
        if (args.size() > 1) {
            std::fprintf(stderr, "lumora-port: \"%s\" is not an argument of outputs\n%s", args[1].c_str(),
                         usage().c_str());
            return exitUsage;
        }
        return listOutputs();
    }
    std::string error;
    if (args[0] == "discover") {
        const auto arguments = parseDiscover(args, error);
        if (!arguments) {
            std::fprintf(stderr, "lumora-port: %s\n%s", error.c_str(), usage().c_str());
            return exitUsage;
        }
        return discover(*arguments);
    }
    // With outputs and discover handled above, what isOutputCommand let through can only be dmx.
    const auto arguments = parseListen(args, error);
    if (!arguments) {
        std::fprintf(stderr, "lumora-port: %s\n%s", error.c_str(), usage().c_str());
        return exitUsage;
    }
    return listen(*arguments);
}
