// What the DMX outputs cost the show: the engine thread on the simulated port
// alone and with an Art-Net output beside it (sim+artnet), each in a process
// of its own since the driver library chooses its port once; the Art-Net
// output's own cost at the default show's rate of port accesses; and the
// USB-DMX sender thread's cost on a pseudo-terminal.
//
//   output_bench [--seconds S]        S per engine case (default 20)
//
// The step times are the timestamps of the data writes in the simulated
// port's ring, as engine_bench takes them. "RESULT ..." lines for scripts;
// exit status 2 when the Art-Net output costs 0.05 % of a core or more.

#include "bench/stepstats.h"
#include "engine/lptport.h"
#include "engine/sharedstate.h"
#include "port/dmxnetwork.h"
#include "port/dmxusb.h"
#include "port/simport.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The CPU clock of a thread of this process by its kernel id (what
// pthread_getcpuclockid makes of a pthread_t).
clockid_t threadClock(pid_t tid)
{
    return clockid_t((~unsigned(tid) << 3) | 6);
}

// The kernel id of this process's thread of that name, 0 if none.
pid_t threadNamed(const char *name)
{
    DIR *tasks = opendir("/proc/self/task");
    pid_t found = 0;
    while (const dirent *entry = tasks ? readdir(tasks) : nullptr) {
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        char comm[32] = {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t got = ::read(fd, comm, sizeof comm - 1);
        ::close(fd);
        if (got > 0 && std::string(comm, std::size_t(got)) == std::string(name) + "\n")
            found = pid_t(std::atoi(entry->d_name));
    }
    if (tasks)
        closedir(tasks);
    return found;
}

// Counts the datagrams that reach a loopback port, on a thread whose own CPU
// time is left out of the figures.
class CountingReceiver
{
public:
    CountingReceiver()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
        port = ntohs(address.sin_port);
        thread = std::thread([this] {
            while (!stopping) {
                pollfd ready{fd, POLLIN, 0};
                if (poll(&ready, 1, 50) > 0) {
                    char buffer[2048];
                    if (::recv(fd, buffer, sizeof buffer, 0) > 0)
                        ++datagrams;
                }
            }
            ownCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        });
    }
    ~CountingReceiver()
    {
        stop();
        ::close(fd);
    }
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    int fd = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<long> datagrams{0};
    double ownCpu = 0;
    std::thread thread;
};

struct EngineFigures
{
    StepStats steps;
    double engineCpuPerSecond = 0;     // the engine thread and the library's threads
    double keepAliveCpuPerSecond = 0;  // the library's network thread alone
    long datagrams = 0;
};

// One engine case in this process: the default show (running light, delay
// 22 ticks) for seconds on the port setting.
int runEngineCase(const QString &caseName, int seconds)
{
    QTemporaryDir dir;
    const std::string portFile = dir.filePath(QStringLiteral("bench.sim")).toStdString();
    auto opened = dlportio::SimPort::open(portFile);
    if (!opened.port) {
        std::fprintf(stderr, "output_bench: %s\n", opened.error.c_str());
        return 1;
    }
    dlportio::SimPort &sim = *opened.port;
    CountingReceiver receiver;
    std::string setting = "sim:" + portFile;
    if (caseName == QLatin1String("sim+artnet"))
        setting += "+artnet:127.0.0.1:" + std::to_string(receiver.port) + "?universe=1";
    setenv("DLPORTIO_PORT", setting.c_str(), 1);

    LptPort worker;
    if (worker.libraryStatus() != PortLibraryStatus::Ready) {
        std::fprintf(stderr, "output_bench: driver library not usable: %s\n", qPrintable(worker.libraryError()));
        return 1;
    }
    std::uint64_t cursor = sim.writeCount();
    std::vector<std::uint64_t> stepTimes;
    const double processCpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ownCpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    worker.clickStart();
    // The first port access opens the output and starts the library's thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const pid_t keepAlive = threadNamed("dlportio-dmxnet");
    const double keepAliveStart = keepAlive ? cpuSeconds(threadClock(keepAlive)) : 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const dlportio::RegisterWrite &write : sim.readWrites(cursor).writes) {
            if (isStepWrite(write.address, write.value))
                stepTimes.push_back(write.timeNs);
        }
    }
    const double keepAliveCpu = keepAlive ? cpuSeconds(threadClock(keepAlive)) - keepAliveStart : 0;
    worker.stop();
    receiver.stop();
    const double engineCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart)
        - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownCpuStart) - receiver.ownCpu;

    const StepStats stats = stepStats(stepTimes, (sharedState.delayTicks.load() + 1) * 10.0);
    std::printf("CASE %s periods=%zu mean_ratio=%.6f p99_ms=%.4f engine_cpu_per_s=%.9f keepalive_cpu_per_s=%.9f "
                "datagrams=%ld\n",
                qPrintable(caseName), stats.periods, stats.meanRatio, stats.p99ErrorMs, engineCpu / (seconds + 0.2),
                keepAliveCpu / seconds, long(receiver.datagrams));
    return 0;
}

