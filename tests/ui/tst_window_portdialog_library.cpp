// The port dialog on our own driver library, in a made-up system: a parallel
// port that this user may not open, the simulated port that the library plays
// instead, and a choice stored through the dialog that the library then reads.
// One library choice per process, so this test has a process of its own.

#include "engine/lptport.h"
#include "loader/portlibraryinfo.h"
#include "tests/support/fakesystem.h"
#include "tests/support/filepermissions.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/portdialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class WindowPortDialogLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void listsAndStoresThroughTheLibrary();
};

void WindowPortDialogLibraryTest::listsAndStoresThroughTheLibrary()
{
    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(system.addNode("forbidden"));
    QVERIFY(system.addKernelPort(QString()));
    QVERIFY2(obeyFilePermissions(), "root's power over file permissions could not be dropped");
    system.enter();

    const LptPort port(QStringList{QFileInfo(QStringLiteral(DLPORTIO_LIBRARY)).path()});
    QCOMPARE(port.libraryStatus(), PortLibraryStatus::Ready);
    const PortLibraryInfo library = port.libraryInfo();
    // The library makes its choice now: the port it may not open gives way to
    // the simulated one.
    const std::optional<PortLibraryState> state = library.state();
    QVERIFY(state);
    QCOMPARE(state->fallbackFrom, std::optional<QString>(system.node()));

    PortDialog dialog(library);
    auto *list = child<QListWidget>(&dialog, "outputKinds");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    QCOMPARE(texts.value(0), QStringLiteral("Параллельный порт\nнельзя использовать: нет прав на устройство: добавьте "
                                            "пользователя в группу lp и войдите в систему снова (или «Файл → "
                                            "Установить драйвер»)"));
    QCOMPARE(texts.value(1), QStringLiteral("Имитация порта\n▶ играет сейчас"));
    QCOMPARE(child<QComboBox>(&dialog, "parallelPorts")->currentText(), system.node());
    // What plays is what the dialog offers to store at first.
    QCOMPARE(child<QLineEdit>(&dialog, "settingView")->text(), "sim:" + system.defaultSimFile());

    // Stored in the library's own file, as the next start reads it.
    const QString file = system.dir.filePath(QStringLiteral("next.sim"));
    child<QLineEdit>(&dialog, "simulatedFile")->setText(file);
    const QString choice = "sim:" + file;
    QCOMPARE(child<QLineEdit>(&dialog, "settingView")->text(), choice);
    child<QPushButton>(&dialog, "storeButton")->click();
    QFile config(system.configFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(config.readAll()).trimmed(), "port=" + choice);
    QCOMPARE(child<QPushButton>(&dialog, "restartNowButton")->isHidden(), false);
}

QTEST_MAIN(WindowPortDialogLibraryTest)
#include "tst_window_portdialog_library.moc"
