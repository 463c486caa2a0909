#pragma once

#include "remote/remotemodule.h"

#include <QString>
#include <QStringList>

#include <vector>

class QSettings;

// What the operator chose for remote control, and the devices paired so far
// (only the hashes of their tokens). Remote control is off until it is
// switched on, and then listens on 127.0.0.1 only until addresses are chosen.
struct RemoteChoice
{
    static constexpr int defaultPort = 8470;
    // Devices read from the store at most: a damaged list stops there.
    static constexpr int mostDevices = 1000;

    bool on = false;
    int port = defaultPort;
    QStringList addresses;  // IP addresses; empty: 127.0.0.1 only
    std::vector<remote::PairedDevice> devices;

    remote::ListenChoice listenChoice() const;
};

// A port outside 1..65535 reads as 8470, a device entry without a proper
// hash is left out, and the device list is read only as far as it holds
// entries, whatever size it claims.
RemoteChoice loadRemoteChoice(const QSettings &settings);
void saveRemoteChoice(QSettings &settings, const RemoteChoice &choice);

// Written to the program's store at once, so that a device paired a moment
// before a crash stays paired; false when the store could not be written.
bool storeRemoteChoice(const RemoteChoice &choice);
RemoteChoice storedRemoteChoice();
