// The simulated port's file, as the tools and the library share it.

#include "port/simport.h"
#include "tests/port/simfilebytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using dlportio::SimPort;

namespace {

std::unique_ptr<SimPort> openOrFail(const QString &path)
{
    SimPort::Opened opened = SimPort::open(path.toStdString());
    if (!opened.port)
        qWarning("cannot open %s: %s", qPrintable(path), opened.error.c_str());
    return std::move(opened.port);
}

mode_t permissionsOf(const QString &path)
{
    struct stat info{};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

class SimPortTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newFileHasNoKeyAndIndicatorsLow();
    void writesReachRegistersAndRing();
    void cursorReadsOnlyNewWrites();
    void ringOverflowCountsLostWrites();
    void secondMappingSharesTheRegisters();
    void halfCreatedFileIsInitialisedAgain();
    void refusesUnsafeFiles_data();
    void refusesUnsafeFiles();
    void concurrentOpenersInitialiseOnce();
    void concurrentWritesAreReadWhole();
    void openSettingRefusesDevices();
    void fileCutShortUnderTheMapping_data();
    void fileCutShortUnderTheMapping();
    void keyOfAGoneHolderReadsReleased();
    void keyWithoutAHolderReadsAsItIs();
    void releaseLetsGoOnlyOfOwnKeys();
    void lookingNeverMakesAPort_data();
    void lookingNeverMakesAPort();
    void onePlayerAtATime();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString portPath;
};

void SimPortTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY2(dir->isValid(), qPrintable(dir->errorString()));
    portPath = dir->filePath("port.sim");
}

void SimPortTest::newFileHasNoKeyAndIndicatorsLow()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);
    QCOMPARE(port->data(), 0);
    QCOMPARE(port->status(), 127);
    QCOMPARE(port->control(), 11);
    QCOMPARE(port->writeCount(), 0u);
    QVERIFY(!port->lastWriteNs());
    QCOMPARE(permissionsOf(portPath), mode_t(0600));
}

void SimPortTest::writesReachRegistersAndRing()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);

    struct Write { unsigned long address; unsigned char value; };
    const Write writes[] = {{888, 165}, {890, 4}, {889, 0}, {0x278, 7}, {888, 90}};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> windows;  // before, after each write
    for (const Write &write : writes) {
        const std::uint64_t before = dlportio::monotonicNowNs();
        port->write(write.address, write.value);
        windows.push_back({before, dlportio::monotonicNowNs()});
    }

    QCOMPARE(port->read(888), 90);
    QCOMPARE(port->read(890), 4);
    QCOMPARE(port->read(889), 127);  // the status lines are inputs
    QCOMPARE(port->read(0x278), 255);

    std::uint64_t cursor = 0;
    const dlportio::RegisterWrites ring = port->readWrites(cursor);
    QCOMPARE(ring.lost, 0u);
    QCOMPARE(cursor, 4u);
    const std::size_t recorded[] = {0, 1, 2, 4};  // the write to 0x278 is not a port register
    QCOMPARE(ring.writes.size(), std::size(recorded));
    for (std::size_t i = 0; i < ring.writes.size(); ++i) {
        const dlportio::RegisterWrite &entry = ring.writes[i];
        const Write &expected = writes[recorded[i]];
        QCOMPARE(entry.number, std::uint64_t(i));
        QCOMPARE(entry.address, expected.address);
        QCOMPARE(entry.value, expected.value);
        QVERIFY(entry.timeNs >= windows[recorded[i]].first);
        QVERIFY(entry.timeNs <= windows[recorded[i]].second);
    }
    QCOMPARE(port->lastWriteNs().value_or(0), ring.writes.back().timeNs);
}

void SimPortTest::cursorReadsOnlyNewWrites()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);
    for (int value = 1; value <= 3; ++value)
        port->write(888, value);

    std::uint64_t cursor = port->writeCount();
    QCOMPARE(cursor, 3u);
    QCOMPARE(port->readWrites(cursor).writes.size(), 0u);

    for (int value = 4; value <= 8; ++value)
        port->write(888, value);
    dlportio::RegisterWrites news = port->readWrites(cursor, 2);
    QCOMPARE(news.writes.size(), 2u);
    QCOMPARE(news.writes[0].value, 4);
    QCOMPARE(news.writes[1].value, 5);
    news = port->readWrites(cursor);
    QCOMPARE(news.writes.size(), 3u);
    QCOMPARE(news.writes[0].value, 6);
    QCOMPARE(news.writes[2].value, 8);
    QCOMPARE(cursor, 8u);
}

