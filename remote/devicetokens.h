#pragma once

#include "remote/remotemodule.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The paired devices and their tokens. A device holds its token in a cookie;
// the program keeps only the token's SHA-256, so that the settings file
// gives nobody a way in, and finds a presented token by comparing hashes in
// constant time.
class DeviceTokens
{
public:
    static constexpr int tokenBytes = 32;  // 256 bits from the system's CSPRNG

    explicit DeviceTokens(std::vector<remote::PairedDevice> devices = {}) : known(std::move(devices)) {}

    struct Issued
    {
        QByteArray token;  // to hand to the device once, never kept
        remote::PairedDevice device;
    };
    // A new device with a fresh token; name says what it is (from its browser).
    Issued pair(const QString &name, const QString &pairedAt);

    // The device that holds token, if any.
    std::optional<remote::PairedDevice> find(const QByteArray &token) const;
    // False when there was no such device.
    bool forget(const std::string &id);

    const std::vector<remote::PairedDevice> &devices() const { return known; }

    // Lower-case hex of the token's SHA-256, as it is stored.
    static QByteArray hashOf(const QByteArray &token);
    // A fresh token: tokenBytes random bytes, base64url without padding (a
    // cookie value needs no quoting then).
    static QByteArray newToken();

private:
    std::vector<remote::PairedDevice> known;
};
