// The port dialog against a library's answers (fake exports): what each
// kind's row shows for each reason, which row plays, the rows and forms that
// the stored choice fills, the note that DLPORTIO_PORT wins, storing a choice
// made in the forms, a library with only the two port functions, and the
// restart that makes a stored choice play now.

#include "loader/portlibraryinfo.h"
#include "engine/sharedstate.h"
#include "port/dlportioinfo.h"
#include "tests/ui/visibletexts.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/portdialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QThread>

#include <cstring>

namespace {

// What the fake library answers; each test sets what it needs.
struct FakeLibrary
{
    QByteArray state;
    QByteArray outputs;
    int storeResult = 0;
    QByteArray storeMessage;
    QStringList storedSettings;
    int testResult = 0;
    QByteArray testText = "lit=1\n";
    QStringList testedSettings;
    Qt::HANDLE testedOn = nullptr;
    QByteArray discovered;
    bool discoveredMoreThanRoom = false;  // the whole answer was longer than the buffer
};
FakeLibrary fake;

int copyOut(const QByteArray &text, char *buffer, size_t size)
{
    if (buffer && size > 0) {
        const size_t length = std::min(size - 1, size_t(text.size()));
        std::memcpy(buffer, text.constData(), length);
        buffer[length] = '\0';
    }
    return int(text.size());
}

int describeState(char *buffer, size_t size) { return copyOut(fake.state, buffer, size); }
int listOutputs(char *buffer, size_t size) { return copyOut(fake.outputs, buffer, size); }
int storeChoice(const char *setting, char *message, size_t size)
{
    fake.storedSettings << QString::fromUtf8(setting);
    copyOut(fake.storeMessage, message, size);
    return fake.storeResult;
}

int testOutput(const char *setting, int milliseconds, char *buffer, size_t size)
{
    fake.testedSettings << QStringLiteral("%1 %2").arg(QString::fromUtf8(setting)).arg(milliseconds);
    fake.testedOn = QThread::currentThreadId();
    copyOut(fake.testText, buffer, size);
    return fake.testResult;
}

int discoverArtNet(const char *, int, char *buffer, size_t size)
{
    const int length = copyOut(fake.discovered, buffer, size);
    return fake.discoveredMoreThanRoom ? int(size) + length : length;
}

PortLibraryInfo fullLibrary()
{
    PortLibraryInfo library(describeState, listOutputs, storeChoice);
    library.setTestOutput(testOutput);
    library.setDiscoverArtNet(discoverArtNet);
    return library;
}

const QByteArray playingSim = "setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nsource=automatic\n"
                              "config-file=/home/u/.config/DLPortIO/port.conf\nusable=1\n";
// An unusable output for each reason code the library has, with the code's
// arguments and an English detail line that a Russian window must not show.
QByteArray everyKnownReason()
{
    const QList<QPair<const char *, QByteArray>> reasons{
        {DLPORTIO_REASON_NO_PERMISSION, "device=/dev/parport5\ngroup=lp\nsystem-error=Permission denied"},
        {DLPORTIO_REASON_NO_PPDEV_MODULE, "device=/dev/parport5"},
        {DLPORTIO_REASON_HELD_BY, "device=/dev/parport5\nholder=cups (pid 812)"},
        {DLPORTIO_REASON_NOT_FOUND, "device=/dev/parport5"},
        {DLPORTIO_REASON_CANNOT_OPEN, "device=/dev/parport5\nsystem-error=Is a directory"},
        {DLPORTIO_REASON_CANNOT_CLAIM, "device=/dev/parport5\nsystem-error=Inappropriate ioctl for device"},
        {DLPORTIO_REASON_UNSAFE_FILE, "file=/run/x.sim"},
        {DLPORTIO_REASON_NOT_A_PORT_FILE, "file=/run/x.sim"},
        {DLPORTIO_REASON_NO_SPACE, "file=/run/x.sim\nsystem-error=No space left on device"},
        {DLPORTIO_REASON_FILE_SHRUNK, "file=/run/x.sim"},
        {DLPORTIO_REASON_BAD_SETTING, "form=sacn:HOST"},
        {DLPORTIO_REASON_NOT_IPV4, "address=10.0.0.500\nform=artnet:HOST"},
        {DLPORTIO_REASON_NO_SOCKET, "system-error=Too many open files"},
        {DLPORTIO_REASON_NO_NETWORK_INTERFACE, ""},
        {DLPORTIO_REASON_NO_MULTICAST_INTERFACE, ""},
        {DLPORTIO_REASON_NO_FTDI_INTERFACE, ""},
    };
    QByteArray outputs;
    for (const auto &[reason, arguments] : reasons) {
        outputs += "setting=out:" + QByteArray(reason) + "\ndriver=" + QByteArray(reason) + "\nusable=0\nreason="
            + reason + "\ndetail=the library's English line\n" + arguments + "\n\n";
    }
    return outputs;
}

const QByteArray twoOutputs = "setting=/dev/parport0\ndriver=ppdev\nusable=1\ndetail=parallel port\n\n"
                              "setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nusable=1\n"
                              "detail=the simulated port in /run/user/1000/DLPortIO.sim\n";

// The two port kinds, and Art-Net to a node by its address.
const QByteArray outputsWithArtNet = twoOutputs + "\n\nsetting=artnet:HOST\ndriver=artnet\nusable=1\n";

template<typename T>
T *part(QWidget *dialog, const char *name)
{
    return child<T>(dialog, name);
}

// The rows, each its title and, on a second line, whether it plays or can be used.
QStringList rowTexts(QWidget *dialog)
{
    QStringList texts;
    auto *list = part<QListWidget>(dialog, "outputKinds");
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QListWidgetItem *row(QWidget *dialog, const QString &title)
{
    auto *list = part<QListWidget>(dialog, "outputKinds");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().section(QLatin1Char('\n'), 0, 0) == title)
            return list->item(i);
    }
    return nullptr;
}

