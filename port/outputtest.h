#pragma once

// The test of one output: its eight lamps lit one after another, on that
// output alone, while the show plays on on the others. An output that plays
// now is taken out of the show's way for the test; one that does not is
// opened for it and closed after. An Art-Net output is then polled: a node
// that does not answer is said, since the lamps of a node that is off or
// elsewhere cannot be seen from here.

#include "port/output.h"

#include <optional>
#include <string>

namespace dlportio {

struct OutputTest
{
    std::optional<OutputProblem> problem;  // it could not be lit
    bool polled = false;                   // an Art-Net output: its node was polled
    int nodesAnswered = 0;                 // and this many answered
    std::string polledAddress;             // where the poll went
};

// Blocks for milliseconds (0..10000; beyond, the nearest bound), and an
// Art-Net poll's second after. Not the engine's thread.
OutputTest testOutput(const std::string &setting, int milliseconds);

// As DlPortTestOutput hands it over (dlportioinfo.h).
std::string describeOutputTest(const OutputTest &test);

} // namespace dlportio
