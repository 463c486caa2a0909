#include "tests/e2e/lumorarun.h"

#include <QElapsedTimer>
#include <QThread>

QString LumoraRun::start(const QString &program, const QString &portSetting)
{
    return ProgramRun::start(program.isEmpty() ? QStringLiteral(LUMORA_PROGRAM) : program, portSetting);
}

std::vector<dlportio::RegisterWrite> LumoraRun::writesSince(std::uint64_t &cursor)
{
    return port().readWrites(cursor).writes;
}

std::vector<dlportio::RegisterWrite> LumoraRun::waitForDataWrites(std::uint64_t &cursor, int count, int timeoutMs)
{
    std::vector<dlportio::RegisterWrite> dataWrites;
    waitUntil([&] {
        for (const dlportio::RegisterWrite &write : writesSince(cursor)) {
            if (write.address == dlportio::dataAddress && int(dataWrites.size()) < count)
                dataWrites.push_back(write);
        }
        return int(dataWrites.size()) >= count;
    }, timeoutMs);
    return dataWrites;
}

void LumoraRun::holdKey(unsigned char status, int holdMs)
{
    port().setStatus(status);
    QThread::msleep(holdMs);
    port().setStatus(dlportio::statusNoKey);
}

int LumoraRun::holdKeyUntil(unsigned char status, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer held;
    held.start();
    port().setStatus(status);
    const bool reached = waitUntil(done, timeoutMs);
    const int heldMs = int(held.elapsed());
    port().setStatus(dlportio::statusNoKey);
    return reached ? heldMs : -1;
}
