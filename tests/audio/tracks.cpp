#include "tests/audio/tracks.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

// Adds a sound at startSecond, shaped by an exponential decay.
template<typename Wave>
void addHit(Track &track, double startSecond, double seconds, double decaySeconds, Wave wave)
{
    const int rate = track.sampleRate;
    const std::size_t first = std::size_t(std::llround(startSecond * rate));
    const std::size_t count = std::size_t(seconds * rate);
    for (std::size_t i = 0; i < count && first + i < track.samples.size(); ++i) {
        const double t = double(i) / rate;
        track.samples[first + i] += float(std::exp(-t / decaySeconds) * wave(t));
    }
}

// A metronome: a short high tick on each beat, higher on the first of four.
void addClick(Track &track, double at, bool accent)
{
    const double frequency = accent ? 2000 : 1200;
    addHit(track, at, 0.04, 0.008, [frequency](double t) { return 0.8 * std::sin(2 * pi * frequency * t); });
}

// A bare tone with a short fade-out, then digital silence.
void addShortClick(Track &track, double at, double seconds)
{
    const int rate = track.sampleRate;
    const std::size_t first = std::size_t(std::llround(at * rate));
    const std::size_t count = std::size_t(seconds * rate);
    const double fadeSeconds = seconds * 0.75;
    for (std::size_t i = 0; i < count && first + i < track.samples.size(); ++i) {
        const double t = double(i) / rate;
        const double gain = std::min(1.0, (seconds - t) / fadeSeconds);
        track.samples[first + i] += float(gain * std::sin(2 * pi * 1200 * t));
    }
}

// A kick: a sine sweeping down from 150 Hz to 50 Hz.
void addKick(Track &track, double at)
{
    addHit(track, at, 0.35, 0.12, [](double t) {
        const double phase = 2 * pi * (50 * t + 100 * 0.03 * (1 - std::exp(-t / 0.03)));
        return 0.9 * std::sin(phase);
    });
}

// A snare: a 185 Hz body under a burst of noise.
void addSnare(Track &track, double at, std::mt19937 &random)
{
    std::uniform_real_distribution<double> noise(-1, 1);
    addHit(track, at, 0.25, 0.06, [&](double t) { return 0.35 * std::sin(2 * pi * 185 * t) + 0.45 * noise(random); });
}

// Noise high-passed by differencing: a hi-hat.
void addHighNoise(Track &track, double at, double seconds, double decaySeconds, double level, std::mt19937 &random)
{
    std::uniform_real_distribution<double> noise(-1, 1);
    double previous = 0;
    addHit(track, at, seconds, decaySeconds, [&](double) {
        const double n = noise(random);
        const double high = n - previous;
        previous = n;
        return level * high;
    });
}

// A closed hi-hat: short and soft.
void addHat(Track &track, double at, std::mt19937 &random)
{
    addHighNoise(track, at, 0.05, 0.012, 0.12, random);
}

// An open hi-hat on the off-beat: loud and long.
void addOpenHat(Track &track, double at, std::mt19937 &random)
{
    addHighNoise(track, at, 0.15, 0.06, 0.6, random);
}

std::vector<double> beatTimes(const TrackSpec &spec)
{
    std::vector<double> beats;
    const double end = spec.silenceBefore + spec.musicSeconds;
    const double change = spec.silenceBefore + spec.musicSeconds / 2;
    for (double t = spec.silenceBefore; t < end - 1e-9;) {
        beats.push_back(t);
        const double bpm = (spec.bpmAfterChange > 0 && t >= change) ? spec.bpmAfterChange : spec.bpm;
        t += 60.0 / bpm;
    }
    return beats;
}

} // namespace

