#pragma once

// The simulated port's file byte by byte, as another process finds it on the
// disk, past the rules that SimPort applies when it reads.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace simfile {

constexpr qint64 ringCapacityOffset = 8;
constexpr qint64 statusOffset = 17;
constexpr qint64 statusHolderOffset = 20;

inline QByteArray bytes(const QString &path, qint64 offset, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(size);
}

inline bool writeBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// The status register as it stands in the file, -1 when unreadable.
inline int statusByte(const QString &path)
{
    const QByteArray status = bytes(path, statusOffset, 1);
    return status.size() == 1 ? int(uchar(status.at(0))) : -1;
}

} // namespace simfile
