#pragma once

// RealtimeKit (rtkit), the desktop's system service that lends real-time
// scheduling to the threads of ordinary users' programs (sound servers and
// browsers ask it too), on the system bus.
//
// Asks it to make the calling thread real-time (SCHED_RR at priority, reset
// on fork). RealtimeKit lends only to a process that caps the CPU time a
// real-time thread may take without sleeping (RLIMIT_RTTIME): the cap it
// names is set first, for the whole process; a thread that sleeps between
// its bursts, as the engine does every tick, never reaches it. Answers
// whether the thread got it; false at once without a system bus or the
// service, and after at most answerTimeoutMs when the service does not
// answer. Needs the application object (QtDBus).
bool askRealtimeKit(int priority);

namespace realtimekit {
inline constexpr char service[] = "org.freedesktop.RealtimeKit1";
inline constexpr char path[] = "/org/freedesktop/RealtimeKit1";
inline constexpr char interface[] = "org.freedesktop.RealtimeKit1";
inline constexpr int answerTimeoutMs = 1000;
}
