#include "ui/remotecontrols.h"

#include "engine/sharedstate.h"
#include "ui/language.h"
#include "ui/remotedialog.h"
#include "ui/statusnote.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkInterface>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The machine's addresses that a phone could reach: not the loopback, not an
// IPv6 link-local address (a browser cannot open one without its scope).
QStringList reachableAddresses()
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.isLinkLocal())
            continue;
        if (address.protocol() == QAbstractSocket::IPv4Protocol || address.protocol() == QAbstractSocket::IPv6Protocol)
            addresses.append(address.toString());
    }
    return addresses;
}

} // namespace

// What the server may ask of the program, on the window's thread.
class RemoteControls::ProgramHost : public remote::Host
{
public:
    explicit ProgramHost(RemoteControls &controls) : controls(controls) {}

    SharedState &sharedState() override { return ::sharedState; }

    // The window's own effect list: the built-in effects, then the operator's.
    std::vector<std::string> effectNames() override
    {
        std::vector<std::string> names;
        if (const auto *effects = controls.window->findChild<QComboBox *>(QStringLiteral("comboBox"))) {
            for (int i = 0; i < effects->count(); ++i)
                names.push_back(effects->itemText(i).toStdString());
        }
        return names;
    }

    bool soundSyncOn() override { return controls.soundSync.isOn && controls.soundSync.isOn(); }
    void switchSoundSync(bool on) override
    {
        if (controls.soundSync.switchOn)
            controls.soundSync.switchOn(on);
    }
    std::int64_t soundSyncPulses() override { return controls.soundSync.pulses ? controls.soundSync.pulses() : 0; }

    bool english() override
    {
        const auto *language = controls.window->findChild<LanguageSwitch *>();
        return language && language->current() == Language::English;
    }

    void devicesChanged(const std::vector<remote::PairedDevice> &devices) override { controls.devicesChanged(devices); }
    void codeChanged(const std::string &code) override { controls.codeChanged(code); }
    void addressBlocked(const std::string &address, int seconds) override { controls.addressBlocked(address, seconds); }
    void pairingPaused(int seconds) override { controls.pairingPaused(seconds); }
    void pagesChanged(int devices) override { controls.pagesChanged(devices); }

private:
    RemoteControls &controls;
};

RemoteControls::RemoteControls(QMainWindow *window, SoundSyncAccess soundSync, QStringList moduleDirectories)
    : QObject(window), window(window), soundSync(std::move(soundSync)), loader(std::move(moduleDirectories)),
      noteTimer(new QTimer(this))
{
    action = new QAction(window);
    action->setObjectName(QStringLiteral("remoteControlAction"));
    connect(action, &QAction::triggered, this, &RemoteControls::openDialog);
    // In the Settings menu, after sound sync's entry.
    if (QMenu *settingsMenu = window->findChild<QMenu *>(QStringLiteral("menu_3"))) {
        const QList<QAction *> actions = settingsMenu->actions();
        const auto soundSyncEntry = std::find_if(actions.begin(), actions.end(), [](const QAction *entry) {
            return entry->objectName() == QLatin1String("soundSyncAction");
        });
        settingsMenu->insertAction(soundSyncEntry == actions.end() ? actions.value(0) : actions.value(int(soundSyncEntry - actions.begin()) + 1),
                                   action);
    } else {
        window->addAction(action);
    }
    window->installEventFilter(this);
    retranslate();

    noteTimer->setSingleShot(true);
    connect(noteTimer, &QTimer::timeout, this, &RemoteControls::showBlockedNote);
    choice = storedRemoteChoice();
}

RemoteControls::~RemoteControls()
{
    delete dialog;
    // The server lets go of a key a page holds before the module's code goes.
    remoteServer.reset();
}

bool RemoteControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void RemoteControls::retranslate()
{
    action->setText(tr("Удалённое управление…"));
    showBlockedNote();
    showState();
}

bool RemoteControls::ensureServer()
{
    if (remoteServer)
        return true;
    const remote::CreateFunction create = loader.create();
    if (!create)
        return false;
    host = std::make_unique<ProgramHost>(*this);
    remoteServer.reset(create(host.get(), &choice.devices, remote::interfaceVersion));
    return remoteServer != nullptr;
}