std::optional<EngineFigures> engineCase(const QString &name, int seconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--case"), name, QStringLiteral("--seconds"), QString::number(seconds)});
    if (!child.waitForFinished((seconds + 30) * 1000) || child.exitCode() != 0)
        return std::nullopt;
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QMap<QString, QString> values;
    for (const QString &pair : line.split(' ')) {
        if (pair.contains('='))
            values[pair.section('=', 0, 0)] = pair.section('=', 1);
    }
    EngineFigures figures;
    figures.steps.periods = values.value("periods").toULongLong();
    figures.steps.meanRatio = values.value("mean_ratio").toDouble();
    figures.steps.p99ErrorMs = values.value("p99_ms").toDouble();
    figures.engineCpuPerSecond = values.value("engine_cpu_per_s").toDouble();
    figures.keepAliveCpuPerSecond = values.value("keepalive_cpu_per_s").toDouble();
    figures.datagrams = values.value("datagrams").toLong();
    return figures;
}

// The Art-Net output alone, driven as the engine drives the port at the
// default show: per 10 ms tick the key scan (read 889) and the four
// indicators (read and write 890), a step (write 888) every 23 ticks, and the
// keep-alive look ten times a second. Answers CPU seconds per show second.
double artNetOutputCost(int showSeconds)
{
    CountingReceiver receiver;
    dlportio::OutputProblem problem;
    auto output = dlportio::openArtNet("artnet:127.0.0.1:" + std::to_string(receiver.port), dlportio::monotonicClock(),
                                       dlportio::standardErrorReporter(), problem);
    if (!output) {
        std::fprintf(stderr, "output_bench: %s\n", problem.detail.c_str());
        return -1;
    }
    const int ticks = showSeconds * 100;
    const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    unsigned char step = 1;
    for (int tick = 0; tick < ticks; ++tick) {
        output->read(dlportio::statusAddress);
        for (int line = 0; line < 4; ++line)
            output->write(dlportio::controlAddress,
                          static_cast<unsigned char>(output->read(dlportio::controlAddress) ^ (tick & 1)));
        if (tick % 23 == 0) {
            step = static_cast<unsigned char>(step << 1 | step >> 7);
            output->write(dlportio::dataAddress, step);
        }
        if (tick % 10 == 0)
            output->keepAlive();
    }
    return (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) / showSeconds;
}

struct SenderFigures
{
    double cpuPerSecond = 0;
    double framesPerSecond = 0;
};

