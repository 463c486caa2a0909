#pragma once

#include <thread>

// Fontconfig reads its configuration and its cache of the installed fonts the
// first time a font is needed, while the window is being built: about 8 ms on
// one core. Read on another core from the start of the program instead, it is
// ready by the time Qt has made its X connection and loaded its plugins. (Were
// Qt to need it first after all, it reads its own copy: nothing waits, and
// fontconfig keeps whichever copy was ready first.)
//
// Where Qt does not use fontconfig (Windows), this does nothing.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();  // waits for the reading to end
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

private:
    std::thread reading;
};