void RemoteControls::begin(bool forThisRun, const QString &address, int port)
{
    if (!forThisRun && !choice.on)
        return;
    if (!ensureServer()) {
        std::fprintf(stderr, "Lumora: remote control is not available: the module lumora-remote cannot be loaded: %s\n",
                     qPrintable(loader.error().replace(QLatin1Char('\n'), QLatin1String("; "))));
        return;
    }
    remote::ListenChoice listenChoice = choice.listenChoice();
    if (forThisRun && !address.isEmpty()) {
        listenChoice.addresses = {address.toStdString()};
        listenChoice.port = port;
    }
    listen(listenChoice);
    printing = forThisRun;
    if (printing && listenProblem.isEmpty())
        printAddressAndCode();
}

void RemoteControls::listen(const remote::ListenChoice &listenChoice)
{
    listenProblem = QString::fromStdString(remoteServer->listen(listenChoice));
    if (!listenProblem.isEmpty())
        std::fprintf(stderr, "Lumora: remote control: %s\n", qPrintable(listenProblem));
    showInDialog();
    showState();
}

// The person who started the program with --remote reads these, and no one
// else: the code goes nowhere but standard output.
void RemoteControls::printAddressAndCode()
{
    const std::string code = remoteServer->code();
    for (const std::string &url : remoteServer->pageUrls())
        std::printf("Lumora remote control: %s  (pairing link %s#%s)\n", url.c_str(), url.c_str(), code.c_str());
    printCode(code);
}

// Every code that can pair, each once: the one the dialog made on opening
// too, or the code printed before would stop working unannounced.
void RemoteControls::printCode(const std::string &code)
{
    if (code == printedCode)
        return;
    printedCode = code;
    std::printf("Lumora pairing code: %s (valid for 5 minutes)\n", code.c_str());
    std::fflush(stdout);
}

