#pragma once

// What the page and the server say to each other over the WebSocket: JSON
// text messages, one object each.
//
// The page sends
//   {"key": K, "down": true}     holds front-panel key K (repeated while held)
//   {"key": K, "down": false}    lets it go
//   {"set": S, "value": V}       effect (0..count-1), delay (0..999 ticks),
//                                reverse, random, running, sound (true/false)
// with K one of reverse, delay-up, delay-reset, sync, effect.
// The server sends {"t": "state", ...} with the fields that changed since the
// last one (all of them first), and {"t": "error", "error": TEXT} for a
// message it does not take.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

struct SharedState;
namespace remote {
class Host;
}

// What the page shows.
struct ShowState
{
    int lamps = 0;        // bit i = lamp i+1
    int indicators = 0;   // bit 0 reverse, 1 random effect, 2 sync pulse, 3 synchro
    int effect = 0;
    int delay = 0;
    bool reverse = false;
    bool random = false;
    bool running = false;
    bool sound = false;
    std::int64_t beats = 0;  // sound sync's pulses so far
    QStringList effects;
};

ShowState readShowState(const SharedState &shared, remote::Host &host);

// The fields of now that differ from before (every field without before).
QJsonObject stateChanges(const std::optional<ShowState> &before, const ShowState &now);

struct KeyCommand
{
    unsigned char keyStatus;  // the key's status byte (engine/frontpanel.h)
    bool down;
};

struct SetCommand
{
    enum class What { Effect, Delay, Reverse, Random, Running, Sound };
    What what;
    int value;  // 0/1 for the switches
};

using PageCommand = std::variant<KeyCommand, SetCommand>;

// The page's message read; a text that says what is wrong when it is no
// command the page may send. effectCount bounds the effect's value.
std::variant<PageCommand, QString> readPageMessage(const QByteArray &text, int effectCount);

// Makes the change as the window's own controls make it: the same shared
// variables written the same way (sound sync through the host).
void applySetting(const SetCommand &command, SharedState &shared, remote::Host &host);

// The longest delay the window's spin box offers, in ticks.
constexpr int longestDelayTicks = 999;