void SimPortTest::ringOverflowCountsLostWrites()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);
    // The ring's capacity as the file states it for other processes (offset 8):
    // the writes it keeps are exactly that many.
    const QByteArray capacityField = simfile::bytes(portPath, simfile::ringCapacityOffset, 4);
    QCOMPARE(capacityField.size(), 4);
    std::uint32_t capacity = 0;
    std::memcpy(&capacity, capacityField.constData(), sizeof capacity);
    QCOMPARE(capacity, 4096u);  // version 1 of the format
    const std::uint32_t total = capacity + 100;
    for (std::uint32_t i = 0; i < total; ++i)
        port->write(888, static_cast<unsigned char>(i));

    std::uint64_t cursor = 0;
    const dlportio::RegisterWrites ring = port->readWrites(cursor, total);
    QCOMPARE(ring.lost, 100u);
    QCOMPARE(ring.writes.size(), std::size_t(capacity));
    QCOMPARE(ring.writes.front().number, 100u);
    QCOMPARE(ring.writes.front().value, static_cast<unsigned char>(100));
    QCOMPARE(ring.writes.back().number, std::uint64_t(total - 1));
    QCOMPARE(cursor, std::uint64_t(total));
}

void SimPortTest::secondMappingSharesTheRegisters()
{
    auto first = openOrFail(portPath);
    QVERIFY(first);
    first->write(888, 0x81);
    first->setStatus(255);

    auto second = openOrFail(portPath);
    QVERIFY(second);
    QCOMPARE(second->data(), 0x81);  // not initialised again
    QCOMPARE(second->status(), 255);
    second->write(890, 4);
    QCOMPARE(first->control(), 4);
    QCOMPARE(first->writeCount(), 2u);
}

void SimPortTest::halfCreatedFileIsInitialisedAgain()
{
    auto sized = openOrFail(portPath);
    QVERIFY(sized);
    const qint64 size = QFile(portPath).size();
    sized.reset();

    // A creator that died after sizing the file but before initialising it.
    QFile file(portPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(QByteArray(size, '\0')), size);
    file.close();

    auto port = openOrFail(portPath);
    QVERIFY(port);
    QCOMPARE(port->status(), 127);
    QCOMPARE(port->control(), 11);
}

void SimPortTest::refusesUnsafeFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("symbolic link") << "symlink" << "symbolic link";
    QTest::newRow("directory") << "directory" << "Is a directory";
    QTest::newRow("fifo") << "fifo" << "not a regular file";
    QTest::newRow("another user's file") << "foreign-owner" << "another user";
    QTest::newRow("group-writable file") << "group-writable" << "writable by other users";
    QTest::newRow("somebody else's data") << "text" << "wrong size";
    QTest::newRow("other version") << "other-magic" << "not a simulated-port file";
}

void SimPortTest::refusesUnsafeFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QByteArray path = QFile::encodeName(portPath);
    QByteArray before;
    if (kind == "symlink") {
        auto target = openOrFail(dir->filePath("target.sim"));
        QVERIFY(target);
        QVERIFY(QFile::link(dir->filePath("target.sim"), portPath));
    } else if (kind == "directory") {
        QCOMPARE(mkdir(path.constData(), 0700), 0);
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
    } else if (kind == "foreign-owner") {
        QVERIFY(openOrFail(portPath));
        QVERIFY2(chown(path.constData(), 65534, 65534) == 0,
                 "making a file owned by another user needs root; run this test as root");
    } else if (kind == "group-writable") {
        QVERIFY(openOrFail(portPath));
        QCOMPARE(chmod(path.constData(), 0620), 0);
    } else if (kind == "text" || kind == "other-magic") {
        QVERIFY(openOrFail(portPath));
        QFile file(portPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (kind == "text") {
            file.resize(0);
            file.write("port=sim\n");
        } else {
            file.write("ABCD");
        }
        file.close();
    }
    // A fifo would block a reader; only regular files have content to keep.
    const bool regular = QFileInfo(portPath).isFile();
    QFile untouched(portPath);
    if (regular && untouched.open(QIODevice::ReadOnly))
        before = untouched.readAll();
    untouched.close();

    const SimPort::Opened opened = SimPort::open(portPath.toStdString());
    QVERIFY(!opened.port);
    const QString error = QString::fromStdString(opened.error);
    QVERIFY2(error.contains(portPath) && error.contains(reason), qPrintable(error));

    if (regular) {
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), before);
    }
}