void RemoteControls::openDialog()
{
    if (!dialog) {
        dialog = new RemoteDialog(window);
        connect(dialog, &RemoteDialog::switched, this, &RemoteControls::switchOn);
        connect(dialog, &RemoteDialog::portChosen, this, &RemoteControls::choosePort);
        connect(dialog, &RemoteDialog::addressesChosen, this, &RemoteControls::chooseAddresses);
        connect(dialog, &RemoteDialog::forgetWanted, this, &RemoteControls::forget);
    }
    if (ensureServer()) {
        remoteServer->newCode();  // a new code each time the dialog opens
        showInDialog();
    } else {
        dialog->showModuleMissing(loader.error());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void RemoteControls::showInDialog()
{
    if (!dialog || !remoteServer)
        return;
    dialog->showChoice(remoteServer->listening() || choice.on, choice.port);
    dialog->showAddresses(reachableAddresses(), choice.addresses);
    dialog->showListening(remoteServer->listening() ? remoteServer->pageUrls() : std::vector<std::string>{},
                          listenProblem);
    dialog->showDevices(remoteServer->devices());
    showCodeInDialog();
    showBlockedNote();
}

void RemoteControls::showCodeInDialog()
{
    if (!dialog || !remoteServer || !remoteServer->listening())
        return;
    const std::vector<std::string> urls = remoteServer->pageUrls();
    const std::string code = remoteServer->code();
    // The QR code carries an address that a phone can reach, if there is one.
    const auto reachable = std::find_if(urls.begin(), urls.end(), [](const std::string &url) {
        return !onlyForThisComputer(QString::fromStdString(url));
    });
    const std::string link = urls.empty() ? std::string() : (reachable != urls.end() ? *reachable : urls.front()) + "#" + code;
    dialog->showCode(QString::fromStdString(code), remoteServer->codeValidForMs(), QString::fromStdString(link),
                     remoteServer->qrCode(link));
}

void RemoteControls::switchOn(bool on)
{
    choice.on = on;
    store();
    listenProblem.clear();
    if (!ensureServer())
        return;
    if (on)
        listen(choice.listenChoice());
    else
        remoteServer->stop();
    showInDialog();
    showState();
}

void RemoteControls::choosePort(int port)
{
    if (port == choice.port)
        return;
    choice.port = port;
    store();
    if (remoteServer && remoteServer->listening())
        listen(choice.listenChoice());
}

void RemoteControls::chooseAddresses(const QStringList &addresses)
{
    choice.addresses = addresses;
    store();
    if (remoteServer && remoteServer->listening())
        listen(choice.listenChoice());
}

void RemoteControls::forget(const QString &id)
{
    if (remoteServer)
        remoteServer->forget(id.toStdString());
}

void RemoteControls::store()
{
    if (!storeRemoteChoice(choice))
        window->statusBar()->showMessage(tr("Не удалось сохранить настройки удалённого управления"), 5000);
}

void RemoteControls::devicesChanged(const std::vector<remote::PairedDevice> &devices)
{
    choice.devices = devices;
    store();
    if (dialog)
        dialog->showDevices(devices);
}

void RemoteControls::codeChanged(const std::string &code)
{
    if (printing)
        printCode(code);
    showCodeInDialog();
}

void RemoteControls::addressBlocked(const std::string &address, int seconds)
{
    blockedUntil.insert(QString::fromStdString(address), QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000);
    showBlockedNote();
}

void RemoteControls::pairingPaused(int seconds)
{
    pausedUntil = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    showBlockedNote();
}

void RemoteControls::pagesChanged(int devices)
{
    devicesConnected = devices;
    showState();
}

// One note for every address that waits, and for everybody's wait, gone
// when the last one is over. Drawn only when its text changes: a flood of
// wrong codes is answered on this thread too.
void RemoteControls::showBlockedNote()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto secondsUntil = [now](qint64 end) { return (end - now + 999) / 1000; };
    QStringList notes;
    qint64 nextEnd = 0;
    if (pausedUntil > now) {
        notes.append(tr("Удалённое управление: слишком много неверных кодов со всех адресов; коды не проверяются ещё %1 с.")
                         .arg(secondsUntil(pausedUntil)));
        nextEnd = pausedUntil;
    }
    for (auto it = blockedUntil.begin(); it != blockedUntil.end();) {
        if (it.value() <= now) {
            it = blockedUntil.erase(it);
            continue;
        }
        notes.append(tr("Удалённое управление: с адреса %1 пять раз ввели неверный код; он ждёт %2 с.")
                         .arg(it.key())
                         .arg(secondsUntil(it.value())));
        nextEnd = nextEnd == 0 ? it.value() : std::min(nextEnd, it.value());
        ++it;
    }
    if (nextEnd != 0)
        noteTimer->start(int(std::clamp<qint64>(nextEnd - now, 1, 60000)));
    if (dialog)
        dialog->showBlocked(notes);
    if (notes.isEmpty() && !noteLabel)
        return;
    if (!noteLabel)
        noteLabel = StatusNote::add(window->statusBar(), QStringLiteral("remoteNoteLabel"));
    const QString text = notes.join(QLatin1Char(' '));
    if (text == noteLabel->text())
        return;
    noteLabel->say(text, notes.join(QLatin1Char('\n')));
}

// While remote control is on, a mark at the bar's right end says so, and
// how many paired devices have the page open now.
void RemoteControls::showState()
{
    const bool on = remoteServer && remoteServer->listening();
    if (!on && !stateLabel)
        return;
    if (!stateLabel) {
        stateLabel = new QLabel(window->statusBar());
        stateLabel->setObjectName(QStringLiteral("remoteOnLabel"));
        window->statusBar()->addPermanentWidget(stateLabel);
    }
    stateLabel->setVisible(on);
    if (!on)
        return;
    QStringList urls;
    bool onlyHere = true;
    for (const std::string &url : remoteServer->pageUrls()) {
        urls.append(QString::fromStdString(url));
        onlyHere = onlyHere && onlyForThisComputer(urls.last());
    }
    if (devicesConnected > 0)
        stateLabel->setText(tr("Пульт включён, подключено устройств: %1").arg(devicesConnected));
    else if (onlyHere)
        stateLabel->setText(tr("Пульт включён, только для этого компьютера"));
    else
        stateLabel->setText(tr("Пульт включён"));
    stateLabel->setToolTip(plainToolTip(tr("Страница пульта: %1").arg(urls.join(QStringLiteral(", ")))));
}
