#pragma once

#include "ui/language.h"

#include <QString>

// The image the help text shows as its wiring diagram; the help window puts
// the rendered diagram into its document under this name.
inline constexpr char wiringImageName[] = "lumora-wiring-diagram";

// The help text in the installed translation: what each control does, the
// five front-panel keys with their hold times, the four indicator lamps, the
// wiring and the choice of the port. Numbers are written the way the language
// writes them.
QString helpHtml(Language language);

// A count of engine ticks as seconds, e.g. "1,3" in Russian, "1.3" in English.
QString tickSeconds(int ticks, Language language);
