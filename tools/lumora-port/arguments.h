#pragma once

#include "wiring/portwiring.h"

#include <optional>
#include <string>
#include <vector>

// One lumora-port command line, checked.
struct Arguments
{
    enum class Command { Show, Press, Log, Watch, Help };
    Command command = Command::Help;
    std::string port;                 // --port; empty: the library's own choice
    unsigned char keyStatus = portwiring::statusNoKey;  // press: the key's status byte
    int holdMs = 100;                 // press --hold
    std::optional<double> seconds;    // log --seconds; none: until interrupted
    bool allRegisters = false;        // log --all
};

struct ParsedArguments
{
    std::optional<Arguments> arguments;
    std::string error;  // what was wrong, when arguments is empty
};

// args without the program name.
ParsedArguments parseArguments(const std::vector<std::string> &args);

// The whole usage, the output commands' included, in the terminal's language.
std::string usage();