Track makeTrack(const TrackSpec &spec)
{
    Track track;
    track.sampleRate = spec.sampleRate;
    const double seconds = spec.silenceBefore + spec.musicSeconds + spec.silenceAfter;
    track.samples.assign(std::size_t(seconds * spec.sampleRate), 0.0f);
    track.beatSeconds = beatTimes(spec);
    for (std::size_t i = 0; i < track.beatSeconds.size(); i += 4)
        track.barSeconds.push_back(track.beatSeconds[i]);
    std::mt19937 random(spec.seed);

    for (std::size_t i = 0; i < track.beatSeconds.size(); ++i) {
        const double beat = track.beatSeconds[i];
        const bool barStart = i % 4 == 0;
        if (spec.sound == TrackSpec::Sound::Clicks) {
            addClick(track, beat, barStart);
            continue;
        }
        if (spec.sound == TrackSpec::Sound::ShortClicks) {
            addShortClick(track, beat, spec.clickSeconds);
            continue;
        }
        const double next = i + 1 < track.beatSeconds.size() ? track.beatSeconds[i + 1]
                                                            : beat + (track.beatSeconds.size() > 1 ? beat - track.beatSeconds[i - 1] : 0.5);
        if (spec.sound == TrackSpec::Sound::OffBeatNoise) {
            addKick(track, beat);
            addOpenHat(track, (beat + next) / 2, random);
            continue;
        }
        // Kick on one and three, snare on two and four, a hat on every eighth.
        if (i % 2 == 0)
            addKick(track, beat);
        else
            addSnare(track, beat, random);
        addHat(track, beat, random);
        addHat(track, (beat + next) / 2, random);
    }

    if (spec.noiseRms > 0) {
        std::normal_distribution<double> noise(0, spec.noiseRms);
        const std::size_t first = std::size_t(spec.silenceBefore * spec.sampleRate);
        const std::size_t last = std::size_t((spec.silenceBefore + spec.musicSeconds) * spec.sampleRate);
        for (std::size_t i = first; i < last && i < track.samples.size(); ++i)
            track.samples[i] += float(noise(random));
    }
    for (float &sample : track.samples)
        sample = std::clamp(sample, -1.0f, 1.0f);
    return track;
}

std::vector<TrackSpec> standardTracks(double musicSeconds)
{
    std::vector<TrackSpec> specs;
    for (double bpm : {70.0, 100.0, 128.0, 174.0}) {
        TrackSpec clicks;
        clicks.name = QStringLiteral("clicks-%1").arg(bpm);
        clicks.sound = TrackSpec::Sound::Clicks;
        clicks.bpm = bpm;
        clicks.musicSeconds = musicSeconds;
        specs.push_back(clicks);

        TrackSpec drums = clicks;
        drums.name = QStringLiteral("drums-%1").arg(bpm);
        drums.sound = TrackSpec::Sound::DrumLoop;
        specs.push_back(drums);
    }
    TrackSpec noisy;
    noisy.name = QStringLiteral("drums-128-noise");
    noisy.sound = TrackSpec::Sound::DrumLoop;
    noisy.bpm = 128;
    noisy.noiseRms = 0.1;
    noisy.musicSeconds = musicSeconds;
    specs.push_back(noisy);

    TrackSpec change = noisy;
    change.name = QStringLiteral("drums-100-to-128");
    change.bpm = 100;
    change.bpmAfterChange = 128;
    change.noiseRms = 0;
    specs.push_back(change);
    return specs;
}

QString readTrackWav(const QString &path, Track &track, double fromSeconds, double seconds)
{
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info),
                                                      sf_close);
    if (!file)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
    const sf_count_t first = sf_count_t(fromSeconds * info.samplerate);
    const sf_count_t frames = seconds < 0 ? info.frames - first : sf_count_t(seconds * info.samplerate);
    if (first + frames > info.frames)
        return QStringLiteral("%1: %2 s long, shorter than the section").arg(path).arg(double(info.frames) / info.samplerate);
    if (first > 0 && sf_seek(file.get(), first, SEEK_SET) != first)
        return QStringLiteral("%1: cannot seek").arg(path);
    std::vector<float> interleaved(std::size_t(frames) * std::size_t(info.channels));
    if (sf_readf_float(file.get(), interleaved.data(), frames) != frames)
        return QStringLiteral("%1: short read").arg(path);
    track.sampleRate = info.samplerate;
    track.samples = mixedToMono(interleaved, info.channels);
    return QString();
}

std::vector<float> whiteNoise(std::size_t frames, float rms, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> white(0.0f, rms);
    std::vector<float> noise(frames);
    for (float &sample : noise)
        sample = white(random);
    return noise;
}

std::vector<std::int64_t> secondsToNs(const std::vector<double> &seconds, std::int64_t zeroNs)
{
    std::vector<std::int64_t> ns;
    ns.reserve(seconds.size());
    for (double s : seconds)
        ns.push_back(zeroNs + std::int64_t(s * 1e9));
    return ns;
}

std::vector<float> mixedToMono(const std::vector<float> &interleaved, int channels)
{
    const std::size_t width = std::size_t(std::max(channels, 1));
    std::vector<float> mono(interleaved.size() / width, 0.0f);
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        float sum = 0;
        for (std::size_t channel = 0; channel < width; ++channel)
            sum += interleaved[frame * width + channel];
        mono[frame] = sum / float(width);
    }
    return mono;
}

QString writeTrackWav(const Track &track, const QString &path)
{
    SF_INFO info{};
    info.samplerate = track.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
    const sf_count_t written = sf_writef_float(file, track.samples.data(), sf_count_t(track.samples.size()));
    const int closed = sf_close(file);
    if (written != sf_count_t(track.samples.size()) || closed != 0)
        return QStringLiteral("%1: short write").arg(path);
    return QString();
}
