#pragma once

#include <string>

namespace dlportio {

// Text from the network as a terminal may show it: any sender can put bytes
// there that retitle or clear the terminal, or forge lines. Printable UTF-8
// stays; \\ and \" stand for a backslash and a quote (so that a quoted name
// cannot end early), \n \r \t for themselves, \xHH for any other ASCII
// control and for each byte that is not valid UTF-8, and \u{H...} for a
// character that is a control, moves the writing direction or is invisible.
std::string printableText(const std::string &bytes);

} // namespace dlportio
