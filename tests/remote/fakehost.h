/*
 * Plays the program's side of remote::Host for tests: the server's questions are answered from
 * public fields that a test may set, and its reports land in fields that the test reads
 * afterwards.
 */
#pragma once

// What the remote-control server asks of the program, kept in the test: a
// shared state of its own and the events written down.

#include "engine/sharedstate.h"
#include "remote/remotemodule.h"

#include <QStringList>

class FakeHost : public remote::Host
{
public:
    SharedState shared;
    bool sound = false;
    std::int64_t pulses = 0;
    std::vector<remote::PairedDevice> stored;
    QStringList codes;
    QStringList blocked;
    QList<int> pausedSeconds;
    QList<int> devicesConnected;

    SharedState &sharedState() override { return shared; }
    // Three names, so the effect indices run from 0 to 2.
    std::vector<std::string> effectNames() override { return {"Бегущий огонь", "Бегущая тень", "Own"}; }
    bool soundSyncOn() override { return sound; }
    void switchSoundSync(bool on) override { sound = on; }
    std::int64_t soundSyncPulses() override { return pulses; }
    bool english() override { return false; }
    // Replaces the list; the other reports below are appended in the order they come.
    void devicesChanged(const std::vector<remote::PairedDevice> &devices) override { stored = devices; }
    void codeChanged(const std::string &code) override { codes.append(QString::fromStdString(code)); }
    void addressBlocked(const std::string &address, int seconds) override
    {
        blocked.append(QStringLiteral("%1 %2").arg(QString::fromStdString(address)).arg(seconds));
    }
    void pairingPaused(int seconds) override { pausedSeconds.append(seconds); }
    void pagesChanged(int devices) override { devicesConnected.append(devices); }
};