// The USB-DMX sender on a pseudo-terminal for seconds.
std::optional<SenderFigures> dmxUsbSenderCost(int seconds)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return std::nullopt;
    const std::string terminal = ptsname(master);
    std::atomic<bool> stopping{false};
    std::atomic<long> bytes{0};
    std::thread reader([&] {
        char buffer[4096];
        while (!stopping) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 50) > 0) {
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0)
                    bytes += got;
            }
        }
    });
    dlportio::OutputProblem problem;
    auto output = dlportio::openDmxUsb("dmxusb:" + terminal, dlportio::serialDmxLine(terminal),
                                       dlportio::standardErrorReporter(), problem);
    std::optional<SenderFigures> figures;
    if (output) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const pid_t sender = threadNamed("dlportio-dmxusb");
        const double cpuStart = sender ? cpuSeconds(threadClock(sender)) : 0;
        const long bytesStart = bytes;
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        if (sender) {
            figures = SenderFigures{(cpuSeconds(threadClock(sender)) - cpuStart) / seconds,
                                    double(bytes - bytesStart) / dlportio::DmxUsbSender::frameSize / seconds};
        }
        output.reset();
    } else {
        std::fprintf(stderr, "output_bench: %s\n", problem.detail.c_str());
    }
    stopping = true;
    reader.join();
    ::close(master);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int seconds = 20;
    QString caseName;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--case"))
            caseName = args[i + 1];
    }
    if (!caseName.isEmpty())
        return runEngineCase(caseName, seconds);

    std::printf("the default show (running light, delay 22 ticks) for %d s per case\n", seconds);
    const auto alone = engineCase(QStringLiteral("sim"), seconds);
    const auto withArtNet = engineCase(QStringLiteral("sim+artnet"), seconds);
    if (!alone || !withArtNet) {
        std::fprintf(stderr, "output_bench: an engine case failed\n");
        return 1;
    }
    std::printf("                               sim alone     sim+artnet\n");
    std::printf("  step periods measured        %9zu      %9zu\n", alone->steps.periods, withArtNet->steps.periods);
    std::printf("  mean period / ideal          %9.5f      %9.5f\n", alone->steps.meanRatio,
                withArtNet->steps.meanRatio);
    std::printf("  step error p99               %7.3f ms     %7.3f ms\n", alone->steps.p99ErrorMs,
                withArtNet->steps.p99ErrorMs);
    std::printf("  engine + library CPU         %7.4f %%      %7.4f %%   of a core\n",
                alone->engineCpuPerSecond * 100, withArtNet->engineCpuPerSecond * 100);
    std::printf("  Art-Net datagrams received                  %9ld\n", withArtNet->datagrams);
    std::printf("  library's keep-alive thread                 %7.4f %%   of a core\n",
                withArtNet->keepAliveCpuPerSecond * 100);

    constexpr int showSeconds = 600;
    const double output = artNetOutputCost(showSeconds);
    const double artNetTotal = output + withArtNet->keepAliveCpuPerSecond;
    std::printf("Art-Net output at the default show's accesses (%d s of show replayed): %.4f %% of a core,\n"
                "  with its keep-alive thread %.4f %% (goal: under 0.05 %%)\n",
                showSeconds, output * 100, artNetTotal * 100);

    const auto sender = dmxUsbSenderCost(std::min(seconds, 10));
    if (sender)
        std::printf("USB-DMX sender thread on a pseudo-terminal: %.1f frames/s, %.4f %% of a core\n",
                    sender->framesPerSecond, sender->cpuPerSecond * 100);
    else
        std::printf("USB-DMX sender thread: could not be measured\n");

    std::printf("RESULT steps mean_ratio_sim=%.6f mean_ratio_sim_artnet=%.6f p99_ms_sim=%.4f p99_ms_sim_artnet=%.4f\n",
                alone->steps.meanRatio, withArtNet->steps.meanRatio, alone->steps.p99ErrorMs,
                withArtNet->steps.p99ErrorMs);
    std::printf("RESULT artnet_cpu_percent=%.5f engine_cpu_percent_delta=%.5f\n", artNetTotal * 100,
                (withArtNet->engineCpuPerSecond - alone->engineCpuPerSecond) * 100);
    if (sender)
        std::printf("RESULT dmxusb_sender_cpu_percent=%.5f dmxusb_frames_per_s=%.2f\n", sender->cpuPerSecond * 100,
                    sender->framesPerSecond);
    return artNetTotal < 0.0005 ? 0 : 2;
}
