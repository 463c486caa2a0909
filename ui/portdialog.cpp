#include "ui/portdialog.h"

#include "ui/artnetform.h"
#include "ui/offthread.h"
#include "ui/otheroutputform.h"
#include "ui/outputsettings.h"
#include "ui/parallelportform.h"
#include "ui/portproblemtext.h"
#include "ui/sacnform.h"
#include "ui/simulatedportform.h"
#include "ui/usbdmxform.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// About two seconds: a quarter of a second per lamp.
constexpr int testMilliseconds = 2000;

// The library's driver names of the kinds that have forms here, in the order
// of the rows; the keys come from the first output of a combination that has
// them, so the port kinds lead.
const QLatin1String parallelPortDriver("ppdev");
const QLatin1String simulatedPortDriver("sim");
const QLatin1String artNetDriver("artnet");
const QLatin1String sacnDriver("sacn");
const QLatin1String usbDmxDriver("dmxusb");

QLabel *wrappingLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The library lists Art-Net to one node as a pattern (HOST), and to the
// broadcast of each interface as a setting of its own.
QList<PortOutput> artNetBroadcasts(const QList<PortOutput> &outputs)
{
    QList<PortOutput> broadcasts;
    for (const PortOutput &output : outputs) {
        const std::optional<ArtNetOutput> read = readArtNetSetting(output.setting);
        if (read && isIpv4Address(read->host))
            broadcasts << output;
    }
    return broadcasts;
}

QString simulatedFileOf(const QList<PortOutput> &outputs)
{
    for (const PortOutput &output : outputs) {
        if (const std::optional<QString> file = readSimulatedPortSetting(output.setting))
            return *file;
    }
    return {};
}

} // namespace