void SimPortTest::concurrentOpenersInitialiseOnce()
{
    constexpr int openers = 6;
    for (int round = 0; round < 20; ++round) {
        const std::string path = dir->filePath(QString("race-%1.sim").arg(round)).toStdString();
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < openers; ++i) {
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                while (ready.load() < openers) {
                }
                SimPort::Opened opened = SimPort::open(path);
                if (!opened.port) {
                    failures.fetch_add(1);
                    return;
                }
                opened.port->write(888, static_cast<unsigned char>(i));
            });
        }
        for (std::thread &thread : threads)
            thread.join();

        QCOMPARE(failures.load(), 0);
        auto port = openOrFail(QString::fromStdString(path));
        QVERIFY(port);
        // An opener that initialised the file after another had written would
        // have reset the count.
        QCOMPARE(port->writeCount(), std::uint64_t(openers));
    }
}

void SimPortTest::concurrentWritesAreReadWhole()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);
    constexpr int writers = 4;
    constexpr int writesEach = 3000;  // together more than the ring holds

    // Writer w writes to 888 (even w) or 890 (odd w) values whose top two bits
    // are w, so a torn entry shows as an address that does not fit its value.
    std::atomic<bool> writing{true};
    std::vector<dlportio::RegisterWrite> seen;
    std::uint64_t lost = 0;
    std::thread reader([&] {
        std::uint64_t cursor = 0;
        bool last = false;
        while (!last) {
            last = !writing.load();
            dlportio::RegisterWrites news = port->readWrites(cursor);
            seen.insert(seen.end(), news.writes.begin(), news.writes.end());
            lost += news.lost;
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            const unsigned long address = w % 2 == 0 ? 888 : 890;
            for (int i = 0; i < writesEach; ++i)
                port->write(address, static_cast<unsigned char>((w << 6) | (i & 63)));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    writing.store(false);
    reader.join();

    QCOMPARE(seen.size() + lost, std::size_t(writers * writesEach));
    std::set<std::uint64_t> numbers;
    for (const dlportio::RegisterWrite &write : seen) {
        const int writer = write.value >> 6;
        QCOMPARE(write.address, writer % 2 == 0 ? 888ul : 890ul);
        QVERIFY(numbers.insert(write.number).second);
    }
}

void SimPortTest::openSettingRefusesDevices()
{
    const SimPort::Opened device = SimPort::openSetting("/dev/parport0");
    QVERIFY(!device.port);
    QCOMPARE(QString::fromStdString(device.device), QString("/dev/parport0"));

    const SimPort::Opened bad = SimPort::openSetting("lpt1");
    QVERIFY(!bad.port);
    QVERIFY(device.error.size() > 0 && bad.device.empty());

    const SimPort::Opened sim = SimPort::openSetting("sim:" + portPath.toStdString());
    QVERIFY(sim.port);
    QCOMPARE(QString::fromStdString(sim.port->path()), portPath);
}

void SimPortTest::fileCutShortUnderTheMapping_data()
{
    QTest::addColumn<qint64>("size");           // what is left of the file
    QTest::addColumn<int>("writesBefore");      // so that the next ring entry lies beyond it
    QTest::newRow("emptied") << qint64(0) << 0;
    QTest::newRow("cut to its first page") << qint64(4096) << 200;
    QTest::newRow("cut in the ring") << qint64(60000) << 3000;
}

void SimPortTest::fileCutShortUnderTheMapping()
{
    QFETCH(qint64, size);
    QFETCH(int, writesBefore);
    auto port = openOrFail(portPath);
    QVERIFY(port);
    auto looker = openOrFail(portPath);  // a tool beside the program
    QVERIFY(looker);
    for (int i = 0; i < writesBefore; ++i)
        port->write(888, static_cast<unsigned char>(i));
    port->setStatus(dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Sync));
    QVERIFY(!port->lost());

    QCOMPARE(truncate(QFile::encodeName(portPath).constData(), size), 0);
    // These touch pages that are gone: SIGBUS, but for the guard.
    port->write(888, 0x5A);
    port->write(890, 4);
    QVERIFY(port->lost());
    QCOMPARE(port->read(888), 255);  // an unreachable port, not the zero pages
    QCOMPARE(port->read(889), 127);
    QCOMPARE(port->read(890), 255);

    // A second mapping of the same file is lost once it touches what is gone:
    // the last writes, which lay beyond what is left.
    std::uint64_t cursor = writesBefore > 0 ? std::uint64_t(writesBefore - 1) : 0;
    looker->readWrites(cursor);
    QVERIFY(looker->lost());
    QCOMPARE(looker->status(), 127);
    port.reset();
    looker.reset();

    // What is left is no simulated port: refused, or made anew when emptied.
    const SimPort::Opened again = SimPort::open(portPath.toStdString());
    QCOMPARE(bool(again.port), size == 0);
}

void SimPortTest::keyOfAGoneHolderReadsReleased()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);
    const unsigned char effectKey = dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Effect);

    // A tool that pressed the key and died before it could let go.
    const pid_t tool = fork();
    QVERIFY(tool >= 0);
    if (tool == 0) {
        auto opened = SimPort::open(portPath.toStdString());
        if (opened.port)
            opened.port->setStatus(effectKey);
        _exit(opened.port ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(tool, &status, 0), tool);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QCOMPARE(simfile::statusByte(portPath), int(effectKey));  // still in the file
    QCOMPARE(port->status(), 127);
    QCOMPARE(port->read(889), 127);

    // A key held by a process that lives reads as held.
    port->setStatus(effectKey);
    QCOMPARE(port->status(), effectKey);
}

