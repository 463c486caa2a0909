#include "ui/minidisplay.h"

QLCDNumber *miniLcd = nullptr;
QProgressBar *flashBar = nullptr;
QProgressBar *ledBars[8] = {};
