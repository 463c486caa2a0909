#include "port/drivers.h"

#include "port/simport.h"

namespace dlportio {

extern const Driver combinedDriver;
extern const Driver simDriver;
extern const Driver artNetDriver;
extern const Driver sacnDriver;
extern const Driver dmxUsbDriver;
extern const Driver ppdevDriver;

const std::vector<Driver> &drivers()
{
    // Outputs played together first: their parts are settings of the others.
    // ppdev last: it takes any absolute path.
    static const std::vector<Driver> table = {combinedDriver, simDriver,    artNetDriver,
                                              sacnDriver,     dmxUsbDriver, ppdevDriver};
    return table;
}

const Driver *driverFor(const std::string &setting)
{
    for (const Driver &driver : drivers()) {
        if (driver.claims(setting))
            return &driver;
    }
    return nullptr;
}

const Driver *checkingDriverFor(const std::string &setting)
{
    for (const Driver &driver : drivers()) {
        if (driver.problem && driver.claims(setting))
            return &driver;
    }
    return nullptr;
}

namespace {

std::string formsJoined(const char *last)
{
    std::string forms;
    const std::vector<Driver> &table = drivers();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0)
            forms += i + 1 == table.size() ? last : ", ";
        forms += table[i].form;
    }
    return forms;
}

} // namespace

std::string settingForms()
{
    return formsJoined(" or ");
}

std::optional<OutputProblem> settingProblem(const std::string &setting)
{
    if (const Driver *driver = checkingDriverFor(setting))
        return driver->problem(setting);
    if (driverFor(setting))
        return std::nullopt;
    // form= is a list for any language: no "or" in it.
    return OutputProblem{DLPORTIO_REASON_BAD_SETTING, "\"" + setting + "\" is none of " + settingForms(),
                         {{DLPORTIO_ARGUMENT_FORM, formsJoined(", ")}}};
}

OutputListing unusableListing(const std::string &setting, const std::string &driver, const OutputProblem &problem)
{
    return {setting, driver, false, problem.detail, problem.reason, problem.arguments};
}

std::string OutputProblem::argument(const std::string &name) const
{
    for (const auto &[key, value] : arguments) {
        if (key == name)
            return value;
    }
    return {};
}

unsigned char NoOutput::read(unsigned long address)
{
    return unreachableRead(address);
}

} // namespace dlportio
