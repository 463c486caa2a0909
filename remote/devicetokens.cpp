#include "remote/devicetokens.h"

#include "remote/pairing.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

QByteArray DeviceTokens::hashOf(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

QByteArray DeviceTokens::newToken()
{
    QByteArray bytes(tokenBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), tokenBytes / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

DeviceTokens::Issued DeviceTokens::pair(const QString &name, const QString &pairedAt)
{
    Issued issued;
    issued.token = newToken();
    remote::PairedDevice &device = issued.device;
    // The id only names the entry in the settings and the dialog: the start of
    // the hash is enough and gives nothing away.
    device.tokenHash = hashOf(issued.token).toStdString();
    device.id = device.tokenHash.substr(0, 12);
    device.name = name.toStdString();
    device.pairedAt = pairedAt.toStdString();
    known.push_back(device);
    return issued;
}

std::optional<remote::PairedDevice> DeviceTokens::find(const QByteArray &token) const
{
    const QByteArray hash = hashOf(token);
    std::optional<remote::PairedDevice> found;
    // Every stored hash is compared, found or not, so the time taken does not
    // depend on where (or whether) the token is.
    for (const remote::PairedDevice &device : known) {
        if (equalInConstantTime(hash, QByteArray::fromStdString(device.tokenHash)) && !found)
            found = device;
    }
    return found;
}

bool DeviceTokens::forget(const std::string &id)
{
    const auto gone = std::remove_if(known.begin(), known.end(),
                                     [&id](const remote::PairedDevice &device) { return device.id == id; });
    const bool forgotten = gone != known.end();
    known.erase(gone, known.end());
    return forgotten;
}
