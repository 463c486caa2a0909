#include "ui/helpwindow.h"

#include "ui/helpcontent.h"
#include "ui/language.h"
#include "ui/wiringdiagram.h"

#include <QEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const LanguageSwitch &languages, QWidget *parent)
    : QWidget(parent, Qt::Window), languages(languages), browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    browser->setObjectName(QStringLiteral("helpText"));
    browser->setOpenLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    // Room for the wiring diagram without scrolling sideways.
    resize(1020, 720);
    showTexts();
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