PortDialog::PortDialog(const PortLibraryInfo &library, QWidget *parent, const QString &toolsDir, PlayNow playNow)
    : QDialog(parent),
      library(library),
      playNow(std::move(playNow)),
      libraryNote(wrappingLabel(QStringLiteral("libraryNote"), this)),
      kindList(new QListWidget(this)),
      forms(new QStackedWidget(this)),
      testButton(new QPushButton(tr("Проверить выход"), this)),
      testResult(wrappingLabel(QStringLiteral("testResult"), this)),
      settingView(new QLineEdit(this)),
      settingProblem(wrappingLabel(QStringLiteral("settingProblem"), this)),
      storedLabel(wrappingLabel(QStringLiteral("storedLabel"), this)),
      environmentLabel(wrappingLabel(QStringLiteral("environmentLabel"), this)),
      storeButton(new QPushButton(tr("Запомнить выбор"), this)),
      resultLabel(wrappingLabel(QStringLiteral("resultLabel"), this)),
      restartNowButton(new QPushButton(tr("Перезапустить сейчас"), this)),
      restartLaterButton(new QPushButton(tr("Позже"), this))
{
    setWindowTitle(tr("Порт"));
    kindList->setObjectName(QStringLiteral("outputKinds"));
    kindList->setWordWrap(true);
    kindList->setAlternatingRowColors(true);
    kindList->setSpacing(2);
    kindList->setMinimumWidth(250);
    forms->setObjectName(QStringLiteral("outputForms"));
    settingView->setObjectName(QStringLiteral("settingView"));
    // Made by the forms; shown for port.conf and DLPORTIO_PORT, and to copy.
    settingView->setReadOnly(true);
    storeButton->setObjectName(QStringLiteral("storeButton"));
    storeButton->setDefault(true);
    restartNowButton->setObjectName(QStringLiteral("restartNowButton"));
    restartLaterButton->setObjectName(QStringLiteral("restartLaterButton"));
    auto *closeButton = new QPushButton(tr("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    testButton->setObjectName(QStringLiteral("testButton"));
    testButton->setToolTip(tr("Восемь ламп этого выхода загораются по очереди, около двух секунд; на других выходах "
                              "программа играет дальше"));
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(testButton);
    testRow->addWidget(testResult, 1);
    auto *formColumn = new QVBoxLayout;
    formColumn->addWidget(forms, 1);
    formColumn->addLayout(testRow);
    auto *chooser = new QHBoxLayout;
    chooser->addWidget(kindList, 2);
    chooser->addLayout(formColumn, 3);
    auto *settingRow = new QHBoxLayout;
    settingRow->addWidget(new QLabel(tr("Настройка:"), this));
    settingRow->addWidget(settingView, 1);
    settingRow->addWidget(storeButton);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(restartNowButton);
    buttonRow->addWidget(restartLaterButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(libraryNote);
    layout->addLayout(chooser, 1);
    layout->addLayout(settingRow);
    layout->addWidget(settingProblem);
    layout->addWidget(storedLabel);
    layout->addWidget(environmentLabel);
    layout->addWidget(resultLabel);
    layout->addLayout(buttonRow);

    // Offered only once a choice is stored.
    restartNowButton->hide();
    restartLaterButton->hide();
    resultLabel->hide();

    connect(kindList, &QListWidget::currentRowChanged, this, [this](int row) {
        forms->setCurrentIndex(row);
        testResult->clear();
    });
    connect(testButton, &QPushButton::clicked, this, &PortDialog::testSelectedOutput);
    testButton->setVisible(library.testsOutputs());
    connect(kindList, &QListWidget::itemChanged, this, &PortDialog::showSetting);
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

    showState();
    const std::optional<QList<PortOutput>> outputs = library.outputs();
    showLibraryNote(outputs);
    addRows(outputs, toolsDir.isEmpty() ? QCoreApplication::applicationDirPath() : toolsDir);
    checkTheChoice();
    showRowStates();
    showSetting();
    resize(760, 520);
}

void PortDialog::addRows(const std::optional<QList<PortOutput>> &outputs, const QString &toolsDir)
{
    // A library that cannot list its outputs still takes their settings: every form is offered.
    const QList<PortOutput> listed = outputs.value_or(QList<PortOutput>());
    const bool everyKind = !outputs;
    // The two port kinds are there with every library, found or not; the
    // others where the library knows them.
    auto wanted = [&](const QString &driver) {
        return everyKind || driver == parallelPortDriver || driver == simulatedPortDriver
            || !outputsOfDriver(listed, driver).isEmpty();
    };

    if (wanted(parallelPortDriver)) {
        auto *form = new ParallelPortForm(outputsOfDriver(listed, parallelPortDriver), this);
        connect(form, &ParallelPortForm::installDriverChosen, this, &PortDialog::installDriverChosen);
        addRow(parallelPortDriver, tr("Параллельный порт"), outputsOfDriver(listed, parallelPortDriver), form);
    }
    if (wanted(simulatedPortDriver)) {
        const QList<PortOutput> simulated = outputsOfDriver(listed, simulatedPortDriver);
        addRow(simulatedPortDriver, tr("Имитация порта"), simulated,
               new SimulatedPortForm(simulatedFileOf(simulated), toolsDir, this));
    }
    if (wanted(artNetDriver)) {
        const QList<PortOutput> artNet = outputsOfDriver(listed, artNetDriver);
        ArtNetForm::Discovery discover;
        if (library.discoversArtNet())
            discover = [library = library](int milliseconds) { return library.discoverArtNet({}, milliseconds); };
        addRow(artNetDriver, tr("Art-Net"), artNet, new ArtNetForm(artNetBroadcasts(artNet), discover, this));
    }
    if (wanted(sacnDriver))
        addRow(sacnDriver, tr("sACN (E1.31)"), outputsOfDriver(listed, sacnDriver), new SacnForm(sacnSourceName(), this));
    if (wanted(usbDmxDriver)) {
        const QList<PortOutput> interfaces = outputsOfDriver(listed, usbDmxDriver);
        addRow(usbDmxDriver, tr("USB-DMX"), interfaces, new UsbDmxForm(interfaces, this));
    }

    // Kinds this program has no form for, as the library lists them.
    QStringList known{parallelPortDriver, simulatedPortDriver, artNetDriver, sacnDriver, usbDmxDriver};
    for (const PortOutput &output : listed) {
        if (known.contains(output.driver))
            continue;
        known << output.driver;
        const QList<PortOutput> ofDriver = outputsOfDriver(listed, output.driver);
        addRow(output.driver, tr("Выход драйвера %1").arg(output.driver), ofDriver, new OtherOutputForm(ofDriver, this));
    }
    if (!rows.isEmpty())
        kindList->setCurrentRow(0);
}

void PortDialog::addRow(const QString &driver, const QString &title, const QList<PortOutput> &outputs,
                        OutputForm *form)
{
    auto *item = new QListWidgetItem(title, kindList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    forms->addWidget(form);
    connect(form, &OutputForm::changed, this, &PortDialog::showSetting);
    rows.append({driver, title, outputs, form, item});
}

// Lights the lamps of the selected row's output, on a thread of its own: the
// test takes about two seconds, and an Art-Net poll's second after.
void PortDialog::testSelectedOutput()
{
    const int index = kindList->currentRow();
    if (index < 0 || index >= rows.size())
        return;
    const Row &row = rows.at(index);
    const QString setting = row.form->setting();
    if (setting.isEmpty()) {
        testResult->setText(tr("%1: %2").arg(row.title, row.form->problem()));
        return;
    }
    testButton->setEnabled(false);
    testResult->setText(tr("Лампы %1 загораются по очереди…").arg(setting));
    runOffThread(
        this, [library = library, setting] { return library.testOutput(setting, testMilliseconds); },
        [this, setting](const std::optional<PortOutputTest> &test) { showTestResult(setting, test); });
}

void PortDialog::showTestResult(const QString &setting, const std::optional<PortOutputTest> &test)
{
    testButton->setEnabled(true);
    if (!test)
        testResult->setText(tr("Драйвер порта не умеет проверять выходы."));
    else if (test->problem)
        testResult->setText(tr("Проверка %1 не удалась: %2").arg(setting, portProblemFix(*test->problem)));
    else if (test->polled && test->answered == 0)
        testResult->setText(tr("Лампы %1 загорелись по очереди, но на опрос Art-Net (ArtPoll) по адресу %2 никто не "
                               "ответил: узел выключен, он в другой сети или это не узел Art-Net.")
                                .arg(setting, *test->polled));
    else if (test->polled)
        testResult->setText(tr("Лампы %1 загорелись по очереди; на опрос Art-Net ответило узлов: %2.")
                                .arg(setting)
                                .arg(test->answered));
    else
        testResult->setText(tr("Лампы %1 загорелись по очереди.").arg(setting));
}

// The rows of the stored choice are checked, else those of the output that
// plays, each form filled from its part of the setting.
void PortDialog::checkTheChoice()
{
    if (!state)
        return;
    const QString choice = state->stored.value_or(state->setting);
    const QSignalBlocker quiet(kindList);
    bool selected = false;
    for (const QString &part : separateOutputs(choice)) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&part](Row &candidate) {
            return candidate.item->checkState() == Qt::Unchecked && candidate.form->load(part);
        });
        if (row == rows.end())
            continue;
        row->item->setCheckState(Qt::Checked);
        if (!selected) {
            kindList->setCurrentItem(row->item);
            forms->setCurrentWidget(row->form);
            selected = true;
        }
    }
}

bool PortDialog::rowPlays(const Row &row) const
{
    auto marked = [](const Row &some) {
        return std::any_of(some.outputs.cbegin(), some.outputs.cend(), [](const PortOutput &o) { return o.playing; });
    };
    if (marked(row))
        return true;
    // A library may mark none: then what the state says plays.
    if (std::any_of(rows.cbegin(), rows.cend(), marked) || !state || state->problem || state->setting.isEmpty())
        return false;
    const QStringList parts = separateOutputs(state->setting);
    return std::any_of(parts.cbegin(), parts.cend(), [&row](const QString &part) { return row.form->takes(part); });
}

void PortDialog::showRowStates()
{
    for (const Row &row : rows) {
        QString shown;
        const bool plays = rowPlays(row);
        if (plays)
            shown = tr("▶ играет сейчас");
        else if (std::any_of(row.outputs.cbegin(), row.outputs.cend(), [](const PortOutput &o) { return o.usable; }))
            shown = tr("можно использовать");
        else if (!row.outputs.isEmpty())
            shown = outputAvailability(row.outputs.first());
        else if (!row.form->problem().isEmpty())
            shown = tr("нельзя использовать: %1").arg(row.form->problem());
        row.item->setText(shown.isEmpty() ? row.title : row.title + QLatin1Char('\n') + shown);
        QFont font = row.item->font();
        font.setBold(plays);
        row.item->setFont(font);
    }
}

void PortDialog::showSetting()
{
    QStringList settings;
    QString problem;
    for (const Row &row : rows) {
        if (row.item->checkState() != Qt::Checked)
            continue;
        const QString rowProblem = row.form->problem();
        if (!rowProblem.isEmpty() && problem.isEmpty())
            problem = tr("%1: %2").arg(row.title, rowProblem);
        settings << row.form->setting();
    }
    if (settings.isEmpty())
        problem = tr("Отметьте выход, который должен играть; можно несколько.");
    settingView->setText(problem.isEmpty() ? joinedOutputs(settings) : QString());
    settingProblem->setText(problem);
    settingProblem->setVisible(!problem.isEmpty());
    storeButton->setEnabled(library.storesChoice() && problem.isEmpty());
}

void PortDialog::showState()
{
    state = library.state();
    showStoredChoice();
}

void PortDialog::showLibraryNote(const std::optional<QList<PortOutput>> &outputs)
{
    if (!library.listsOutputs()) {
        libraryNote->setText(library.storesChoice()
                                 ? tr("Этот драйвер порта не умеет перечислять свои выходы; настройте выход сами.")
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
    else if (playNow)
        libraryNote->setText(tr("Выходы, которые видит драйвер порта. Отметьте те, что должны играть (можно "
                                "несколько), настройте их и нажмите «Запомнить выбор»: выбор заиграет сразу и "
                                "при следующих запусках программы."));
    else
        libraryNote->setText(tr("Выходы, которые видит драйвер порта. Отметьте те, что должны играть (можно "
                                "несколько), настройте их и нажмите «Запомнить выбор»: выбор заиграет со "
                                "следующего запуска программы."));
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

void PortDialog::storeChoice()
{
    const QString setting = settingView->text();
    resultLabel->show();
    if (setting.isEmpty()) {
        resultLabel->setText(settingProblem->text());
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
    if (playNow) {
        const QString problem = playNow(setting);
        if (problem.isEmpty()) {
            showPlayed(setting);
            return;
        }
        resultLabel->setText(tr("Выбор %1 сохранён, но сейчас не заиграл: %2. Он заиграет при следующем запуске "
                                "программы. Перезапустить программу сейчас?")
                                 .arg(setting, problem));
    } else {
        resultLabel->setText(state && state->environmentOverrides
                                 ? tr("Выбор %1 сохранён, но пока задана переменная окружения DLPORTIO_PORT, играет "
                                      "её выход, и после перезапуска тоже.")
                                       .arg(setting)
                                 : tr("Выбор %1 сохранён. Он заиграет при следующем запуске программы. Перезапустить "
                                      "программу сейчас?")
                                       .arg(setting));
    }
    restartNowButton->show();
    restartLaterButton->show();
}

// The choice plays: the rows say so, as the library now tells it.
void PortDialog::showPlayed(const QString &setting)
{
    resultLabel->setText(state && state->environmentOverrides
                             ? tr("Выбор %1 сохранён и играет. После перезапуска, пока задана переменная окружения "
                                  "DLPORTIO_PORT, заиграет её выход.")
                                   .arg(setting)
                             : tr("Выбор %1 сохранён и играет.").arg(setting));
    restartNowButton->hide();
    restartLaterButton->hide();
    // The engine switches at its next tick: what plays is the choice, not
    // what the library marked a moment ago.
    for (Row &row : rows) {
        for (PortOutput &output : row.outputs)
            output.playing = false;
    }
    if (!state)
        state = PortLibraryState{};
    state->setting = setting;
    state->problem.reset();
    showRowStates();
}
