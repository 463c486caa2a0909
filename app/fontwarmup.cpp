#include "app/fontwarmup.h"

#ifdef LUMORA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp()
{
#ifdef LUMORA_FONTCONFIG
    reading = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp()
{
    if (reading.joinable())
        reading.join();
}
