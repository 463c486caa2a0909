#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// An attack in the sound (a drum hit, a click, a note's start): where it lies
// and how loud it rose.
struct Attack
{
    std::int64_t frame = 0;  // sample frame, counted from the start of the input
    float strength = 0;      // peak level just after the attack, 0..1 of full scale
};

// The attacks in the sound, hop by hop: aubio's onset object finds them, and
// aubio's tempo object follows the tempo over the last seconds. It finds no
// beats: the pulse scheduler makes them from the attacks that fit a steady
// grid, or from the beat grid of BeatGridTracker (fed the same hops). The
// tempo object's opinion is the tempo the window shows while no grid is held:
// music whose strong attacks do not fall on a steady grid, or a new tempo not
// yet locked.
//
// Not thread-safe: one thread feeds it. Allocates only in the constructor.
class OnsetDetector
{
public:
    explicit OnsetDetector(int sampleRate);
    ~OnsetDetector();
    OnsetDetector(const OnsetDetector &) = delete;
    OnsetDetector &operator=(const OnsetDetector &) = delete;

    // The analysis hop scales with the rate so that it spans the same time
    // (about 11.6 ms) at every rate.
    static int hopFramesFor(int sampleRate);

    int sampleRate() const { return rate; }
    int hopFrames() const { return hop; }
    // Frames fed so far.
    std::int64_t framesProcessed() const { return processed; }

    // Feeds the next hopFrames() samples; the attack reported in them, if any.
    // An attack is reported about four hops (45 ms) after it happened.
    std::optional<Attack> process(const float *samples);

    // The tempo aubio's tempo object hears, in beats per minute; 0 while none.
    double tempoBpm() const;
    // Root mean square of the last hop (0 = silence, 1 = full scale).
    float lastLevel() const { return level; }

private:
    float peakSince(std::int64_t frame) const;

    int rate;
    int hop;
    struct Aubio;  // aubio's objects and their buffers
    std::unique_ptr<Aubio> aubio;
    std::int64_t processed = 0;
    float level = 0;
    // Peak level of the most recent hops, the newest at index (recentHops - 1).
    static constexpr std::size_t recentHops = 16;
    std::array<float, recentHops> hopPeaks{};
};