void SimPortTest::keyWithoutAHolderReadsAsItIs()
{
    // A file from before the holder was recorded: the key stands.
    auto port = openOrFail(portPath);
    QVERIFY(port);
    port->setStatus(63);
    QVERIFY(simfile::writeBytes(portPath, simfile::statusHolderOffset, QByteArray(4, '\0')));
    QCOMPARE(port->status(), 63);
}

void SimPortTest::releaseLetsGoOnlyOfOwnKeys()
{
    auto port = openOrFail(portPath);
    QVERIFY(port);
    port->setStatus(95);
    port->releaseHeldKeys();
    QCOMPARE(port->status(), 127);

    // Pressed by another live process (pid 1 always lives): not ours to let go.
    port->setStatus(95);
    const std::uint32_t init = 1;
    QVERIFY(simfile::writeBytes(portPath, simfile::statusHolderOffset,
                           QByteArray(reinterpret_cast<const char *>(&init), sizeof init)));
    port->releaseHeldKeys();
    QCOMPARE(port->status(), 95);
}

void SimPortTest::lookingNeverMakesAPort_data()
{
    QTest::addColumn<bool>("emptyFileThere");
    QTest::newRow("no file") << false;
    QTest::newRow("an empty file") << true;
}

void SimPortTest::lookingNeverMakesAPort()
{
    QFETCH(bool, emptyFileThere);
    if (emptyFileThere) {
        QFile file(portPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const SimPort::Opened look = SimPort::open(portPath.toStdString(), SimPort::Access::ExistingOnly);
    QVERIFY(!look.port);
    QVERIFY(look.missing);
    QVERIFY2(look.error.find("no simulated port") != std::string::npos, look.error.c_str());
    QCOMPARE(QFileInfo::exists(portPath), emptyFileThere);
    if (emptyFileThere)
        QCOMPARE(QFileInfo(portPath).size(), 0);

    // Once made, a look finds it.
    QVERIFY(openOrFail(portPath));
    QVERIFY(SimPort::open(portPath.toStdString(), SimPort::Access::ExistingOnly).port);
}

void SimPortTest::onePlayerAtATime()
{
    auto first = openOrFail(portPath);
    auto second = openOrFail(portPath);
    QVERIFY(first && second);
    QCOMPARE(SimPort::playedBy(portPath.toStdString()), std::optional<std::string>());

    std::string holder;
    QVERIFY(first->claimWriter(holder));
    const std::string me = "tst_simport (pid " + std::to_string(getpid()) + ")";
    QCOMPARE(SimPort::playedBy(portPath.toStdString()), std::optional<std::string>(me));
    QVERIFY(!second->claimWriter(holder));
    QCOMPARE(holder, me);

    // Gone with the first's mapping, whatever ends it.
    first.reset();
    QVERIFY(second->claimWriter(holder));
}

QTEST_GUILESS_MAIN(SimPortTest)
#include "tst_simport.moc"
