#include "ui/helpwindow.h"

#include "ui/helpcontent.h"
#include "ui/language.h"
#include "ui/wiringdiagram.h"

#include <QEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Room for the wiring diagram without scrolling sideways, where the screen has it.
constexpr QSize preferredSize(1020, 720);
// The window manager's frame is not known before the window is first shown;
// this is room for a usual one: a title bar and thin borders.
constexpr QMargins assumedFrame(8, 40, 8, 8);

}

HelpWindow::HelpWindow(const LanguageSwitch &languages, QWidget *parent)
    : QWidget(parent, Qt::Window), languages(languages), browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    browser->setObjectName(QStringLiteral("helpText"));
    browser->setOpenLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    showTexts();
    fitToScreen();
}

// On the control window's screen, centred in the room its panels leave.
void HelpWindow::fitToScreen()
{
    const QScreen *shownOn = parentWidget() ? parentWidget()->screen() : screen();
    const QRect room = shownOn->availableGeometry().marginsRemoved(assumedFrame);
    resize(preferredSize.boundedTo(room.size()));
    const QPoint centred = room.topLeft() + QPoint((room.width() - width()) / 2, (room.height() - height()) / 2);
    move(centred - QPoint(assumedFrame.left(), assumedFrame.top()));
}

void HelpWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QWidget::changeEvent(event);
}

// The diagram's labels are part of the picture, so it is drawn anew with the text.
void HelpWindow::showTexts()
{
    setWindowTitle(tr("Lumora — помощь"));
    browser->document()->addResource(QTextDocument::ImageResource, QUrl(QLatin1String(wiringImageName)),
                                     wiringDiagramImage());
    browser->setHtml(helpHtml(languages.current()));
}
