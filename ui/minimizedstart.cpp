#include "ui/minimizedstart.h"

#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QWindow>

namespace {
constexpr int screenMargin = 16;
}

void showMinimizedToMiniDisplay(QMainWindow &window)
{
    window.showMinimized();
    auto *miniDisplay = window.findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    if (!miniDisplay)
        return;

    // The flags Qt gives a toolbar that the operator drags out of the window:
    // it floats as a frameless tool window and can be docked again by its handle.
    miniDisplay->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    miniDisplay->adjustSize();
    if (const QScreen *screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        miniDisplay->move(area.right() - miniDisplay->width() - screenMargin, area.top() + screenMargin);
    }
    // A window manager hides the transients of a minimized window with it,
    // which would hide the very display this start is for. Without a transient
    // parent it would count as a main window of its own and keep the program
    // running once the window is closed: it must not.
    miniDisplay->setAttribute(Qt::WA_QuitOnClose, false);
    miniDisplay->winId();
    if (QWindow *handle = miniDisplay->windowHandle())
        handle->setTransientParent(nullptr);
    miniDisplay->show();  // the mini display's menu entry follows through visibilityChanged
}