// Shows the form of the row of that title.
void showRow(QWidget *dialog, const QString &title)
{
    QListWidgetItem *item = row(dialog, title);
    QVERIFY2(item, qPrintable(title));
    part<QListWidget>(dialog, "outputKinds")->setCurrentItem(item);
}

// Plays (or not) the row of that title, and shows its form.
void setRowChecked(QWidget *dialog, const QString &title, bool checked)
{
    showRow(dialog, title);
    if (QListWidgetItem *item = row(dialog, title))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList checkedRows(QWidget *dialog)
{
    QStringList titles;
    auto *list = part<QListWidget>(dialog, "outputKinds");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            titles << list->item(i)->text().section(QLatin1Char('\n'), 0, 0);
    }
    return titles;
}

const QString parallelPort = QStringLiteral("Параллельный порт");
const QString simulatedPort = QStringLiteral("Имитация порта");

} // namespace

class WindowPortDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void showsEachKindsState_data();
    void showsEachKindsState();
    void marksThePlayingRow_data();
    void marksThePlayingRow();
    void fillsTheFormsFromTheChoice_data();
    void fillsTheFormsFromTheChoice();
    void saysThatTheEnvironmentWins();
    void showsTheStoredChoice();
    void saysWhyASettingIsPassedOver_data();
    void saysWhyASettingIsPassedOver();
    void russianHasNoEnglishOfTheLibrary();
    void storesTheChoice_data();
    void storesTheChoice();
    void playsTheChoiceAtOnce_data();
    void playsTheChoiceAtOnce();
    void testsTheSelectedOutput_data();
    void testsTheSelectedOutput();
    void offersTheDriverInstaller();
    void saysThatTheNodeListIsCut_data();
    void saysThatTheNodeListIsCut();
    void twoFunctionLibrary();
    void windowWithoutLibraryOpensTheDialog();
    void restartNow_data();
    void restartNow();
    void restartLater();
    void englishHasNoRussianLeft();

private:
    std::unique_ptr<SettingsSandbox> sandbox;
};

void WindowPortDialogTest::initTestCase()
{
    sandbox = std::make_unique<SettingsSandbox>();
    QVERIFY(sandbox->isValid());
}

void WindowPortDialogTest::init()
{
    fake = FakeLibrary{};
    fake.state = playingSim;
    sandbox->clear();
}

