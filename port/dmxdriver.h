#pragma once

// A DMX driver's entry in the drivers' table (drivers.h), made from its
// setting reader: whether it claims a setting and what is wrong with one are
// the reader's, so a DMX driver writes only its protocol (how to parse its
// options, open its output and list what there is).

#include "port/dmxuniverse.h"
#include "port/drivers.h"

namespace dlportio {

using OpenFunction = std::unique_ptr<Output> (*)(const std::string &setting, OutputProblem &problem);
using ListFunction = void (*)(std::vector<OutputListing> &outputs);

// reader: the driver's DmxSettingReader, which lives as long as the program.
template <const auto &reader>
constexpr Driver dmxDriver(const char *name, const char *form, OpenFunction open, ListFunction list)
{
    return Driver{name,
                  form,
                  [](const std::string &setting) { return reader.claims(setting); },
                  open,
                  list,
                  [](const std::string &setting) { return reader.problem(setting); }};
}

} // namespace dlportio
