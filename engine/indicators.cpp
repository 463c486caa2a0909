#include "engine/indicators.h"

void outDisp(PortIo &port, unsigned char NSvet, unsigned char On)
{
    if (NSvet > Indicator::Synchro)
        return;
    const unsigned char current = port.read(PortRegister::Control);
    unsigned char next;
    if (NSvet == Indicator::All) {
        next = On ? portwiring::controlAllIndicatorsHigh : portwiring::controlAllIndicatorsLow;
    } else {
        // The port inverts some control bits between register and pin: a
        // high pin on those lines means a clear bit.
        const auto line = static_cast<portwiring::IndicatorLine>(NSvet - 1);
        const unsigned char bit = portwiring::indicatorBit(line);
        const bool setBit = (On != 0) != portwiring::indicatorInvertedAtPin(line);
        next = setBit ? (current | bit) : (current & ~bit);
    }
    port.write(PortRegister::Control, next);
}