void WindowPortDialogTest::showsEachKindsState_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("shown");  // the row of the block's kind

    const QString lpFix = QStringLiteral("нельзя использовать: нет прав на устройство: добавьте пользователя в группу "
                                         "lp и войдите в систему снова (или «Файл → Установить драйвер»)");
    QTest::newRow("usable real port") << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=1\ndetail=parallel port")
                                      << QStringLiteral("Параллельный порт\nможно использовать");
    QTest::newRow("no permission")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=no-permission\ndetail=join lp\n"
                      "device=/dev/parport0\ngroup=lp")
        << QStringLiteral("Параллельный порт\n") + lpFix;
    QTest::newRow("no ppdev")
        << QByteArray("setting=/dev/parport1\ndriver=ppdev\nusable=0\nreason=no-ppdev-module\ndetail=modprobe")
        << QStringLiteral("Параллельный порт\nнельзя использовать: не загружен модуль ядра ppdev: "
                          "выполните «sudo modprobe ppdev» (или «Файл → Установить драйвер»)");
    QTest::newRow("held")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=held-by\nholder=cups (pid 812)\ndetail=x")
        << QStringLiteral("Параллельный порт\nнельзя использовать: его держит cups (pid 812); закройте эту программу");
    QTest::newRow("one port held, another free: the row can be used")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=held-by\nholder=cups\n\n"
                      "setting=/dev/parport1\ndriver=ppdev\nusable=1")
        << QStringLiteral("Параллельный порт\nможно использовать");
    QTest::newRow("no port found at all") << QByteArray("setting=sim:/tmp/p.sim\ndriver=sim\nusable=1")
                                          << QStringLiteral("Параллельный порт\nнельзя использовать: драйвер порта не "
                                                            "нашёл ни одного параллельного порта");
    QTest::newRow("no space")
        << QByteArray("setting=sim:/full/p.sim\ndriver=sim\nusable=0\nreason=no-space\ndetail=disk full")
        << QStringLiteral("Имитация порта\nнельзя использовать: не хватает места для файла имитации порта");
    QTest::newRow("file shrunk")
        << QByteArray("setting=sim:/tmp/p.sim\ndriver=sim\nusable=0\nreason=file-shrunk")
        << QStringLiteral("Имитация порта\nнельзя использовать: файл имитации порта укорочен (его обрезали, или "
                          "файловая система переполнена)");
    QTest::newRow("unknown reason: the library's words")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=kernel-says-no\n"
                      "detail=the kernel refused the port: try a reboot")
        << QStringLiteral("Параллельный порт\nнельзя использовать: the kernel refused the port: try a reboot");
    QTest::newRow("a driver without a form, usable")
        << QByteArray("setting=dmx:usb0\ndriver=usbdmx\nusable=1") << QStringLiteral("Выход драйвера usbdmx\nможно "
                                                                                    "использовать");
    QTest::newRow("a driver without a form, unusable for an unknown reason: its words once")
        << QByteArray("setting=midi:1\ndriver=midi\nusable=0\nreason=no-network\ndetail=no MIDI port is there")
        << QStringLiteral("Выход драйвера midi\nнельзя использовать: no MIDI port is there");
    QTest::newRow("no FTDI interface plugged in")
        << QByteArray("setting=dmxusb:/dev/ttyUSBn\ndriver=dmxusb\nusable=0\nreason=no-ftdi-interface\n"
                      "detail=no FTDI USB-DMX interface is plugged in")
        << QStringLiteral("USB-DMX\nнельзя использовать: не подключён ни один интерфейс USB-DMX на микросхеме FTDI");
    QTest::newRow("an FTDI interface without the group dialout")
        << QByteArray("setting=dmxusb:/dev/ttyUSB0\ndriver=dmxusb\nusable=0\nreason=no-permission\n"
                      "detail=cannot be opened by this user\ndevice=/dev/ttyUSB0\ngroup=dialout")
        << QStringLiteral("USB-DMX\nнельзя использовать: нет прав на устройство: добавьте пользователя в группу "
                          "dialout и войдите в систему снова");
    QTest::newRow("sACN multicast without an interface that takes it")
        << QByteArray("setting=sacn:multicast\ndriver=sacn\nusable=0\nreason=no-multicast-interface\n"
                      "detail=sACN multicast: no network interface that takes multicast is up")
        << QStringLiteral("sACN (E1.31)\nнельзя использовать: ни один включённый сетевой интерфейс не передаёт "
                          "групповую рассылку (multicast)");
    QTest::newRow("Art-Net") << QByteArray("setting=artnet:HOST\ndriver=artnet\nusable=1\ndetail=Art-Net to one node")
                             << QStringLiteral("Art-Net\nможно использовать");
}

// Each kind is one row, whatever its driver; the library's outputs of that
// kind decide what the row says.
void WindowPortDialogTest::showsEachKindsState()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, shown);
    fake.outputs = block;
    fake.state = "setting=midi:9\ndriver=midi\nusable=1\n";  // none of these plays
    PortDialog dialog(fullLibrary());
    const QStringList texts = rowTexts(&dialog);
    QVERIFY2(texts.contains(shown), qPrintable(texts.join(QStringLiteral(" | "))));
    // The port kinds are rows with every library; the others where the library lists them.
    QCOMPARE(texts.at(0).section(QLatin1Char('\n'), 0, 0), parallelPort);
    QCOMPARE(texts.at(1).section(QLatin1Char('\n'), 0, 0), simulatedPort);
}

void WindowPortDialogTest::marksThePlayingRow_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("outputs");
    QTest::addColumn<QStringList>("marked");

    QTest::newRow("the library's mark")
        << playingSim
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=1\nplaying=1\n\n"
                      "setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nusable=1\n")
        << QStringList{parallelPort};
    QTest::newRow("no mark: the state's setting") << playingSim << twoOutputs << QStringList{simulatedPort};
    QTest::newRow("two that play together")
        << QByteArray("setting=/dev/parport0+artnet:10.0.0.5\ndriver=combined\nusable=1\n")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=1\n\n"
                      "setting=artnet:10.0.0.5\ndriver=artnet\nusable=1\n")
        << QStringList{parallelPort, QStringLiteral("Art-Net")};
    QTest::newRow("the state's output cannot be used")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=held-by\nholder=cups\n") << twoOutputs
        << QStringList();
}

void WindowPortDialogTest::marksThePlayingRow()
{
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, outputs);
    QFETCH(QStringList, marked);
    fake.state = state;
    fake.outputs = outputs;
    PortDialog dialog(fullLibrary());
    auto *list = part<QListWidget>(&dialog, "outputKinds");
    QStringList shownPlaying;
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        const bool plays = text.endsWith(QStringLiteral("\n▶ играет сейчас"));
        QCOMPARE(list->item(i)->font().bold(), plays);
        if (plays)
            shownPlaying << text.section(QLatin1Char('\n'), 0, 0);
    }
    QCOMPARE(shownPlaying, marked);
}

