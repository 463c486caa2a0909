/*
 * Edits the path of the file that stands in for a port and opens a virtual panel on it. The text
 * from setting() serves twice: as the form's result and as the panel's --port argument. problem()
 * decides for both, since setting() is empty while the path is missing or relative.
 */
#include "ui/simulatedportform.h"

#include "ui/lamppanels.h"
#include "ui/outputsettings.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

SimulatedPortForm::SimulatedPortForm(const QString &defaultFile, const QString &toolsDir, QWidget *parent)
    : OutputForm(parent), toolsDir(toolsDir), file(new QLineEdit(defaultFile, this)),
      panelButton(new QPushButton(tr("Открыть панель"), this))
{
    file->setObjectName(QStringLiteral("simulatedFile"));
    panelButton->setObjectName(QStringLiteral("openPanelButton"));
    panelButton->setToolTip(tr("Виртуальная передняя панель на этом файле: её кнопки нажимаются, её лампы горят"));

    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Файл:"), file);
    layout->addRow(QString(), panelButton);

    connect(file, &QLineEdit::textChanged, this, [this] {
        panelButton->setEnabled(problem().isEmpty() && !panelCommand().isEmpty());
        emit changed();
    });
    connect(panelButton, &QPushButton::clicked, this, &SimulatedPortForm::openPanel);
    // The default path was in the field before the connection was made, so the button's first
    // state has to be set by hand.
    panelButton->setEnabled(problem().isEmpty() && !panelCommand().isEmpty());
}

QString SimulatedPortForm::setting() const
{
    return problem().isEmpty() ? simulatedPortSetting(file->text().trimmed()) : QString();
}

QString SimulatedPortForm::problem() const
{
    const QString path = file->text().trimmed();
    if (path.isEmpty())
        return tr("укажите файл имитации порта");
    // A relative path would depend on the folder the program starts in.
    if (!QFileInfo(path).isAbsolute())
        return tr("путь к файлу должен быть полным, от корня: %1").arg(path);
    return {};
}

bool SimulatedPortForm::load(const QString &setting)
{
    const std::optional<QString> stored = readSimulatedPortSetting(setting);
    if (!stored)
        return false;
    // An empty stored path still counts as a valid setting: the field keeps the path it has and
    // load() succeeds.
    if (!stored->isEmpty())
        file->setText(*stored);
    return true;
}

QStringList SimulatedPortForm::panelCommand() const
{
    const QString program = LampPanels::program(toolsDir);
    if (program.isEmpty())
        return {};
    // With a bad path the last entry is empty but the list is not, so the button and openPanel()
    // test the path as well.
    return {program, QStringLiteral("--port"), setting()};
}

// The panel ends with the program, like every panel the program opens.
void SimulatedPortForm::openPanel()
{
    const QStringList command = panelCommand();
    if (!command.isEmpty() && !setting().isEmpty())
        LampPanels::open(command.first(), setting());
}

bool SimulatedPortForm::takes(const QString &setting) const
{
    // Only parses; the field stays as it is.
    return readSimulatedPortSetting(setting).has_value();
}
