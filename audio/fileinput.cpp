#include "audio/fileinput.h"

#include "audio/soundring.h"
#include "engine/monotonicpacer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sndfile.h>

#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

// About 6 ms at 44.1 kHz: the input's own delay before the analysis sees the sound.
constexpr int blockFrames = 256;
// The first frame is heard a little after the start, so the first deadline is not already past.
constexpr std::int64_t leadNs = 20'000'000;
constexpr int lowestRate = 8000;
constexpr int highestRate = 384000;

QString noteFor(const QByteArray &path, const QString &why)
{
    return QCoreApplication::translate("SoundSync", "Синхронизация по звуку выключена: файл %1 не читается (%2)")
        .arg(FileInput::shownName(path), why);
}

} // namespace

FileInput::FileInput(const QByteArray &path, MonotonicClock &clock) : path(path), clock(clock)
{
}

QString FileInput::shownName(const QByteArray &path)
{
    return QFileInfo(QString::fromUtf8(path)).fileName();
}

FileInput::~FileInput()
{
    stop();
}

void FileInput::start(SoundRing &ring, SoundInputEvents events)
{
    if (thread.joinable())
        return;
    running.store(true);
    thread = std::thread([this, &ring, events = std::move(events)] { play(ring, events); });
}

void FileInput::stop()
{
    running.store(false);
    if (thread.joinable())
        thread.join();
}

void FileInput::play(SoundRing &ring, const SoundInputEvents &events)
{
    // reason in English for standard error, why in Russian for the status bar.
    const QString shownPath = QString::fromUtf8(path);
    auto fail = [&](const QString &reason, const QString &why) {
        if (events.failed)
            events.failed(QStringLiteral("sound file %1: %2").arg(shownPath, reason), noteFor(path, why), why);
    };
    // By the name's own bytes: QFileInfo would take them through UTF-8 and
    // miss a file whose name is not.
    struct stat info{};
    if (::stat(path.constData(), &info) != 0) {
        fail(QStringLiteral("no such file"), QCoreApplication::translate("SoundSync", "нет такого файла"));
        return;
    }
    // sf_open would wait on a pipe or a device; only a regular file is played.
    if (!S_ISREG(info.st_mode)) {
        fail(QStringLiteral("not a regular file"), QCoreApplication::translate("SoundSync", "это не файл"));
        return;
    }
    SF_INFO format{};
    SNDFILE *file = sf_open(path.constData(), SFM_READ, &format);
    if (!file) {
        fail(QString::fromLocal8Bit(sf_strerror(nullptr)),
             QCoreApplication::translate("SoundSync", "не звуковой файл или формат не поддерживается"));
        return;
    }
    if (format.channels < 1 || format.samplerate < lowestRate || format.samplerate > highestRate) {
        sf_close(file);
        fail(QStringLiteral("%1 channels at %2 Hz cannot be played").arg(format.channels).arg(format.samplerate),
             QCoreApplication::translate("SoundSync", "%1 каналов, %2 Гц").arg(format.channels).arg(format.samplerate));
        return;
    }

    const int channels = format.channels;
    const int rate = format.samplerate;
    std::vector<float> interleaved(std::size_t(blockFrames) * std::size_t(channels));
    std::vector<float> mono(blockFrames);
    SoundRingWriter writer(ring, rate);
    const std::int64_t startNs = clock.nowNs() + leadNs;
    std::fprintf(stderr, "lumora: sound file %s plays from CLOCK_MONOTONIC %lld ns (%d Hz, %lld frames)\n",
                 qPrintable(shownPath), static_cast<long long>(startNs), rate, static_cast<long long>(format.frames));
    std::fflush(stderr);

    std::int64_t played = 0;
    while (running.load(std::memory_order_relaxed)) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), blockFrames);
        if (got <= 0)
            break;
        for (sf_count_t frame = 0; frame < got; ++frame) {
            float sum = 0;
            for (int channel = 0; channel < channels; ++channel)
                sum += interleaved[std::size_t(frame) * std::size_t(channels) + std::size_t(channel)];
            mono[std::size_t(frame)] = sum / float(channels);
        }
        const std::int64_t firstNs = startNs + played * 1'000'000'000 / rate;
        played += got;
        clock.sleepUntilNs(startNs + played * 1'000'000'000 / rate);
        writer.write(mono.data(), int(got), firstNs);
    }
    const bool reachedEnd = running.load(std::memory_order_relaxed);
    sf_close(file);
    if (reachedEnd && events.ended)
        events.ended();
}