void WindowPortDialogTest::fillsTheFormsFromTheChoice_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("setting");  // what the forms make of it

    const QByteArray plays = "setting=sim:/run/s.sim\ndriver=sim\nconfig-file=/c/port.conf\nusable=1\n";
    QTest::newRow("nothing stored: what plays") << plays << QStringList{simulatedPort}
                                               << QStringLiteral("sim:/run/s.sim");
    QTest::newRow("the stored choice, not what plays")
        << plays + "stored=/dev/parport0+artnet:10.0.0.5?universe=300&channel=17&level=128\n"
        << QStringList{parallelPort, QStringLiteral("Art-Net")}
        << QStringLiteral("/dev/parport0+artnet:10.0.0.5?universe=300&channel=17&level=128");
    QTest::newRow("every DMX kind, options in any order")
        << plays + "stored=sim:/x.sim+sacn:192.168.1.20?priority=120&universe=7&indicators=1+"
                   "dmxusb:/dev/ttyUSB0?level=9+artnet:192.0.2.255:6455?universe=3\n"
        << QStringList{simulatedPort, QStringLiteral("Art-Net"), QStringLiteral("sACN (E1.31)"), QStringLiteral("USB-DMX")}
        << QStringLiteral("sim:/x.sim+artnet:192.0.2.255:6455?universe=3+sacn:192.168.1.20?universe=7&indicators=1&"
                          "priority=120+dmxusb:/dev/ttyUSB0?level=9");
}

// The rows of the stored choice are checked and their forms filled from it,
// so that storing again without a change stores the same outputs.
void WindowPortDialogTest::fillsTheFormsFromTheChoice()
{
    QFETCH(QByteArray, state);
    QFETCH(QStringList, checked);
    QFETCH(QString, setting);
    fake.state = state;
    fake.outputs = "setting=/dev/parport0\ndriver=ppdev\nusable=1\n\nsetting=sim:/run/s.sim\ndriver=sim\nusable=1\n\n"
                   "setting=artnet:192.0.2.255\ndriver=artnet\nusable=1\n\nsetting=artnet:HOST\ndriver=artnet\nusable=1\n\n"
                   "setting=sacn:multicast\ndriver=sacn\nusable=1\n\n"
                   "setting=dmxusb:/dev/ttyUSB0\ndriver=dmxusb\nusable=1\n";
    PortDialog dialog(fullLibrary());
    QCOMPARE(checkedRows(&dialog), checked);
    QCOMPARE(part<QLineEdit>(&dialog, "settingView")->text(), setting);
    QCOMPARE(part<QLineEdit>(&dialog, "settingView")->isReadOnly(), true);
    QCOMPARE(part<QPushButton>(&dialog, "storeButton")->isEnabled(), true);
}

void WindowPortDialogTest::saysThatTheEnvironmentWins()
{
    fake.outputs = twoOutputs;
    {
        PortDialog dialog(fullLibrary());
        QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->isHidden(), true);
    }
    fake.state = "setting=/dev/parport0\ndriver=ppdev\nsource=environment\nconfig-file=/c/port.conf\n"
                 "stored=sim:/x.sim\nenvironment=/dev/parport0\nenvironment-overrides=1\nusable=1\n";
    PortDialog dialog(fullLibrary());
    auto *note = part<QLabel>(&dialog, "environmentLabel");
    QCOMPARE(note->isHidden(), false);
    QCOMPARE(note->text(), QStringLiteral("Задана переменная окружения DLPORTIO_PORT=/dev/parport0: пока она "
                                          "задана, играет её выход, а не сохранённый выбор."));

    // A choice stored meanwhile does not play after a restart either: the
    // environment is passed on.
    part<QLineEdit>(&dialog, "simulatedFile")->setText(QStringLiteral("/y.sim"));
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(part<QLabel>(&dialog, "resultLabel")->text(),
             QStringLiteral("Выбор sim:/y.sim сохранён, но пока задана переменная окружения DLPORTIO_PORT, играет её "
                            "выход, и после перезапуска тоже."));
}

void WindowPortDialogTest::showsTheStoredChoice()
{
    fake.outputs = twoOutputs;
    {
        PortDialog dialog(fullLibrary());
        QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
                 QStringLiteral("Выбор не сохранён: драйвер выбирает выход сам (файл "
                                "/home/u/.config/DLPortIO/port.conf)"));
    }
    fake.state = playingSim + "stored=/dev/parport0\n";
    PortDialog dialog(fullLibrary());
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
             QStringLiteral("Сохранённый выбор: /dev/parport0 (файл /home/u/.config/DLPortIO/port.conf)"));
}

void WindowPortDialogTest::saysWhyASettingIsPassedOver_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("stored");       // the stored choice's label
    QTest::addColumn<QString>("environment");  // the variable's label, "" hidden

    const QByteArray plays = "setting=sim:/run/s.sim\ndriver=sim\nconfig-file=/c/port.conf\nusable=1\n";
    QTest::newRow("the variable names a host")
        << plays + "environment=artnet:node.local\nenvironment-overrides=0\nenvironment-reason=not-ipv4\n"
                   "environment-detail=\"node.local\" is not an IPv4 address\nenvironment-address=node.local\n"
        << QStringLiteral("Выбор не сохранён: драйвер выбирает выход сам (файл /c/port.conf)")
        << QStringLiteral("Переменная окружения DLPORTIO_PORT=artnet:node.local задана, но не используется: "
                          "«node.local» — не адрес IPv4 (например, 10.0.0.50 или 2.255.255.255); имена здесь не "
                          "годятся.");
    QTest::newRow("the stored choice is malformed")
        << plays + "stored=sacn:multicast?universe=70000\nstored-reason=bad-setting\n"
                   "stored-detail=universe must be a whole number from 1 to 63999\nstored-form=sacn:HOST|multicast\n"
        << QStringLiteral("Сохранённый выбор sacn:multicast?universe=70000 не используется: настройка неверна; её "
                          "вид: sacn:HOST|multicast (файл /c/port.conf)")
        << QString();
    QTest::newRow("both taken as they are")
        << plays + "stored=sim:/x.sim\nenvironment=sim:/run/s.sim\nenvironment-overrides=1\n"
        << QStringLiteral("Сохранённый выбор: sim:/x.sim (файл /c/port.conf)")
        << QStringLiteral("Задана переменная окружения DLPORTIO_PORT=sim:/run/s.sim: пока она задана, играет её "
                          "выход, а не сохранённый выбор.");
}

