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

// Short enough for the narrow window beside its two buttons; the tooltips
// say the rest. The Alt keys of the buttons are the window's: none of the
// menus or the window's own boxes has them.
void RecoveryNote::retranslate()
{
    const QString said = tr("Сбережены несохранённые эффекты:");
    note->say(problem.isEmpty() ? said : said + QLatin1Char(' ') + problem,
              tr("Изменения эффектов, не сохранённые до конца прошлого запуска, сбережены в файле %1.\n"
                 "«Открыть» вернёт их в редактор эффектов несохранёнными; «Удалить» выбросит их.")
                  .arg(QDir::toNativeSeparators(file)));
    openButton->setText(tr("&Открыть"));
    openButton->setToolTip(tr("Вернуть изменения в редактор эффектов несохранёнными"));
    dropButton->setText(tr("&Удалить"));
    dropButton->setToolTip(tr("Выбросить изменения и их файл"));
}
