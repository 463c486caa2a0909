#include "engine/promptwakeups.h"

#include "engine/realtimekit.h"

#include <sched.h>

bool askSchedulerForRealTime()
{
    sched_param parameters{};
    parameters.sched_priority = realTimePriority;
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameters) == 0;
}

PromptWakeUps preferPromptWakeUps(bool (*askDirectly)())
{
    if (askDirectly())
        return PromptWakeUps::Granted;
    if (askRealtimeKit(realTimePriority))
        return PromptWakeUps::LentByRealtimeKit;
    return PromptWakeUps::Refused;
}

const char *promptWakeUpsNote(PromptWakeUps outcome)
{
    if (outcome != PromptWakeUps::Refused)
        return "";
    return "Lumora: the lamps' 10 ms ticks run without real-time priority (this user may not have it, and "
           "RealtimeKit did not lend it): on a busy machine steps may come late. See \"Steady steps on a busy "
           "machine\" in docs/install.md.\n";
}