// A variable or a stored choice that the library passed over does not play:
// the dialog says so, and why, instead of claiming it plays.
void WindowPortDialogTest::saysWhyASettingIsPassedOver()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, stored);
    QFETCH(QString, environment);
    fake.state = state;
    fake.outputs = twoOutputs;

    PortDialog dialog(fullLibrary());
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(), stored);
    QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->isHidden(), environment.isEmpty());
    if (!environment.isEmpty())
        QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->text(), environment);

    // A choice stored now is one the library took: no longer passed over.
    const QStringList rows = checkedRows(&dialog);
    for (const QString &title : rows)
        setRowChecked(&dialog, title, false);
    setRowChecked(&dialog, simulatedPort, true);
    part<QLineEdit>(&dialog, "simulatedFile")->setText(QStringLiteral("/y.sim"));
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
             QStringLiteral("Сохранённый выбор: sim:/y.sim (файл /c/port.conf)"));
}

// Whatever the library cannot use, the Russian dialog says why in Russian.
void WindowPortDialogTest::russianHasNoEnglishOfTheLibrary()
{
    fake.outputs = everyKnownReason();
    PortDialog dialog(fullLibrary());
    const QStringList rows = rowTexts(&dialog);
    QCOMPARE(rows.size(), 2 + 16);  // the two port kinds, and one driver per reason
    for (const QString &text : rows)
        QVERIFY2(!text.contains(QStringLiteral("English line")), qPrintable(text));
    // Each reason's row, and the parallel port's: none found.
    QCOMPARE(rows.filter(QStringLiteral("\nнельзя использовать: ")).size(), 16 + 1);
}

void WindowPortDialogTest::storesTheChoice_data()
{
    QTest::addColumn<QString>("row");     // the one row checked
    QTest::addColumn<QString>("simFile");  // typed into the simulated port's form, when not empty
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expectedSetting");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("restartOffered");

    QTest::newRow("the parallel port") << parallelPort << QString() << 0 << QByteArray("stored in /c/port.conf")
                                       << QStringLiteral("/dev/parport0")
                                       << QStringLiteral("Выбор /dev/parport0 сохранён. Он заиграет при следующем "
                                                         "запуске программы. Перезапустить программу сейчас?")
                                       << true;
    QTest::newRow("a file typed") << simulatedPort << QStringLiteral("  /tmp/other.sim ") << 0 << QByteArray("stored")
                                  << QStringLiteral("sim:/tmp/other.sim")
                                  << QStringLiteral("Выбор sim:/tmp/other.sim сохранён. Он заиграет при следующем "
                                                    "запуске программы. Перезапустить программу сейчас?")
                                  << true;
    QTest::newRow("refused: the library's message")
        << simulatedPort << QStringLiteral("/dev/null") << -1 << QByteArray("no driver takes the setting sim:/dev/null")
        << QStringLiteral("sim:/dev/null") << QStringLiteral("Выбор не сохранён: no driver takes the setting sim:/dev/null")
        << false;
    QTest::newRow("refused without a word") << simulatedPort << QString() << -1 << QByteArray()
                                            << QStringLiteral("sim:/run/user/1000/DLPortIO.sim")
                                            << QStringLiteral("Выбор не сохранён: драйвер не сказал почему") << false;
}

void WindowPortDialogTest::storesTheChoice()
{
    QFETCH(QString, row);
    QFETCH(QString, simFile);
    QFETCH(int, result);
    QFETCH(QByteArray, message);
    QFETCH(QString, expectedSetting);
    QFETCH(QString, shown);
    QFETCH(bool, restartOffered);
    fake.outputs = twoOutputs;
    fake.storeResult = result;
    fake.storeMessage = message;

    PortDialog dialog(fullLibrary());
    setRowChecked(&dialog, simulatedPort, false);
    setRowChecked(&dialog, row, true);
    if (!simFile.isEmpty())
        part<QLineEdit>(&dialog, "simulatedFile")->setText(simFile);
    QCOMPARE(part<QPushButton>(&dialog, "restartNowButton")->isHidden(), true);
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);

    QCOMPARE(fake.storedSettings, QStringList{expectedSetting});
    QCOMPARE(part<QLabel>(&dialog, "resultLabel")->text(), shown);
    QCOMPARE(part<QPushButton>(&dialog, "restartNowButton")->isHidden(), !restartOffered);
    QCOMPARE(part<QPushButton>(&dialog, "restartLaterButton")->isHidden(), !restartOffered);
    // The library still says what it found when it chose; the dialog shows
    // what is stored now.
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
             restartOffered ? QStringLiteral("Сохранённый выбор: %1 (файл /home/u/.config/DLPortIO/port.conf)")
                                  .arg(expectedSetting)
                            : QStringLiteral("Выбор не сохранён: драйвер выбирает выход сам (файл "
                                             "/home/u/.config/DLPortIO/port.conf)"));
}

