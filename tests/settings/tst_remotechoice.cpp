// Remote control's stored choice read from a settings file as a hand or a
// damaged disk may leave it: the device list's size says anything, and only
// the entries present are read, at once.

#include "settings/remotechoice.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

// A settings file with entries paired devices and the list's size line as given.
QByteArray settingsText(int entries, const QByteArray &size)
{
    QByteArray text = "[General]\nRemote%20Control=1\n\n[Remote%20Control%20Devices]\n";
    for (int i = 1; i <= entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += n + "\\id=device" + n + "\n" + n + "\\name=Phone " + n + "\n" + n
            + "\\pairedAt=2026-01-02T03:04:05\n" + n + "\\tokenSha256=" + QByteArray(64, "0123456789"[i % 10]) + "\n";
    }
    return text + "size=" + size + "\n";
}

} // namespace

class TestRemoteChoice : public QObject
{
    Q_OBJECT

private slots:
    void deviceListReadsOnlyWhatIsThere_data();
    void deviceListReadsOnlyWhatIsThere();
};

void TestRemoteChoice::deviceListReadsOnlyWhatIsThere_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QStringList>("devices");

    QTest::newRow("as written") << 2 << QByteArray("2") << QStringList{"device1", "device2"};
    QTest::newRow("huge") << 2 << QByteArray("2147483647") << QStringList{"device1", "device2"};
    QTest::newRow("larger than the entries written") << 2 << QByteArray("10") << QStringList{"device1", "device2"};
    QTest::newRow("smaller than the entries written") << 2 << QByteArray("1") << QStringList{"device1"};
    QTest::newRow("negative") << 2 << QByteArray("-5") << QStringList{};
    QTest::newRow("not a number") << 2 << QByteArray("many") << QStringList{};
    QTest::newRow("no entries, huge") << 0 << QByteArray("2147483647") << QStringList{};
}

void TestRemoteChoice::deviceListReadsOnlyWhatIsThere()
{
    QFETCH(int, entries);
    QFETCH(QByteArray, size);
    QFETCH(QStringList, devices);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("Lumora.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settingsText(entries, size));
    file.close();

    // Read on a thread of its own, so that a load that never ends fails
    // here: a hang, not a measure of speed (the load reads a few entries).
    std::promise<QStringList> loaded;
    std::future<QStringList> result = loaded.get_future();
    std::thread([path, promise = std::move(loaded)]() mutable {
        const QSettings settings(path, QSettings::IniFormat);
        QStringList ids;
        for (const remote::PairedDevice &device : loadRemoteChoice(settings).devices)
            ids.append(QString::fromStdString(device.id));
        promise.set_value(ids);
    }).detach();
    QVERIFY2(result.wait_for(std::chrono::seconds(20)) == std::future_status::ready,
             "the device list was still being read after 20 s");
    QCOMPARE(result.get(), devices);
}

QTEST_MAIN(TestRemoteChoice)
#include "tst_remotechoice.moc"
