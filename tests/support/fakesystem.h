#pragma once

// A test's own /dev, /proc, /sys, configuration and runtime directories for
// the driver library (DLPORTIO_TEST_DEV_DIR, DLPORTIO_TEST_PROC_DIR,
// DLPORTIO_TEST_SYS_DIR, XDG_CONFIG_HOME, XDG_RUNTIME_DIR): real ports and
// USB-DMX interfaces that are missing, forbidden or held, without the hardware.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

struct FakeSystem
{
    QTemporaryDir dir;

    bool make()
    {
        for (const char *sub : {"dev", "proc", "sys/class/tty", "config", "runtime"}) {
            if (!QDir(dir.path()).mkpath(QString::fromLatin1(sub)))
                return false;
        }
        return dir.isValid();
    }

    QString node() const { return dir.filePath(QStringLiteral("dev/parport0")); }
    QString defaultSimFile() const { return dir.filePath(QStringLiteral("runtime/DLPortIO.sim")); }
    QString configFile() const { return dir.filePath(QStringLiteral("config/DLPortIO/port.conf")); }

    // parport0's node: "forbidden", one this user may not open (see
    // filepermissions.h for root); "regular", one that opens but is no
    // parallel port; "directory", one that does not open at all; "none".
    bool addNode(const QString &kind)
    {
        if (kind == QLatin1String("none"))
            return true;
        if (kind == QLatin1String("directory"))
            return QDir(dir.path()).mkpath(QStringLiteral("dev/parport0"));
        QFile file(node());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
        return chmod(QFile::encodeName(node()).constData(), kind == QLatin1String("forbidden") ? 0 : 0600) == 0;
    }

    // The kernel's own entry for port 0, with its active device ("" for none).
    bool addKernelPort(const QString &active)
    {
        if (!QDir(dir.path()).mkpath(QStringLiteral("proc/sys/dev/parport/parport0/devices")))
            return false;
        QFile file(dir.filePath(QStringLiteral("proc/sys/dev/parport/parport0/devices/active")));
        const QByteArray holder = active.isEmpty() ? QByteArray("none") : active.toUtf8();
        return file.open(QIODevice::WriteOnly) && file.write(holder + '\n') > 0;
    }

    // An FTDI USB serial interface that the kernel's ftdi_sio serves, as
    // name (ttyUSB0), with a node this user may open or not.
    bool addFtdiInterface(const QString &name, bool forbidden)
    {
        const QString device = QStringLiteral("sys/class/tty/") + name + QStringLiteral("/device");
        if (!QDir(dir.path()).mkpath(device))
            return false;
        if (!QFile::link(QStringLiteral("../../../../bus/usb-serial/drivers/ftdi_sio"),
                         dir.filePath(device + QStringLiteral("/driver"))))
            return false;
        return addNodeOf(name, forbidden);
    }

    // The tty's node, one this user may open or not.
    bool addNodeOf(const QString &name, bool forbidden)
    {
        const QString node = dir.filePath(QStringLiteral("dev/") + name);
        QFile file(node);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
        return chmod(QFile::encodeName(node).constData(), forbidden ? 0 : 0600) == 0;
    }

    // The same interface as the kernel shows it on a USB bus: the tty's device
    // is the port below the USB interface (1-N:1.0) of a USB device (1-N)
    // that names itself by vendor, product and serial ("" for one it lacks).
    bool addUsbFtdiInterface(const QString &name, int usbPort, const QMap<QString, QString> &descriptions,
                             bool forbidden = false)
    {
        const QString usbDevice = QStringLiteral("sys/devices/usb1/1-%1").arg(usbPort);
        const QString port = usbDevice + QStringLiteral("/1-%1:1.0/").arg(usbPort) + name;
        if (!QDir(dir.path()).mkpath(port) || !QDir(dir.path()).mkpath(QStringLiteral("sys/class/tty/") + name))
            return false;
        if (!QFile::link(QStringLiteral("../../../../../../bus/usb-serial/drivers/ftdi_sio"),
                         dir.filePath(port + QStringLiteral("/driver")))
            || !QFile::link(QStringLiteral("../../../") + port.mid(4),
                            dir.filePath(QStringLiteral("sys/class/tty/") + name + QStringLiteral("/device"))))
            return false;
        for (auto it = descriptions.begin(); it != descriptions.end(); ++it) {
            QFile file(dir.filePath(usbDevice + QLatin1Char('/') + it.key()));
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value().toUtf8() + '\n') < 0)
                return false;
        }
        return addNodeOf(name, forbidden);
    }

    // udev's link in dev/serial/by-id to the tty (as "../../ttyUSB0").
    bool addStableName(const QString &link, const QString &name)
    {
        return QDir(dir.path()).mkpath(QStringLiteral("dev/serial/by-id"))
            && QFile::link(QStringLiteral("../../") + name, dir.filePath(QStringLiteral("dev/serial/by-id/") + link));
    }

    // The system environment without DLPORTIO_PORT, pointed at these directories.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DLPORTIO_PORT"));
        environment.insert(QStringLiteral("DLPORTIO_TEST_DEV_DIR"), dir.filePath(QStringLiteral("dev")));
        environment.insert(QStringLiteral("DLPORTIO_TEST_PROC_DIR"), dir.filePath(QStringLiteral("proc")));
        environment.insert(QStringLiteral("DLPORTIO_TEST_SYS_DIR"), dir.filePath(QStringLiteral("sys")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        return environment;
    }

    // The same for this process itself, before the library makes its choice.
    void enter() const
    {
        const QProcessEnvironment wanted = environment();
        for (const char *name : {"DLPORTIO_TEST_DEV_DIR", "DLPORTIO_TEST_PROC_DIR", "DLPORTIO_TEST_SYS_DIR",
                                 "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, wanted.value(QString::fromLatin1(name)).toUtf8());
        qunsetenv("DLPORTIO_PORT");
    }
};