void WindowPortDialogTest::playsTheChoiceAtOnce_data()
{
    QTest::addColumn<QString>("refused");  // what playing it now says; empty: it plays
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("restartOffered");

    QTest::newRow("plays") << QString() << QStringLiteral("Выбор /dev/parport0 сохранён и играет.") << false;
    QTest::newRow("cannot play now")
        << QStringLiteral("/dev/parport0: held by cups")
        << QStringLiteral("Выбор /dev/parport0 сохранён, но сейчас не заиграл: /dev/parport0: held by cups. Он "
                          "заиграет при следующем запуске программы. Перезапустить программу сейчас?")
        << true;
}

// Where the library can change its outputs while it plays, a stored choice
// plays at once; the rows then say so.
void WindowPortDialogTest::playsTheChoiceAtOnce()
{
    QFETCH(QString, refused);
    QFETCH(QString, shown);
    QFETCH(bool, restartOffered);
    fake.outputs = twoOutputs;
    QStringList played;
    PortDialog dialog(fullLibrary(), nullptr, {}, [&](const QString &setting) {
        played << setting;
        return refused;
    });
    setRowChecked(&dialog, simulatedPort, false);
    setRowChecked(&dialog, parallelPort, true);
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(fake.storedSettings, QStringList{QStringLiteral("/dev/parport0")});
    QCOMPARE(played, QStringList{QStringLiteral("/dev/parport0")});
    QCOMPARE(part<QLabel>(&dialog, "resultLabel")->text(), shown);
    QCOMPARE(part<QPushButton>(&dialog, "restartNowButton")->isHidden(), !restartOffered);
    const QStringList rows = rowTexts(&dialog);
    QCOMPARE(rows.at(0).endsWith(QStringLiteral("▶ играет сейчас")), !restartOffered);
    QCOMPARE(rows.at(1).endsWith(QStringLiteral("▶ играет сейчас")), restartOffered);

    // A choice the library refuses to store is not played either.
    played.clear();
    fake.storeResult = -1;
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(played, QStringList());
}

void WindowPortDialogTest::testsTheSelectedOutput_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("lit") << 0 << QByteArray("lit=1\n")
                         << QStringLiteral("Лампы artnet:10.0.0.5 загорелись по очереди.");
    QTest::newRow("a node answered")
        << 0 << QByteArray("lit=1\npolled=10.0.0.5\nanswered=1\n")
        << QStringLiteral("Лампы artnet:10.0.0.5 загорелись по очереди; на опрос Art-Net ответило узлов: 1.");
    QTest::newRow("no node answered")
        << 1 << QByteArray("lit=1\npolled=10.0.0.5\nanswered=0\n")
        << QStringLiteral("Лампы artnet:10.0.0.5 загорелись по очереди, но на опрос Art-Net (ArtPoll) по адресу "
                          "10.0.0.5 никто не ответил: узел выключен, он в другой сети или это не узел Art-Net.");
    QTest::newRow("could not be had")
        << -1 << QByteArray("reason=no-socket\ndetail=no socket\nsystem-error=Too many open files\n")
        << QStringLiteral("Проверка artnet:10.0.0.5 не удалась: система не даёт сокет UDP: Too many open files");
}

// The selected row's output is tested off the window's thread, and the
// dialog says what came of it.
void WindowPortDialogTest::testsTheSelectedOutput()
{
    QFETCH(int, result);
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    fake.outputs = outputsWithArtNet;
    fake.testResult = result;
    fake.testText = text;
    PortDialog dialog(fullLibrary());
    dialog.show();
    auto *test = part<QPushButton>(&dialog, "testButton");
    QCOMPARE(test->isVisible(), true);
    showRow(&dialog, QStringLiteral("Art-Net"));
    // A form with a wrong field has nothing to test.
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(part<QLabel>(&dialog, "testResult")->text(), QStringLiteral("Art-Net: введите адрес узла Art-Net"));
    QCOMPARE(fake.testedSettings, QStringList());

    part<QLineEdit>(&dialog, "artNetAddress")->setText(QStringLiteral("10.0.0.5"));
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(test->isEnabled(), false);
    QTRY_COMPARE_WITH_TIMEOUT(test->isEnabled(), true, 10000);
    QCOMPARE(fake.testedSettings, QStringList{QStringLiteral("artnet:10.0.0.5 2000")});
    QVERIFY(fake.testedOn != QThread::currentThreadId());
    QCOMPARE(part<QLabel>(&dialog, "testResult")->text(), shown);
    // Testing is no choice: nothing was stored.
    QCOMPARE(fake.storedSettings, QStringList());
}

