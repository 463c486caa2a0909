#pragma once

// The terminal as lumora-port watch reads keys from it: no line editing, no
// echo, the kitty keyboard protocol where the terminal has it (so that key
// releases are reported); and the terminal back as it was on leaving.

#include "tools/lumora-port/keyinput.h"

#include <termios.h>

#include <vector>

class TerminalKeys
{
public:
    // Whether standard input and output are a terminal and this process is in
    // its foreground (a background job that changed the terminal would be
    // stopped by it).
    static bool available();

    ~TerminalKeys() { leave(); }

    // Enters the key mode. The first time, asks the terminal whether it has
    // the kitty protocol and waits up to answerWaitMs for the answer, or until
    // a signal interrupts the wait; keys typed meanwhile are answered.
    std::vector<KeyInput> enter();
    // Puts the terminal back as it was; does nothing when not entered.
    void leave();

    // Whether the terminal reports key releases (the kitty protocol is on).
    bool reportsReleases() const { return kitty; }
    // Reads the bytes waiting on standard input; false once it has ended.
    bool read(std::vector<KeyInput> &inputs);

    static constexpr int answerWaitMs = 300;

private:
    std::vector<KeyInput> detectKitty();

    termios saved{};
    bool entered = false;
    bool asked = false;
    bool kitty = false;
    KeyInputParser parser;
};

// Writes all of text to the terminal on standard output, past interruptions.
void writeToTerminal(const char *text);
