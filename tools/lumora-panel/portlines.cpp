#include "tools/lumora-panel/portlines.h"

#include "port/simport.h"

void PortLines::reset(unsigned char dataValue, unsigned char controlValue)
{
    for (int bit = 0; bit < dataLineCount; ++bit)
        data[bit].reset((dataValue >> bit) & 1);
    for (int line = 0; line < indicatorCount; ++line)
        indicators[line].reset(portwiring::indicatorPinHigh(Indicator(line), controlValue));
}

void PortLines::apply(const dlportio::RegisterWrite &write)
{
    if (write.address == portwiring::dataAddress)
        recordData(write.value, write.timeNs);
    else if (write.address == portwiring::controlAddress)
        recordControl(write.value, write.timeNs);
}

void PortLines::settle(unsigned char dataValue, unsigned char controlValue, std::uint64_t nowNs)
{
    recordData(dataValue, nowNs);
    recordControl(controlValue, nowNs);
}

void PortLines::recordData(unsigned char value, std::uint64_t timeNs)
{
    for (int bit = 0; bit < dataLineCount; ++bit)
        data[bit].record((value >> bit) & 1, timeNs);
}

void PortLines::recordControl(unsigned char value, std::uint64_t timeNs)
{
    for (int line = 0; line < indicatorCount; ++line)
        indicators[line].record(portwiring::indicatorPinHigh(Indicator(line), value), timeNs);
}
