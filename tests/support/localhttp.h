#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

// Sends request (a whole HTTP request) to the server on 127.0.0.1:port and
// gives the status of its answer: 0 when nothing listens there, or no head of
// an answer came within 5 s.
inline int statusOfLocalRequest(int port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write(request);
    QByteArray answer;
    const bool answered = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n");
    }, 5000);
    return answered ? answer.mid(9, 3).toInt() : 0;
}
