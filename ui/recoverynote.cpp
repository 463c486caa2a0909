#include "ui/recoverynote.h"

#include "ui/statusnote.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

RecoveryNote::RecoveryNote(const QString &file, QWidget *parent)
    : QWidget(parent), file(file), note(new StatusNote(this)), openButton(new QPushButton(this)),
      dropButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("effectsRecoveryNote"));
    note->setObjectName(QStringLiteral("effectsRecoveryText"));
    openButton->setObjectName(QStringLiteral("openRecoveredButton"));
    dropButton->setObjectName(QStringLiteral("dropRecoveredButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(note, 1);
    layout->addWidget(openButton);
    layout->addWidget(dropButton);
    connect(openButton, &QPushButton::clicked, this, &RecoveryNote::openChosen);
    connect(dropButton, &QPushButton::clicked, this, &RecoveryNote::dropChosen);
    retranslate();
}

void RecoveryNote::sayProblem(const QString &text)
{
    problem = text;
    retranslate();
}

void RecoveryNote::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The Alt keys of the buttons are the window's: none of the menus or the
// window's own boxes has them.
void RecoveryNote::retranslate()
{
    const QString said = tr("Несохранённые изменения эффектов с прошлого запуска сбережены.");
    note->say(problem.isEmpty() ? said : said + QLatin1Char(' ') + problem,
              tr("Файл: %1\n«Открыть в редакторе» вернёт их в редактор эффектов несохранёнными; «Удалить» "
                 "выбросит их.")
                  .arg(QDir::toNativeSeparators(file)));
    openButton->setText(tr("&Открыть в редакторе"));
    dropButton->setText(tr("&Удалить"));
}
