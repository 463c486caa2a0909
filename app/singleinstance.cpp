#include "app/singleinstance.h"

#include "settings/settingsfile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

namespace {

const QByteArray showRequest = "show\n";
const QByteArray shownAnswer = "shown\n";
constexpr int answerTimeoutMs = 2000;
constexpr int retryPauseMs = 100;

// Not the settings file's name with ".lock": that one is QSettings' own lock,
// which it takes for each save and waits for while anyone holds it.
const QString lockSuffix = QStringLiteral(".instance.lock");

// The socket's name in the runtime directory: short enough for a socket path
// on any runtime directory, the same for every spelling of the file.
QString socketName(const QString &canonicalFile)
{
    const QByteArray hash = QCryptographicHash::hash(canonicalFile.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lumora-%1.socket").arg(QString::fromLatin1(hash.toHex().left(16)));
}

} // namespace

QString runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString canonicalSettingsPath(const QString &settingsFile)
{
    const QFileInfo file(settingsFile);
    // A symlinked settings file: QSettings writes through it to its target.
    if (file.exists())
        return file.canonicalFilePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(file.fileName());
}

SingleInstance::SingleInstance(const QString &settingsFile, const QString &runtimeDir, QObject *parent)
    : QObject(parent), settingsFile(settingsFile), runtimeDirPath(runtimeDir)
{
}

SingleInstance::~SingleInstance()
{
    if (server)
        server->close();  // removes the socket file before the lock goes
}

QString SingleInstance::lockPath() const
{
    return lock ? lock->fileName() : QString();
}

SingleInstance::Claim SingleInstance::claim()
{
    // On a first start the settings folder is not there yet; the lock goes
    // into it all the same, as the settings will.
    const QString folder = QFileInfo(settingsFile).absolutePath();
    if (!QDir().mkpath(folder)) {
        why = QStringLiteral("cannot create the settings folder %1").arg(folder);
        return Claim::Unavailable;
    }
    const QString canonicalFile = canonicalSettingsPath(settingsFile);
    if (canonicalFile.isEmpty()) {
        why = QStringLiteral("cannot resolve the settings folder %1").arg(folder);
        return Claim::Unavailable;
    }
    lock = std::make_unique<QLockFile>(canonicalFile + lockSuffix);
    // Only a holder that has died loses the lock: the program runs for days.
    lock->setStaleLockTime(0);
    // Never the working directory in its place.
    if (!runtimeDirPath.isEmpty())
        socket = QDir(runtimeDirPath).filePath(socketName(canonicalFile));

    // A start killed at the moment it made the lock leaves it empty; that
    // would turn every later start away.
    removeAbandonedLock(lock->fileName());
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return Claim::AlreadyRunning;
        why = QStringLiteral("cannot create the lock file %1").arg(lock->fileName());
        return Claim::Unavailable;
    }
    if (socket.isEmpty()) {
        why = QStringLiteral("no runtime directory");
        return Claim::First;
    }
    // A socket file left by a program that was killed: nobody listens on it,
    // since we hold the lock now.
    QLocalServer::removeServer(socket);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    if (!server->listen(socket))
        why = QStringLiteral("cannot listen on %1: %2").arg(socket, server->errorString());
    return Claim::First;
}

void SingleInstance::answer()
{
    while (QLocalSocket *peer = server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            if (!peer->canReadLine())
                return;
            if (peer->readLine() == showRequest) {
                emit showRequested();
                peer->write(shownAnswer);
            }
            peer->disconnectFromServer();
        });
    }
}

QString SingleInstance::lockHolder() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock || !lock->getLockInfo(&pid, &host, &application))
        return QStringLiteral("an unknown process");
    if (host.isEmpty() || host == QSysInfo::machineHostName())
        return QStringLiteral("process %1").arg(pid);
    return QStringLiteral("process %1 on %2").arg(pid).arg(host);
}

// The running program may have taken the lock a moment ago and not listen
// yet: the connection is tried again until the time is up. It may also listen
// in another runtime directory (started over ssh, su, or in another session),
// where this start cannot reach it: then the time runs out, and this start
// must not run all the same, as the lock says the settings are taken.
QString SingleInstance::askRunningToShow(int timeoutMs)
{
    const QString holder = lockHolder();
    if (socket.isEmpty())
        return QStringLiteral("%1 holds %2, and without a runtime directory it cannot be asked")
            .arg(holder, lockPath());
    QDeadlineTimer deadline(timeoutMs);
    QString failure;
    do {
        QLocalSocket peer;
        peer.connectToServer(socket);
        if (!peer.waitForConnected(int(deadline.remainingTime()))) {
            failure = QStringLiteral("%1 holds %2, but nothing answers on %3 (%4); it may have been started "
                                     "with another runtime directory")
                          .arg(holder, lockPath(), socket, peer.errorString());
            QThread::msleep(retryPauseMs);
            continue;
        }
        peer.write(showRequest);
        QByteArray reply;
        while (!reply.endsWith('\n') && peer.waitForReadyRead(qMin(answerTimeoutMs, int(deadline.remainingTime()))))
            reply += peer.readAll();
        if (reply == shownAnswer)
            return QString();
        failure = QStringLiteral("%1 gave no answer on %2").arg(holder, socket);
    } while (!deadline.hasExpired());
    return failure;
}
