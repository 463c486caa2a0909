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

std::string settingForms()
{
    std::string forms;
    const std::vector<Driver> &table = drivers();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0)
            forms += i + 1 == table.size() ? " or " : ", ";
        forms += table[i].form;
    }
    return forms;
}

unsigned char NoOutput::read(unsigned long address)
{
    return unreachableRead(address);
}

} // namespace dlportio
