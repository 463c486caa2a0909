#pragma once

// Real-time scheduling for the engine thread: with busy processes on every
// core, an ordinary thread wakes several milliseconds late (tens under a
// heavy load), a real-time one at once. The engine thread sleeps in every
// tick, so it never holds a core for long.

constexpr int realTimePriority = 10;  // above ordinary threads, below sound servers and IRQ threads (50 up)

// How the calling thread came to wake promptly, or that it did not.
enum class PromptWakeUps {
    Granted,             // the scheduler granted it directly
    LentByRealtimeKit,   // RealtimeKit lent it (engine/realtimekit.h)
    Refused,             // neither: the thread stays as it was
};

// SCHED_FIFO at realTimePriority for the calling thread alone (a process
// started from it starts ordinary). Granted to root, to CAP_SYS_NICE and up
// to RLIMIT_RTPRIO, which is 0 for an ordinary user unless the system sets
// it (a limits.d entry).
bool askSchedulerForRealTime();

// Asks askDirectly first and RealtimeKit when that is refused: a desktop
// that runs RealtimeKit lends the priority to an ordinary user's thread.
PromptWakeUps preferPromptWakeUps(bool (*askDirectly)() = askSchedulerForRealTime);

// One line for the operator when the engine got no real-time priority
// (empty otherwise).
const char *promptWakeUpsNote(PromptWakeUps outcome);
