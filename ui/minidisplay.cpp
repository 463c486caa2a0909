#include "ui/minidisplay.h"

#include "ui/cachedlcdnumber.h"
#include "ui/levelbar.h"

#include <QCoreApplication>
#include <QToolBar>

namespace {

CachedLcdNumber *makeCounter()
{
    auto *counter = new CachedLcdNumber;
    counter->setObjectName(QStringLiteral("miniLcd"));
    counter->setMinimumSize(130, 50);
    counter->setFrameStyle(QFrame::Panel);
    counter->setSegmentStyle(QLCDNumber::Flat);
    return counter;
}

LevelBar *makeFlash()
{
    auto *flash = new LevelBar(100);
    flash->setObjectName(QStringLiteral("flashBar"));
    return flash;
}

std::array<LevelBar *, 8> makeLamps()
{
    std::array<LevelBar *, 8> lamps;
    for (int bit = 0; bit < 8; ++bit) {
        lamps[bit] = new LevelBar(1);
        lamps[bit]->setObjectName(QStringLiteral("ledBar%1").arg(bit));
        lamps[bit]->setFixedWidth(20);
    }
    return lamps;
}

} // namespace

MiniDisplay::MiniDisplay(QToolBar *toolbar) : miniLcd(makeCounter()), flashBar(makeFlash()), ledBars(makeLamps())
{
    showTitle(toolbar);
    toolbar->addWidget(miniLcd);
    toolbar->addSeparator();
    toolbar->addWidget(flashBar);
    toolbar->addSeparator();
    for (LevelBar *bar : ledBars)
        toolbar->addWidget(bar);
}

void MiniDisplay::showTitle(QToolBar *toolbar)
{
    toolbar->setWindowTitle(QCoreApplication::translate("MainWindow", "Минидисплей"));
}
