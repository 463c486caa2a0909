#include "port/drivers.h"

#include "port/simport.h"

namespace dlportio {

extern const Driver simDriver;
extern const Driver ppdevDriver;

const std::vector<Driver> &drivers()
{
    static const std::vector<Driver> table = {simDriver, ppdevDriver};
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
