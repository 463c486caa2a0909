#include "app/singleinstance.h"

#include "settings/settingsfile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray showRequest = "show\n";
const QByteArray shownAnswer = "shown\n";
constexpr int answerTimeoutMs = 2000;
constexpr int retryPauseMs = 100;

QString baseName(const QString &settingsFile)
{
    const QByteArray path = QFileInfo(settingsFile).absoluteFilePath().toUtf8();
    return QStringLiteral("lumora-")
           + QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

QString runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(const QString &settingsFile, const QString &runtimeDir, QObject *parent)
    : QObject(parent),
      runtimeDirPath(runtimeDir),
      lock(QDir(runtimeDir).filePath(baseName(settingsFile) + QStringLiteral(".lock"))),
      socket(QDir(runtimeDir).filePath(baseName(settingsFile) + QStringLiteral(".socket")))
{
    // Only a holder that has died loses the lock: the program runs for days.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (server)
        server->close();  // removes the socket file before the lock goes
}

SingleInstance::Claim SingleInstance::claim()
{
    // Never the working directory in its place.
    if (runtimeDirPath.isEmpty()) {
        why = QStringLiteral("no runtime directory");
        return Claim::Unavailable;
    }
    // A start killed at the moment it made the lock leaves it empty; that
    // would turn every later start away.
    removeAbandonedLock(lock.fileName());
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            return Claim::AlreadyRunning;
        why = QStringLiteral("cannot create the lock file %1").arg(lock.fileName());
        return Claim::Unavailable;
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

// The running program may have taken the lock a moment ago and not listen
// yet: the connection is tried again until the time is up.
QString SingleInstance::askRunningToShow(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QString failure;
    do {
        QLocalSocket peer;
        peer.connectToServer(socket);
        if (!peer.waitForConnected(int(deadline.remainingTime()))) {
            failure = peer.errorString();
            QThread::msleep(retryPauseMs);
            continue;
        }
        peer.write(showRequest);
        QByteArray reply;
        while (!reply.endsWith('\n') && peer.waitForReadyRead(qMin(answerTimeoutMs, int(deadline.remainingTime()))))
            reply += peer.readAll();
        if (reply == shownAnswer)
            return QString();
        failure = QStringLiteral("no answer on %1").arg(socket);
    } while (!deadline.hasExpired());
    return failure;
}
