#pragma once

#include <cstdint>

// When captured sound was heard. A capture hands over its frames some time
// after they were heard, and that delay varies from one delivery to the next;
// the earliest moment each delivery allows for frame 0 is the best estimate of
// when the capture began. The estimate is allowed to creep later by a little
// each second, for a sound card whose clock runs slower than the computer's.
class CaptureTimeline
{
public:
    explicit CaptureTimeline(int sampleRate) : rate(sampleRate) {}

    // framesBefore frames were delivered before; count more arrive at nowNs.
    // Answers the time the first of the new frames was heard.
    std::int64_t deliver(std::int64_t framesBefore, int count, std::int64_t nowNs)
    {
        const std::int64_t endFrames = framesBefore + count;
        const std::int64_t startNow = nowNs - endFrames * 1'000'000'000 / rate;
        if (!started) {
            started = true;
            startNs = startNow;
        } else {
            const std::int64_t creep = (nowNs - lastNs) / creepDivisor;
            startNs = startNow < startNs + creep ? startNow : startNs + creep;
        }
        lastNs = nowNs;
        return startNs + framesBefore * 1'000'000'000 / rate;
    }

private:
    // 200 ppm, beyond any sound card's clock error.
    static constexpr std::int64_t creepDivisor = 5000;
    int rate;
    bool started = false;
    std::int64_t startNs = 0;
    std::int64_t lastNs = 0;
};
