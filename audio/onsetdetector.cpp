#include "audio/onsetdetector.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// About 11.6 ms at 44.1 kHz: fine enough to place an attack, coarse enough
// that the analysis costs next to nothing.
constexpr double hopSeconds = 512.0 / 44100.0;
// The local energy finds every drum hit, even a snare under noise, where the
// spectral methods miss some. aubio's default compensation of its delay (4.3
// hops) places its attacks about 5 ms early; 3.9 hops places clicks and drum
// hits within a few ms of their start.
constexpr double onsetDelayHops = 3.9;
constexpr float onsetThreshold = 0.3f;
// How long after an attack its peak level is looked for.
constexpr double strengthSeconds = 0.03;
// Attacks quieter than this (-70 dB of full scale, aubio's own silence level)
// are noise. aubio judges silence on the hop it is reading when it decides,
// which for a short click is already the silence after it; so its gate is
// off, and this one judges the attack's own hops.
constexpr float silentPeak = 0.000316f;

} // namespace

struct OnsetDetector::Aubio
{
    aubio_tempo_t *tempo = nullptr;
    aubio_onset_t *onset = nullptr;
    fvec_t *input = nullptr;
    fvec_t *tempoOut = nullptr;
    fvec_t *onsetOut = nullptr;

    ~Aubio()
    {
        if (tempo)
            del_aubio_tempo(tempo);
        if (onset)
            del_aubio_onset(onset);
        if (input)
            del_fvec(input);
        if (tempoOut)
            del_fvec(tempoOut);
        if (onsetOut)
            del_fvec(onsetOut);
    }
};

int OnsetDetector::hopFramesFor(int sampleRate)
{
    // The power of two nearest to the hop's length in frames: aubio's FFT works best on those.
    const double frames = hopSeconds * std::max(sampleRate, 1);
    int hop = 64;
    while (hop * 2 <= frames * 1.41)
        hop *= 2;
    return hop;
}

OnsetDetector::OnsetDetector(int sampleRate)
    : rate(sampleRate), hop(hopFramesFor(sampleRate)), aubio(std::make_unique<Aubio>())
{
    const uint_t window = uint_t(hop) * 2;
    aubio->tempo = new_aubio_tempo("default", window, uint_t(hop), uint_t(rate));
    aubio->onset = new_aubio_onset("energy", window, uint_t(hop), uint_t(rate));
    if (aubio->onset) {
        aubio_onset_set_delay(aubio->onset, uint_t(onsetDelayHops * hop));
        aubio_onset_set_threshold(aubio->onset, onsetThreshold);
        // Digital silence is -inf dB, below any finite level.
        aubio_onset_set_silence(aubio->onset, -std::numeric_limits<smpl_t>::infinity());
    }
    aubio->input = new_fvec(uint_t(hop));
    aubio->tempoOut = new_fvec(1);
    aubio->onsetOut = new_fvec(1);
}

OnsetDetector::~OnsetDetector() = default;

std::optional<Attack> OnsetDetector::process(const float *samples)
{
    double sum = 0;
    float peak = 0;
    for (int i = 0; i < hop; ++i) {
        aubio->input->data[i] = samples[i];
        sum += double(samples[i]) * samples[i];
        peak = std::max(peak, std::fabs(samples[i]));
    }
    level = float(std::sqrt(sum / hop));
    std::rotate(hopPeaks.begin(), hopPeaks.begin() + 1, hopPeaks.end());
    hopPeaks.back() = peak;
    processed += hop;
    if (!aubio->tempo || !aubio->onset)
        return std::nullopt;

    aubio_tempo_do(aubio->tempo, aubio->input, aubio->tempoOut);
    aubio_onset_do(aubio->onset, aubio->input, aubio->onsetOut);
    if (aubio->onsetOut->data[0] <= 0)
        return std::nullopt;
    Attack attack;
    attack.frame = std::int64_t(aubio_onset_get_last(aubio->onset));
    attack.strength = peakSince(attack.frame);
    if (attack.strength < silentPeak)
        return std::nullopt;
    return attack;
}

double OnsetDetector::tempoBpm() const
{
    return aubio->tempo ? double(aubio_tempo_get_bpm(aubio->tempo)) : 0.0;
}

// The loudest hop that overlaps the short stretch after frame.
float OnsetDetector::peakSince(std::int64_t frame) const
{
    const std::int64_t end = frame + std::int64_t(strengthSeconds * rate);
    float peak = 0;
    for (std::size_t i = 0; i < recentHops; ++i) {
        const std::int64_t hopEnd = processed - std::int64_t(recentHops - 1 - i) * hop;
        const std::int64_t hopStart = hopEnd - hop;
        if (hopEnd > frame && hopStart < end)
            peak = std::max(peak, hopPeaks[i]);
    }
    return peak;
}
