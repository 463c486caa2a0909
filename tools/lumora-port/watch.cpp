#include "tools/lumora-port/watch.h"

#include "port/simport.h"
#include "tools/lumora-port/keyhold.h"
#include "tools/lumora-port/portview.h"
#include "tools/lumora-port/terminalkeys.h"
#include "wiring/portwiring.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t frameNs = 50000000;  // 20 frames a second

volatile std::sig_atomic_t endRequested = 0;
volatile std::sig_atomic_t suspendRequested = 0;

void onEnd(int)
{
    endRequested = 1;
}

void onSuspend(int)
{
    suspendRequested = 1;
}

// No SA_RESTART: a signal ends the wait for keys at once.
void catchSignal(int signalNumber, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

void catchSignals()
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        catchSignal(signalNumber, onEnd);
    catchSignal(SIGTSTP, onSuspend);
}

class Watch
{
public:
    explicit Watch(dlportio::SimPort &port) : port(port), keys(TerminalKeys::available()) {}

    int run()
    {
        catchSignals();
        if (keys)
            apply(terminal.enter());
        printHeader();
        while (!endRequested) {
            if (suspendRequested)
                suspend();
            const std::uint64_t now = dlportio::monotonicNowNs();
            holder.update(now);
            pressOnPort();
            if (!draw(now))
                break;
            waitForKeys(now);
        }
        letGo();
        terminal.leave();
        writeToTerminal("\x1b[?25h");  // the cursor back
        if (port.lost()) {
            reportPortGone(port);
            return 1;
        }
        return 0;
    }

private:
    void printHeader()
    {
        std::printf("sim:%s  (Ctrl+C ends)\n", port.path().c_str());
        if (keys) {
            std::printf("keys 1-5: reverse, delay-up, delay-reset, sync, effect, %s; Shift+digit: long press "
                        "(2 s); q ends\n",
                        terminal.reportsReleases() ? "held while held" : "a tap of 150 ms");
        }
        std::printf("\x1b[?25l");  // no cursor blinking over the lamps
        drawnLines = 0;
    }

    // False once the port's file is gone: nothing left to draw.
    bool draw(std::uint64_t now)
    {
        std::vector<std::string> lines = portPicture(port);
        if (port.lost())
            return false;
        if (drawnLines > 0)
            std::printf("\x1b[%zuA", drawnLines);
        if (keys)
            lines.push_back(labelledLine("pressing", holder.describe(now)));
        for (const std::string &line : lines)
            std::printf("\r%s\x1b[K\n", line.c_str());
        drawnLines = lines.size();
        std::fflush(stdout);
        return true;
    }

    // Until the next frame or the end of a timed hold, or keys arrive.
    void waitForKeys(std::uint64_t now)
    {
        std::uint64_t until = now + frameNs;
        if (const auto release = holder.releaseAt())
            until = std::min(until, *release);
        const int timeoutMs = until > now ? int((until - now + 999999) / 1000000) : 0;
        if (!keys) {
            poll(nullptr, 0, timeoutMs);
            return;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, timeoutMs) <= 0)
            return;
        std::vector<KeyInput> inputs;
        if (!terminal.read(inputs)) {  // the terminal is gone
            endRequested = 1;
            return;
        }
        apply(inputs);
    }

    void apply(const std::vector<KeyInput> &inputs)
    {
        for (const KeyInput &input : inputs) {
            if (input.kind == KeyInput::Kind::Quit)
                endRequested = 1;
            else
                holder.apply(input, dlportio::monotonicNowNs());
        }
        pressOnPort();
    }

    // The port's status lines follow the held key. Written only on a change,
    // so that a key pressed by another tool is left alone meanwhile.
    void pressOnPort()
    {
        const unsigned char status = holder.status();
        if (status == pressed)
            return;
        port.setStatus(status);
        pressed = status;
    }

    void letGo()
    {
        holder.releaseAll();
        pressOnPort();
    }

    // Ctrl+Z: the key let go and the terminal as it was while stopped.
    void suspend()
    {
        suspendRequested = 0;
        letGo();
        terminal.leave();
        writeToTerminal("\x1b[?25h");
        signal(SIGTSTP, SIG_DFL);
        raise(SIGTSTP);
        // Continued.
        catchSignal(SIGTSTP, onSuspend);
        keys = TerminalKeys::available();  // continued in the background: no keys
        if (keys)
            apply(terminal.enter());
        printHeader();
    }

    dlportio::SimPort &port;
    bool keys;
    TerminalKeys terminal;
    KeyHolder holder;
    unsigned char pressed = portwiring::statusNoKey;
    std::size_t drawnLines = 0;
};

} // namespace

int watch(dlportio::SimPort &port)
{
    return Watch(port).run();
}