void WindowPortDialogTest::saysThatTheNodeListIsCut_data()
{
    QTest::addColumn<QByteArray>("discovered");
    QTest::addColumn<bool>("moreThanRoom");
    QTest::addColumn<QString>("state");

    const QByteArray two = "address=1.0.0.1\nshort-name=Everything\nlong-name=Every universe\nuniverses=0 1 2\n"
                           "more-universes=32765\n\naddress=10.0.0.7\nshort-name=Dimmer\nlong-name=Rack\n"
                           "universes=855\n";
    QTest::newRow("all of them") << two << false << QStringLiteral("ответило узлов: 2");
    QTest::newRow("more nodes, counted")
        << two + "\nmore-nodes=4\n" << false
        << QStringLiteral("ответило узлов: 2; список обрезан, ещё не меньше 4 узлов в него не вошли");
    QTest::newRow("an answer longer than its room")
        << two << true << QStringLiteral("ответило узлов: 2; список обрезан, ответили и другие узлы");
}

// A search whose list of nodes is cut says so, and a node's entry says how
// many universes it has beyond those listed.
void WindowPortDialogTest::saysThatTheNodeListIsCut()
{
    QFETCH(QByteArray, discovered);
    QFETCH(bool, moreThanRoom);
    QFETCH(QString, state);
    fake.discovered = discovered;
    fake.discoveredMoreThanRoom = moreThanRoom;
    fake.outputs = outputsWithArtNet;
    PortDialog dialog(fullLibrary());
    dialog.show();
    showRow(&dialog, QStringLiteral("Art-Net"));
    auto *search = part<QPushButton>(&dialog, "artNetSearch");
    QTest::mouseClick(search, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(search->isEnabled(), true, 10000);

    QCOMPARE(part<QLabel>(&dialog, "artNetSearchState")->text(), state);
    auto *nodes = part<QComboBox>(&dialog, "artNetNodes");
    QCOMPARE(nodes->count(), 2);
    QCOMPARE(nodes->itemText(0), QStringLiteral("Everything — Every universe (1.0.0.1), вселенные 0, 1, 2 и ещё 32765"));
    QCOMPARE(nodes->itemText(1), QStringLiteral("Dimmer — Rack (10.0.0.7), вселенные 855"));
}

// A parallel port that the installer would open up: its button runs the
// window's installer; a port held by another program has no such button.
void WindowPortDialogTest::offersTheDriverInstaller()
{
    fake.outputs = "setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=held-by\nholder=cups\n\n"
                   "setting=/dev/parport1\ndriver=ppdev\nusable=0\nreason=no-permission\ndevice=/dev/parport1\n"
                   "group=lp\n";
    PortDialog dialog(fullLibrary());
    dialog.show();
    setRowChecked(&dialog, parallelPort, true);
    auto *ports = part<QComboBox>(&dialog, "parallelPorts");
    auto *install = part<QPushButton>(&dialog, "installDriverButton");
    QCOMPARE(ports->count(), 2);
    QCOMPARE(ports->currentText(), QStringLiteral("/dev/parport0"));
    QCOMPARE(part<QLabel>(&dialog, "parallelPortAccess")->text(),
             QStringLiteral("нельзя использовать: его держит cups; закройте эту программу"));
    QCOMPARE(install->isVisible(), false);

    ports->setCurrentIndex(1);
    QCOMPARE(part<QLineEdit>(&dialog, "settingView")->text(), QStringLiteral("/dev/parport1+sim:/run/user/1000/DLPortIO.sim"));
    QCOMPARE(install->isVisible(), true);
    int asked = 0;
    connect(&dialog, &PortDialog::installDriverChosen, this, [&asked] { ++asked; });
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE(asked, 1);
}

// Only the two port functions: nothing to list, nothing to store, no crash.
void WindowPortDialogTest::twoFunctionLibrary()
{
    PortDialog dialog(PortLibraryInfo(nullptr, nullptr, nullptr));
    dialog.show();
    QCOMPARE(part<QLabel>(&dialog, "libraryNote")->text(),
             QStringLiteral("Этот драйвер порта не умеет перечислять свои выходы и не может сохранить выбор выхода."));
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->isVisible(), false);
    QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->isVisible(), false);
    QCOMPARE(part<QPushButton>(&dialog, "storeButton")->isEnabled(), false);

    // A library that stores but cannot list: every kind's form is offered.
    PortDialog storing(PortLibraryInfo(nullptr, nullptr, storeChoice));
    QCOMPARE(part<QLabel>(&storing, "libraryNote")->text(),
             QStringLiteral("Этот драйвер порта не умеет перечислять свои выходы; настройте выход сами."));
    QCOMPARE(rowTexts(&storing).size(), 5);
    setRowChecked(&storing, QStringLiteral("Art-Net"), true);
    part<QLineEdit>(&storing, "artNetAddress")->setText(QStringLiteral("10.0.0.50"));
    QCOMPARE(part<QPushButton>(&storing, "storeButton")->isEnabled(), true);
    QCOMPARE(part<QLineEdit>(&storing, "settingView")->text(), QStringLiteral("artnet:10.0.0.50"));
}

