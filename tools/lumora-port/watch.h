#pragma once

namespace dlportio {
class SimPort;
}

// lumora-port watch: redraws the port's lamps, indicators and key 20 times a
// second until Ctrl+C; in a terminal, the keys 1 to 5 press the front-panel
// keys (see keyinput.h and keyhold.h). The terminal is put back and a key it
// held is let go on every way out: Ctrl+C, q, SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, a closed output; Ctrl+Z does the same before the stop and takes
// the keys again after it. Answers the exit status.
int watch(dlportio::SimPort &port);
