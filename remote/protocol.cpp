#include "remote/protocol.h"

#include "engine/frontpanel.h"
#include "engine/sharedstate.h"
#include "remote/remotemodule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <utility>

namespace {

struct Named
{
    const char *name;
    unsigned char keyStatus;
};

constexpr std::array<Named, 5> keyNames{{
    {"reverse", KeyCode::Reverse},
    {"delay-up", KeyCode::DelayUp},
    {"delay-reset", KeyCode::DelayReset},
    {"sync", KeyCode::Sync},
    {"effect", KeyCode::Effect},
}};

struct NamedSetting
{
    const char *name;
    SetCommand::What what;
};

constexpr std::array<NamedSetting, 6> settingNames{{
    {"effect", SetCommand::What::Effect},
    {"delay", SetCommand::What::Delay},
    {"reverse", SetCommand::What::Reverse},
    {"random", SetCommand::What::Random},
    {"running", SetCommand::What::Running},
    {"sound", SetCommand::What::Sound},
}};

bool onlyFields(const QJsonObject &object, std::initializer_list<const char *> names)
{
    if (object.size() != qsizetype(names.size()))
        return false;
    for (const char *name : names) {
        if (!object.contains(QLatin1String(name)))
            return false;
    }
    return true;
}

std::variant<PageCommand, QString> readKey(const QJsonObject &message)
{
    if (!onlyFields(message, {"key", "down"}))
        return QStringLiteral("a key message has the fields key and down, nothing else");
    const QString key = message.value(QLatin1String("key")).toString();
    const QJsonValue down = message.value(QLatin1String("down"));
    if (!down.isBool())
        return QStringLiteral("down must be true or false");
    for (const Named &named : keyNames) {
        if (key == QLatin1String(named.name))
            return PageCommand{KeyCommand{named.keyStatus, down.toBool()}};
    }
    return QStringLiteral("no such key: the keys are reverse, delay-up, delay-reset, sync and effect");
}

std::variant<PageCommand, QString> readSetting(const QJsonObject &message, int effectCount)
{
    if (!onlyFields(message, {"set", "value"}))
        return QStringLiteral("a set message has the fields set and value, nothing else");
    const QString name = message.value(QLatin1String("set")).toString();
    const QJsonValue value = message.value(QLatin1String("value"));
    for (const NamedSetting &setting : settingNames) {
        if (name != QLatin1String(setting.name))
            continue;
        if (setting.what != SetCommand::What::Effect && setting.what != SetCommand::What::Delay) {
            if (!value.isBool())
                return QStringLiteral("%1 must be true or false").arg(name);
            return PageCommand{SetCommand{setting.what, value.toBool() ? 1 : 0}};
        }
        const int highest = setting.what == SetCommand::What::Effect ? effectCount - 1 : longestDelayTicks;
        // A JSON number is a double: only a whole number within range will do.
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number != double(int(number)) || number < 0 || number > highest)
            return QStringLiteral("%1 must be a whole number from 0 to %2").arg(name).arg(highest);
        return PageCommand{SetCommand{setting.what, int(number)}};
    }
    return QStringLiteral("no such setting: the settings are effect, delay, reverse, random, running and sound");
}

template<typename T>
void putIfChanged(QJsonObject &changes, const char *name, const std::optional<ShowState> &before,
                  T ShowState::*field, const ShowState &now)
{
    if (!before || (*before).*field != now.*field) {
        if constexpr (std::is_same_v<T, QStringList>)
            changes.insert(QLatin1String(name), QJsonArray::fromStringList(now.*field));
        else if constexpr (std::is_same_v<T, std::int64_t>)
            changes.insert(QLatin1String(name), double(now.*field));
        else
            changes.insert(QLatin1String(name), now.*field);
    }
}

} // namespace

ShowState readShowState(const SharedState &shared, remote::Host &host)
{
    ShowState state;
    state.lamps = shared.outputByte.load() & 0xFF;
    state.reverse = shared.direction.load() == -1;
    state.random = shared.randomEffect.load() != 0;
    const bool synchro = shared.synchro.load() != 0;
    state.indicators = (state.reverse ? 1 : 0) | (state.random ? 2 : 0) | (shared.syncFlash.load() != 0 ? 4 : 0)
        | (synchro ? 8 : 0);
    state.effect = shared.effectIndex.load();
    state.delay = shared.delayTicks.load();
    state.running = shared.running.load() != 0;
    state.sound = host.soundSyncOn();
    state.beats = host.soundSyncPulses();
    for (const std::string &name : host.effectNames())
        state.effects.append(QString::fromStdString(name));
    return state;
}

QJsonObject stateChanges(const std::optional<ShowState> &before, const ShowState &now)
{
    QJsonObject changes;
    putIfChanged(changes, "lamps", before, &ShowState::lamps, now);
    putIfChanged(changes, "indicators", before, &ShowState::indicators, now);
    putIfChanged(changes, "effect", before, &ShowState::effect, now);
    putIfChanged(changes, "delay", before, &ShowState::delay, now);
    putIfChanged(changes, "reverse", before, &ShowState::reverse, now);
    putIfChanged(changes, "random", before, &ShowState::random, now);
    putIfChanged(changes, "running", before, &ShowState::running, now);
    putIfChanged(changes, "sound", before, &ShowState::sound, now);
    putIfChanged(changes, "beats", before, &ShowState::beats, now);
    putIfChanged(changes, "effects", before, &ShowState::effects, now);
    return changes;
}

std::variant<PageCommand, QString> readPageMessage(const QByteArray &text, int effectCount)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON: %1").arg(error.errorString());
    if (!document.isObject())
        return QStringLiteral("a message is one JSON object");
    const QJsonObject message = document.object();
    if (message.contains(QLatin1String("key")))
        return readKey(message);
    if (message.contains(QLatin1String("set")))
        return readSetting(message, effectCount);
    return QStringLiteral("a message has either key or set");
}

void applySetting(const SetCommand &command, SharedState &shared, remote::Host &host)
{
    switch (command.what) {
    case SetCommand::What::Effect:
        shared.effectIndex.store(command.value);
        break;
    case SetCommand::What::Delay:
        shared.delayTicks.store(command.value);
        break;
    case SetCommand::What::Reverse:
        shared.direction.store(command.value != 0 ? -1 : 1);
        break;
    case SetCommand::What::Random:
        shared.randomEffect.store(command.value);
        break;
    case SetCommand::What::Running:
        // As the window's Start: the step counter starts again from 0.
        if (shared.running.exchange(command.value) == 0 && command.value != 0)
            shared.stepCounter.store(0);
        break;
    case SetCommand::What::Sound:
        host.switchSoundSync(command.value != 0);
        break;
    }
}
