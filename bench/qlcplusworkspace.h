#pragma once

// The peer console's workspace for the comparison: eight one-channel lamps on
// universe 1 and a running light over them (a chaser of eight scenes, each
// lighting one lamp, looping at a fixed step period), started by itself when
// the workspace opens.

#include <QByteArray>

enum class QlcPlusOutput {
    Loopback,  // the console's internal loopback: no device, no network
    ArtNet,    // Art-Net unicast to 127.0.0.1, to see the steps from outside
};

QByteArray qlcPlusChaseWorkspace(QlcPlusOutput output, int stepMs);