void WindowPortDialogTest::windowWithoutLibraryOpensTheDialog()
{
    auto window = buildWindow();
    window->show();
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->isVisible(), true);
    QCOMPARE(part<QLabel>(dialog, "libraryNote")->text(),
             QStringLiteral("Этот драйвер порта не умеет перечислять свои выходы и не может сохранить выбор выхода."));

    // The entry again while it is open: the same dialog, not a second one.
    child<QAction>(window.get(), "action_5")->trigger();
    QCOMPARE(window->findChildren<PortDialog *>().size(), 1);
    // Once closed, it is gone, and the entry makes a new one.
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->findChildren<PortDialog *>().size(), 0);
    child<QAction>(window.get(), "action_5")->trigger();
    QCOMPARE(window->findChildren<PortDialog *>().size(), 1);
}

void WindowPortDialogTest::restartNow_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("startProblem");
    QTest::addColumn<QString>("savedDelayAtStart");  // what the new program would load
    QTest::addColumn<bool>("closed");

    QTest::newRow("auto-save: saved, then started") << true << QString() << QStringLiteral("37") << true;
    QTest::newRow("no auto-save: nothing saved") << false << QString() << QString() << true;
    QTest::newRow("the start fails: the window stays") << true << QStringLiteral("no such program")
                                                       << QStringLiteral("37") << false;
}

// The settings the new program loads are saved before it is started; the
// window closes only once it has started.
void WindowPortDialogTest::restartNow()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, startProblem);
    QFETCH(QString, savedDelayAtStart);
    QFETCH(bool, closed);
    fake.outputs = twoOutputs;

    auto window = buildWindow();
    window->show();
    child<QAction>(window.get(), "action_8")->setChecked(autoSave);
    sharedState.delayTicks.store(37);
    int starts = 0;
    QString delayStoredAtStart;
    window->offerPortChoice(fullLibrary(), [&] {
        ++starts;
        delayStoredAtStart = sandbox->rawValue(QStringLiteral("Delay"));
        return startProblem;
    });
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    setRowChecked(dialog, simulatedPort, false);
    setRowChecked(dialog, parallelPort, true);
    QTest::mouseClick(part<QPushButton>(dialog, "storeButton"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(dialog, "restartNowButton"), Qt::LeftButton);

    QCOMPARE(fake.storedSettings, QStringList{QStringLiteral("/dev/parport0")});
    QCOMPARE(starts, 1);
    QCOMPARE(delayStoredAtStart, savedDelayAtStart);
    QCOMPARE(window->isVisible(), !closed);
    auto *problem = window->findChild<QMessageBox *>(QStringLiteral("portRestartProblem"));
    QCOMPARE(problem != nullptr, !startProblem.isEmpty());
    if (problem) {
        QCOMPARE(problem->text(), QStringLiteral("Программа не перезапущена: no such program. Выбранный порт "
                                                 "заиграет со следующего запуска."));
    }
}

void WindowPortDialogTest::restartLater()
{
    fake.outputs = twoOutputs;
    auto window = buildWindow();
    window->show();
    int starts = 0;
    window->offerPortChoice(fullLibrary(), [&] {
        ++starts;
        return QString();
    });
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(part<QPushButton>(dialog, "storeButton"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(dialog, "restartLaterButton"), Qt::LeftButton);

    QCOMPARE(starts, 0);
    QCOMPARE(window->isVisible(), true);
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(),
             QStringLiteral("Выбранный порт заиграет со следующего запуска программы"));
}

// Every text of the dialog in English, the fixes of the known reasons too.
void WindowPortDialogTest::englishHasNoRussianLeft()
{
    fake.state = "setting=/dev/parport0\ndriver=ppdev\nconfig-file=/c/port.conf\nstored=sim:/x.sim\n"
                 "environment=/dev/parport0\nenvironment-overrides=1\nusable=1\n";
    fake.outputs = "setting=/dev/parport0\ndriver=ppdev\nusable=1\nplaying=1\n\n"
                   "setting=sim:/x.sim\ndriver=sim\nusable=1\n\n"
                   "setting=artnet:1\ndriver=artnet\nusable=1\ndetail=Art-Net node\n\n"
        + everyKnownReason();
    fake.storeResult = -1;
    fake.storeMessage = "no driver takes the setting";

    auto window = buildWindow();
    window->show();
    window->offerPortChoice(fullLibrary(), [] { return QString(); });
    child<QAction>(window.get(), "actionLanguageEnglish")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(part<QPushButton>(dialog, "storeButton"), Qt::LeftButton);

    QCOMPARE(cyrillicEntries(visibleTexts(dialog)), QStringList());
    const QStringList rows = rowTexts(dialog);
    QCOMPARE(rows.size(), 3 + 16);  // the port kinds, Art-Net, one driver per reason
    QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))), QStringList());
    QCOMPARE(rows.first(), QStringLiteral("Parallel port\n▶ playing now"));
    // Each form in English too.
    for (int i = 0; i < rows.size(); ++i) {
        part<QListWidget>(dialog, "outputKinds")->setCurrentRow(i);
        QCOMPARE(cyrillicEntries(visibleTexts(dialog)), QStringList());
    }
    QCOMPARE(part<QLabel>(dialog, "resultLabel")->text(),
             QStringLiteral("The choice was not stored: no driver takes the setting"));

    child<QAction>(window.get(), "actionLanguageRussian")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

QTEST_MAIN(WindowPortDialogTest)
#include "tst_window_portdialog.moc"
