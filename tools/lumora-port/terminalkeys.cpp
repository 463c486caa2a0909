#include "tools/lumora-port/terminalkeys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "port/simport.h"

void writeToTerminal(const char *text)
{
    std::fflush(stdout);  // what stdio holds goes first
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // the terminal is gone (hung up): nothing to restore there
        text += written;
        left -= std::size_t(written);
    }
}

bool TerminalKeys::available()
{
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

std::vector<KeyInput> TerminalKeys::enter()
{
    if (entered || tcgetattr(STDIN_FILENO, &saved) != 0)
        return {};
    termios keys = saved;
    // Characters as they come, unechoed; Ctrl+C and Ctrl+Z keep their signals.
    keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0)
        return {};
    entered = true;

    std::vector<KeyInput> typed;
    if (!asked) {
        asked = true;
        typed = detectKitty();
    }
    if (kitty)
        writeToTerminal(kittyPush);
    return typed;
}

void TerminalKeys::leave()
{
    if (!entered)
        return;
    entered = false;
    if (kitty)
        writeToTerminal(kittyPop);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

std::vector<KeyInput> TerminalKeys::detectKitty()
{
    writeToTerminal(kittyQuery);
    std::vector<KeyInput> typed;
    const std::uint64_t until = dlportio::monotonicNowNs() + std::uint64_t(answerWaitMs) * 1000000u;
    bool answered = false;
    while (!answered) {
        const std::uint64_t now = dlportio::monotonicNowNs();
        if (now >= until)
            break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, int((until - now + 999999) / 1000000));
        if (ready <= 0)
            break;  // no answer in time, or a signal: a plain terminal
        std::vector<KeyInput> inputs;
        if (!read(inputs))
            break;
        for (const KeyInput &item : inputs) {
            if (item.kind == KeyInput::Kind::KittyReply)
                kitty = true;
            else if (item.kind == KeyInput::Kind::DeviceAttributes)
                answered = true;
            else
                typed.push_back(item);
        }
    }
    return typed;
}

bool TerminalKeys::read(std::vector<KeyInput> &inputs)
{
    char bytes[256];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count < 0)
        return errno == EINTR || errno == EAGAIN;
    if (count == 0)
        return false;
    const std::vector<KeyInput> parsed = parser.feed(bytes, std::size_t(count));
    inputs.insert(inputs.end(), parsed.begin(), parsed.end());
    return true;
}
