#pragma once

// lumora-port outputs and lumora-port dmx: the driver library's outputs beyond
// the simulated port, and a small Art-Net/sACN receiver to see what they send.

#include <string>
#include <vector>

// The usage lines of these commands and the port settings they concern, as
// written in the code (usage() has them in the terminal's language).
extern const char *const outputCommandsUsage;

// Whether args (without the program name) is one of these commands.
bool isOutputCommand(const std::vector<std::string> &args);

// Runs it; answers the exit status (2 for a usage error, after the message).
int runOutputCommand(const std::vector<std::string> &args);
