#include "bench/privatenetwork.h"

#include "bench/artnetchase.h"
#include "bench/helperprocesses.h"
#include "tests/support/privatenetwork.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int signalCheckMs = 100;
constexpr int childExitTimeoutMs = 10000;
constexpr int exitPollMs = 10;

volatile std::sig_atomic_t terminateRequested = 0;

void requestTermination(int)
{
    terminateRequested = 1;
}

// A new network namespace has its loopback down and nothing else; up, it
// answers at 127.0.0.1, which the console's Art-Net output sends to.
bool bringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// Empty when this process is in a network with nothing but a loopback, up.
QString enterPrivateNetwork()
{
    const QString problem = privateNetworkProblem();
    if (!problem.isEmpty())
        return QStringLiteral("not in a network of its own: %1").arg(problem);
    if (!bringLoopbackUp())
        return QStringLiteral("cannot bring up the loopback of the private network: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

bool failedToEnter(const char *option)
{
    const QString problem = enterPrivateNetwork();
    if (problem.isEmpty())
        return false;
    std::fprintf(stderr, "program_bench %s: %s\n", option, qPrintable(problem));
    return true;
}

// SIGTERM, then SIGKILL if it has not ended in time.
void endChild(pid_t child)
{
    kill(child, SIGTERM);
    for (int waited = 0; waited < childExitTimeoutMs; waited += exitPollMs) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(exitPollMs * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}

QStringList privateNetworkCommand(const char *option, const QStringList &arguments)
{
    QStringList command{QStringLiteral("unshare"), QStringLiteral("--net")};
    if (getuid() != 0)
        command << QStringLiteral("--map-root-user");
    command << QStringLiteral("--") << QCoreApplication::applicationFilePath() << QString::fromLatin1(option)
            << arguments;
    return command;
}

int runPrivateExec(int argc, char *argv[])
{
    if (argc < 3 || failedToEnter(argv[1]))
        return 2;
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "program_bench %s: cannot start %s: %s\n", argv[1], argv[2], std::strerror(errno));
    return 127;
}

int runPrivateArtNetWatch(int argc, char *argv[])
{
    if (argc < 3 || failedToEnter(argv[1]))
        return 2;
    // A raw socket is given a copy of every UDP datagram that arrives, so the
    // frames are seen without taking the Art-Net port from the console, which
    // binds it itself.
    const int raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
    if (raw < 0) {
        std::fprintf(stderr, "program_bench %s: no raw socket: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    struct sigaction onTerm{};
    onTerm.sa_handler = requestTermination;  // no SA_RESTART: poll returns at once
    sigaction(SIGTERM, &onTerm, nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Should this watch end without ending the program, the program ends too.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "program_bench %s: cannot start %s: %s\n", argv[1], argv[2], std::strerror(errno));
        _exit(127);
    }
    if (child < 0) {
        std::fprintf(stderr, "program_bench %s: cannot fork: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    std::printf("pid %d\n", int(child));
    std::fflush(stdout);

    std::optional<LampLevels> previous;
    pollfd wait{raw, POLLIN, 0};
    while (!terminateRequested) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "program_bench %s: %s ended by itself\n", argv[1], argv[2]);
            return 1;
        }
        if (poll(&wait, 1, signalCheckMs) <= 0)
            continue;
        std::uint8_t packet[2048];
        const ssize_t size = recv(raw, packet, sizeof packet, 0);
        const std::int64_t nowNs = monotonicNowNs();
        const std::optional<LampLevels> levels = size > 0 ? artDmxLampLevels(packet, std::size_t(size)) : std::nullopt;
        if (!levels || levels == previous)
            continue;
        previous = levels;
        std::printf("frame %lld", static_cast<long long>(nowNs));
        for (const std::uint8_t level : *levels)
            std::printf(" %u", unsigned(level));
        std::printf("\n");
        std::fflush(stdout);
    }
    endChild(child);
    return 0;
}
