#pragma once

// The built program following Link on its simulated port, as the Link tests
// run it: started, its steps (the data-register writes) collected as they
// come, and the moment it switched Link on, from the line it prints then.

#include "tests/support/programrun.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

// Reads "following Link from CLOCK_MONOTONIC <ns> ns" from the program's error output.
std::optional<std::int64_t> linkStartFrom(const QByteArray &errorOutput);

struct LumoraOnLink
{
    // Starts program (the built lumora, or a command that runs it) and waits
    // for its line about Link; empty or what went wrong.
    QString start(const QStringList &arguments, const QVariantMap &settings, const QString &program);
    // The steps written since the last call.
    void collect();
    // Collects for ms milliseconds.
    void collectFor(int ms);

    ProgramRun run{ProgramRun::Output::ErrorsOnly};
    std::uint64_t cursor = 0;
    std::optional<std::int64_t> startNs;
    std::vector<std::int64_t> steps;
};
