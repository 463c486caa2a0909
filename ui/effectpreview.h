#pragma once

#include "engine/generators.h"
#include "engine/randomsource.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <vector>

class LampRow;
struct SharedState;

// Plays one effect on a row of lamps inside the editor, at the step delay and
// in the direction the window has set: both are read afresh at every step, so
// the preview follows the window (and the front panel) as the show would.
// Neither the output mask nor the port take part.
class EffectPreview : public QObject
{
    Q_OBJECT

public:
    EffectPreview(LampRow *lamps, const SharedState &shared, QObject *parent = nullptr);

    // The steps to play; the position stays where it is, within the new steps.
    void setSteps(const std::vector<std::uint8_t> &steps);
    // One of the built-in effects that are drawn at random step by step.
    void setGenerated(int effect);

    void start();
    void stop();
    bool isRunning() const { return timer.isActive(); }

    // One step, as the timer makes it.
    void step();
    // The time until the next step, as the delay stands now.
    int intervalMs() const;
    int position() const { return stepPosition; }

private:
    LampRow *lamps;
    const SharedState &shared;
    QTimer timer;
    std::vector<std::uint8_t> steps;
    int generatedEffect = -1;
    int stepPosition = 0;
    GeneratorState generators;
    EngineRandom random{EngineRandom::startSeed};
};
