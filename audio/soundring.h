#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// A block of mono sound on its way from an input to the analysis thread, with
// the moment its first frame was heard on CLOCK_MONOTONIC.
struct SoundBlock
{
    static constexpr int capacity = 1024;
    std::int64_t firstFrameNs = 0;
    int sampleRate = 0;
    int frames = 0;
    std::array<float, capacity> samples{};
};

// Single producer (an input's thread), single consumer (the analysis thread),
// no locks: neither side ever waits for the other. When the analysis falls
// behind, new blocks are dropped and counted rather than blocking the input.
class SoundRing
{
public:
    explicit SoundRing(std::size_t blocks = 256) : blockSlots(blocks) {}

    // Producer: the block to fill, or null when the ring is full.
    SoundBlock *beginPush()
    {
        const std::size_t head = writeIndex.load(std::memory_order_relaxed);
        if (head - readIndex.load(std::memory_order_acquire) == blockSlots.size()) {
            droppedBlocks.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        return &blockSlots[head % blockSlots.size()];
    }
    // Producer: publishes the block that beginPush gave.
    void endPush() { writeIndex.fetch_add(1, std::memory_order_release); }

    // Consumer: the oldest block, or null when the ring is empty.
    const SoundBlock *front() const
    {
        const std::size_t tail = readIndex.load(std::memory_order_relaxed);
        if (tail == writeIndex.load(std::memory_order_acquire))
            return nullptr;
        return &blockSlots[tail % blockSlots.size()];
    }
    // Consumer: done with the block that front gave.
    void pop() { readIndex.fetch_add(1, std::memory_order_release); }

    std::uint64_t dropped() const { return droppedBlocks.load(std::memory_order_relaxed); }

private:
    std::vector<SoundBlock> blockSlots;
    std::atomic<std::size_t> writeIndex{0};
    std::atomic<std::size_t> readIndex{0};
    std::atomic<std::uint64_t> droppedBlocks{0};
};

// Producer side helper: splits frames of any length into blocks, giving each
// block the time of its own first frame.
class SoundRingWriter
{
public:
    SoundRingWriter(SoundRing &ring, int sampleRate) : ring(ring), rate(sampleRate) {}

    // Mono samples whose first frame was heard at firstFrameNs.
    void write(const float *samples, int frames, std::int64_t firstFrameNs)
    {
        int done = 0;
        while (done < frames) {
            SoundBlock *block = ring.beginPush();
            const int count = frames - done < SoundBlock::capacity ? frames - done : SoundBlock::capacity;
            if (block) {
                block->firstFrameNs = firstFrameNs + std::int64_t(done) * 1'000'000'000 / rate;
                block->sampleRate = rate;
                block->frames = count;
                for (int i = 0; i < count; ++i)
                    block->samples[std::size_t(i)] = samples[done + i];
                ring.endPush();
            }
            done += count;
        }
    }

private:
    SoundRing &ring;
    int rate;
};
