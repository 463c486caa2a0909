#pragma once

#include "ui/language.h"

#include <QString>

// The image the help text shows as its wiring diagram; the help window puts
// the rendered diagram into its document under this name.
inline constexpr char wiringImageName[] = "lumora-wiring-diagram";

// The help text in the installed translation: what each control and menu
// entry does, the five front-panel keys with their hold times, the four
// indicator lamps, the wiring, the port and the other outputs, the effect
// editor, sound sync, Link and tap tempo, the phone remote and the language.
// Menu entries are named by the menus' own texts, each path in bold. Numbers
// are written the way the language writes them.
QString helpHtml(Language language);

// A count of engine ticks as seconds, e.g. "1,3" in Russian, "1.3" in English.
QString tickSeconds(int ticks, Language language);
