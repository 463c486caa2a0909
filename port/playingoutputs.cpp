#include "port/playingoutputs.h"

#include "port/drivers.h"
#include "port/outputchoice.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace dlportio {

namespace {

struct OutputSet
{
    std::string setting;
    std::string driver;
    std::shared_ptr<Output> output;
    bool changed = false;
};

// The set the port functions reach. Swapped by the engine thread only; a set
// swapped out is deleted only by closeRetiredOutputs, under the lock, so that
// a reader holding the lock may look at the one it loaded.
std::atomic<OutputSet *> current{nullptr};
std::atomic<OutputSet *> prepared{nullptr};
std::atomic<OutputSet *> retired{nullptr};
// Serialises the threads that prepare, close and describe.
std::mutex changing;
// The port functions' writes under way.
std::atomic<int> writesUnderWay{0};

// An open output of one of the sets under that setting, if one plays there.
std::shared_ptr<Output> openPart(const std::vector<const OutputSet *> &sets, const std::string &setting)
{
    for (const OutputSet *set : sets) {
        if (!set)
            continue;
        for (const OutputPart &part : outputParts(set->output, set->setting)) {
            if (part.setting == setting && !part.output->problem())
                return part.output;
        }
    }
    return nullptr;
}

} // namespace

Output &playingOutput()
{
    OutputSet *set = current.load(std::memory_order_acquire);
    if (!set) {
        chosenOutput();  // makes the choice, which starts the playing set
        set = current.load(std::memory_order_acquire);
    }
    return *set->output;
}

void writePlaying(unsigned long address, unsigned char value)
{
    // Sequentially consistent with setOutputUnderTest: a write that missed
    // the test's mark is counted before the test looks at the count.
    writesUnderWay.fetch_add(1);
    Output &output = playingOutput();
    if (&output != outputUnderTest().load())
        output.write(address, value);
    writesUnderWay.fetch_sub(1);
}

void setOutputUnderTest(const Output *output)
{
    outputUnderTest().store(output);
    // Writes take microseconds: a short look now and then until none is under way.
    while (writesUnderWay.load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

std::shared_ptr<Output> outputFor(const std::string &setting, bool &playing, OutputProblem &problem)
{
    if (std::optional<OutputProblem> wrong = settingProblem(setting)) {
        problem = *wrong;
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(changing);
    playingOutput();
    if (std::shared_ptr<Output> part = openPart({current.load(std::memory_order_acquire)}, setting)) {
        playing = true;
        return part;
    }
    playing = false;
    std::shared_ptr<Output> opened = driverFor(setting)->open(setting, problem);
    if (opened) {
        if (const std::optional<OutputProblem> cannot = opened->problem()) {
            problem = *cannot;
            return nullptr;
        }
    }
    return opened;
}

void startPlaying(OutputChoice &chosen)
{
    auto *set = new OutputSet{chosen.setting, chosen.driver, std::move(chosen.output)};
    current.store(set, std::memory_order_release);
}

bool prepareOutputs(const std::string &setting, std::string &message)
{
    if (const std::optional<OutputProblem> problem = settingProblem(setting)) {
        message = problem->detail;
        return false;
    }
    std::lock_guard<std::mutex> hold(changing);
    playingOutput();  // the library's own choice first: its parts may play on
    // A set prepared before and not yet in use is replaced; its outputs may be
    // the new set's too. Taken back first, so that no switch happens from here on.
    const std::unique_ptr<OutputSet> replaced(prepared.exchange(nullptr, std::memory_order_acq_rel));
    // Outputs out of use are closed before any is opened again.
    delete retired.exchange(nullptr, std::memory_order_acq_rel);
    std::vector<std::string> settings = combinedParts(setting);
    if (settings.empty())
        settings.push_back(setting);

    std::vector<OutputPart> parts;
    for (const std::string &part : settings) {
        std::shared_ptr<Output> output = openPart({current.load(std::memory_order_acquire), replaced.get()}, part);
        if (!output) {
            OutputProblem problem;
            output = driverFor(part)->open(part, problem);
            if (!output) {
                message = part + ": " + problem.detail;
                return false;
            }
            if (const std::optional<OutputProblem> cannot = output->problem()) {
                message = part + ": " + cannot->detail;
                return false;
            }
        }
        parts.push_back({part, std::move(output)});
    }
    const Driver *driver = driverFor(setting);
    auto *set = new OutputSet{setting, driver ? driver->name : "", nullptr, true};
    set->output = parts.size() == 1 ? parts.front().output : std::make_shared<CombinedOutput>(std::move(parts));
    prepared.store(set, std::memory_order_release);
    message = "ready to play " + setting;
    return true;
}

bool switchOutputs()
{
    if (retired.load(std::memory_order_acquire) || !prepared.load(std::memory_order_acquire))
        return false;
    OutputSet *next = prepared.exchange(nullptr, std::memory_order_acq_rel);
    if (!next)
        return false;  // taken back by a prepare meanwhile: nothing to do
    retired.store(current.exchange(next, std::memory_order_acq_rel), std::memory_order_release);
    return true;
}

bool closeRetiredOutputs()
{
    std::lock_guard<std::mutex> hold(changing);
    OutputSet *old = retired.exchange(nullptr, std::memory_order_acq_rel);
    // Its parts that play on are shared with the set that plays: they stay open.
    delete old;
    return old != nullptr;
}

PlayingNow playingNow()
{
    std::lock_guard<std::mutex> hold(changing);
    playingOutput();
    const OutputSet *set = current.load(std::memory_order_acquire);
    PlayingNow now{set->setting, set->driver, set->output->problem(), {}, set->changed};
    for (const OutputPart &part : outputParts(set->output, set->setting))
        now.parts.push_back(part.setting);
    return now;
}

} // namespace dlportio
