#include "ui/portdialog.h"

#include "ui/portproblemtext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int settingRole = Qt::UserRole;

QLabel *wrappingLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString simulatedPortFile(const QString &setting)
{
    const QLatin1String prefix("sim:");
    return setting.startsWith(prefix) ? setting.mid(prefix.size()) : setting;
}

// Which output plays: the one the library marks, else the state's setting
// while it plays (a library may mark none).
bool isPlaying(const PortOutput &output, const QList<PortOutput> &outputs,
               const std::optional<PortLibraryState> &state)
{
    if (output.playing)
        return true;
    const bool anyMarked = std::any_of(outputs.cbegin(), outputs.cend(),
                                       [](const PortOutput &other) { return other.playing; });
    return !anyMarked && state && !state->problem && !state->setting.isEmpty() && output.setting == state->setting;
}

} // namespace

PortDialog::PortDialog(const PortLibraryInfo &library, QWidget *parent)
    : QDialog(parent),
      library(library),
      libraryNote(wrappingLabel(QStringLiteral("libraryNote"), this)),
      outputList(new QListWidget(this)),
      storedLabel(wrappingLabel(QStringLiteral("storedLabel"), this)),
      environmentLabel(wrappingLabel(QStringLiteral("environmentLabel"), this)),
      settingEdit(new QLineEdit(this)),
      storeButton(new QPushButton(tr("Запомнить выбор"), this)),
      resultLabel(wrappingLabel(QStringLiteral("resultLabel"), this)),
      restartNowButton(new QPushButton(tr("Перезапустить сейчас"), this)),
      restartLaterButton(new QPushButton(tr("Позже"), this))
{
    setWindowTitle(tr("Порт"));
    outputList->setObjectName(QStringLiteral("outputList"));
    outputList->setWordWrap(true);
    outputList->setAlternatingRowColors(true);
    settingEdit->setObjectName(QStringLiteral("settingEdit"));
    settingEdit->setPlaceholderText(tr("например, /dev/parport1 или sim:/путь/к/файлу"));
    storeButton->setObjectName(QStringLiteral("storeButton"));
    // Return in the field stores what was typed; a restart is always a click.
    storeButton->setDefault(true);
    restartNowButton->setObjectName(QStringLiteral("restartNowButton"));
    restartLaterButton->setObjectName(QStringLiteral("restartLaterButton"));
    auto *closeButton = new QPushButton(tr("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *settingRow = new QHBoxLayout;
    settingRow->addWidget(new QLabel(tr("Выход:"), this));
    settingRow->addWidget(settingEdit, 1);
    settingRow->addWidget(storeButton);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(restartNowButton);
    buttonRow->addWidget(restartLaterButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(libraryNote);
    layout->addWidget(outputList, 1);
    layout->addWidget(storedLabel);
    layout->addWidget(environmentLabel);
    layout->addLayout(settingRow);
    layout->addWidget(resultLabel);
    layout->addLayout(buttonRow);

    // Offered only once a choice is stored.
    restartNowButton->hide();
    restartLaterButton->hide();
    resultLabel->hide();

    connect(outputList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            settingEdit->setText(item->data(settingRole).toString());
    });
    connect(storeButton, &QPushButton::clicked, this, &PortDialog::storeChoice);
    connect(restartNowButton, &QPushButton::clicked, this, [this] {
        accept();
        emit restartNowChosen();
    });
    connect(restartLaterButton, &QPushButton::clicked, this, [this] {
        accept();
        emit restartLaterChosen();
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    const bool stores = library.storesChoice();
    settingEdit->setEnabled(stores);
    storeButton->setEnabled(stores);
    showState();
    showOutputs();
    resize(560, 420);
}

QString PortDialog::outputText(const PortOutput &output, bool playing)
{
    QString what;
    if (output.driver == QLatin1String("ppdev"))
        what = tr("%1: параллельный порт").arg(output.setting);
    else if (output.driver == QLatin1String("sim"))
        what = tr("%1: имитация порта, файл %2").arg(output.setting, simulatedPortFile(output.setting));
    else if (output.detail.isEmpty() || !output.usable)  // then the detail says why, below
        what = tr("%1: выход драйвера %2").arg(output.setting, output.driver);
    else
        what = tr("%1: выход драйвера %2 (%3)").arg(output.setting, output.driver, output.detail);
    if (playing)
        what = tr("▶ %1, играет сейчас").arg(what);

    QString availability;
    if (output.usable) {
        availability = tr("можно использовать");
    } else {
        const PortProblem problem = output.problem.value_or(PortProblem{QStringLiteral("unusable"), output.detail, {}});
        QString fix = portProblemFix(problem);
        if (fix.isEmpty())
            fix = problem.reason;
        availability = tr("нельзя использовать: %1").arg(fix);
    }
    return what + QLatin1Char('\n') + availability;
}

void PortDialog::showState()
{
    state = library.state();
    showStoredChoice();
}

void PortDialog::showStoredChoice()
{
    storedLabel->setVisible(state.has_value());
    environmentLabel->setVisible(state && (state->environmentOverrides || state->environment));
    if (!state)
        return;
    if (state->stored && state->storedProblem)
        storedLabel->setText(tr("Сохранённый выбор %1 не используется: %2 (файл %3)")
                                 .arg(*state->stored, portProblemFix(*state->storedProblem), state->configFile));
    else if (state->stored)
        storedLabel->setText(tr("Сохранённый выбор: %1 (файл %2)").arg(*state->stored, state->configFile));
    else
        storedLabel->setText(tr("Выбор не сохранён: драйвер выбирает выход сам (файл %1)").arg(state->configFile));
    const QString environment = state->environment.value_or(state->setting);
    if (state->environmentProblem)
        environmentLabel->setText(tr("Переменная окружения DLPORTIO_PORT=%1 задана, но не используется: %2.")
                                      .arg(environment, portProblemFix(*state->environmentProblem)));
    else
        environmentLabel->setText(tr("Задана переменная окружения DLPORTIO_PORT=%1: пока она задана, играет её "
                                     "выход, а не сохранённый выбор.")
                                      .arg(environment));
}

void PortDialog::showOutputs()
{
    const std::optional<QList<PortOutput>> outputs = library.outputs();
    outputList->setVisible(outputs && !outputs->isEmpty());
    if (!library.listsOutputs()) {
        libraryNote->setText(library.storesChoice()
                                 ? tr("Этот драйвер порта не умеет перечислять свои выходы; введите выход вручную.")
                                 : tr("Этот драйвер порта не умеет перечислять свои выходы и не может сохранить "
                                      "выбор выхода."));
        return;
    }
    if (!outputs)
        libraryNote->setText(tr("Драйвер порта не смог перечислить свои выходы."));
    else if (outputs->isEmpty())
        libraryNote->setText(tr("Драйвер порта не нашёл ни одного выхода."));
    else if (!library.storesChoice())
        libraryNote->setText(tr("Выходы, которые видит драйвер порта. Этот драйвер не может сохранить выбор выхода."));
    else
        libraryNote->setText(tr("Выходы, которые видит драйвер порта. Выберите выход и нажмите «Запомнить выбор»: "
                                "он заиграет со следующего запуска программы."));
    if (!outputs)
        return;

    for (const PortOutput &output : *outputs) {
        const bool playing = isPlaying(output, *outputs, state);
        auto *item = new QListWidgetItem(outputText(output, playing), outputList);
        item->setData(settingRole, output.setting);
        if (playing) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            outputList->setCurrentItem(item);
        }
    }
}

void PortDialog::storeChoice()
{
    const QString setting = settingEdit->text().trimmed();
    resultLabel->show();
    if (setting.isEmpty()) {
        resultLabel->setText(tr("Выберите выход в списке или введите его."));
        return;
    }
    const std::optional<PortChoiceStored> result = library.store(setting);
    if (!result) {
        resultLabel->setText(tr("Этот драйвер порта не может сохранить выбор выхода."));
        return;
    }
    if (!result->stored) {
        resultLabel->setText(tr("Выбор не сохранён: %1")
                                 .arg(result->message.isEmpty() ? tr("драйвер не сказал почему") : result->message));
        restartNowButton->hide();
        restartLaterButton->hide();
        return;
    }
    // The library tells what it found in its file when it chose, not what the
    // file holds now.
    if (state) {
        state->stored = setting;
        state->storedProblem.reset();  // the library took it as well formed
        showStoredChoice();
    }
    resultLabel->setText(state && state->environmentOverrides
                             ? tr("Выбор %1 сохранён, но пока задана переменная окружения DLPORTIO_PORT, играет "
                                  "её выход, и после перезапуска тоже.")
                                   .arg(setting)
                             : tr("Выбор %1 сохранён. Он заиграет при следующем запуске программы. Перезапустить "
                                  "программу сейчас?")
                                   .arg(setting));
    restartNowButton->show();
    restartLaterButton->show();
}
