/*
 * Offers the virtual front panel through one string, setting, which is filled while there is an
 * offer and empty otherwise. follow() derives it from the port state and shows or hides the button
 * to match; a click passes it to LampPanels::open(), whose error text, if there is one, goes to
 * the parent status bar.
 */
#include "ui/lamppaneloffer.h"

#include "ui/lamppanels.h"
#include "ui/portstatusnote.h"

#include <QEvent>
#include <QStatusBar>

LampPanelOffer::LampPanelOffer(const QString &toolsDir, QWidget *parent)
    : QPushButton(parent), program(LampPanels::program(toolsDir))
{
    setObjectName(QStringLiteral("lampPanelOffer"));
    // Hidden explicitly, or the button would appear with its parent before follow() has found an
    // offer.
    hide();
    connect(this, &QPushButton::clicked, this, &LampPanelOffer::openPanel);
    retranslate();
}

void LampPanelOffer::follow(const std::optional<PortLibraryState> &state)
{
    const std::optional<QString> simulated = state ? simulatedPortOfAutomaticChoice(*state) : std::nullopt;
    // program is empty when the constructor found no executable panel.
    setting = simulated && !program.isEmpty() ? *simulated : QString();
    setVisible(!setting.isEmpty());
}

void LampPanelOffer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QPushButton::changeEvent(event);
}

void LampPanelOffer::retranslate()
{
    setText(tr("Показать &лампы"));
    setToolTip(tr("Открыть виртуальную переднюю панель (lumora-panel) на имитации порта: её лампы горят, как "
                  "горели бы лампы на порту, её кнопки нажимают кнопки передней панели. Панель закроется вместе "
                  "с программой."));
}

void LampPanelOffer::openPanel()
{
    if (setting.isEmpty())
        return;
    const QString problem = LampPanels::open(program, setting);
    if (!problem.isEmpty()) {
        if (auto *bar = qobject_cast<QStatusBar *>(parentWidget()))
            bar->showMessage(tr("Панель lumora-panel не запустилась: %1").arg(problem));
    }
}
