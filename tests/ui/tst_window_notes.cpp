// The status bar's notes: a note of any length leaves the window's width
// alone, shows what fits on one line and holds the whole text in its tooltip.
#include "windowtestsupport.h"

#include "engine/lptport.h"
#include "engine/portlibraryinfo.h"
#include "engine/sharedstate.h"
#include "ui/mainwindow.h"
#include "ui/statusnote.h"

#include <QtWidgets>
#include <QTest>

namespace {

// A damaged effects file as a hand edit may leave it: its note alone was
// wider than the window.
const QByteArray damagedEffects = "{\"version\": 1, \"effects\": [{\"name\": \"Pendulum\", \"steps\": [1, 2, 4]},"
                                  " {\"name\": \"Broken\", \"steps\": [1, 300]}, {\"name\": \"Fla";

struct WindowWidth
{
    int minimumHint = 0;
    int minimum = 0;
    int width = 0;
};

WindowWidth widthOf(MainWindow &window)
{
    // The layout settles a new widget's size at its next request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return {window.minimumSizeHint().width(), window.minimumWidth(), window.width()};
}

// A simulated port whose file's path is 300 characters long.
PortLibraryState missingSimulatedPort()
{
    PortLibraryState state;
    state.setting = QStringLiteral("sim:/") + QString(290, QLatin1Char('p')) + QStringLiteral("/port.sim");
    state.problem = PortProblem{};
    state.problem->reason = QStringLiteral("not-found");
    return state;
}

} // namespace

class WindowNotesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void longNoteLeavesTheWidthAlone_data();
    void longNoteLeavesTheWidthAlone();

private:
    QString effectsFile() const;

    SettingsSandbox sandbox;
};

void WindowNotesTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowNotesTest::init()
{
    sharedState.reset();
    sandbox.clear();
    QFile::remove(effectsFile());
}

QString WindowNotesTest::effectsFile() const
{
    return QFileInfo(sandbox.settingsFile()).dir().filePath(QStringLiteral("Lumora-effects.json"));
}

void WindowNotesTest::longNoteLeavesTheWidthAlone_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("note");  // the note's object name
    QTest::newRow("simulated port of a 300-character path") << "port" << "portStatusLabel";
    QTest::newRow("damaged effects file") << "effects" << "effectsFileNote";
    QTest::newRow("both") << "port and effects" << "portStatusLabel";
}

void WindowNotesTest::longNoteLeavesTheWidthAlone()
{
    QFETCH(QString, cause);
    QFETCH(QString, note);

    WindowWidth before;
    {
        auto plain = buildWindow();
        plain->show();
        QVERIFY(QTest::qWaitForWindowExposed(plain.get()));
        before = widthOf(*plain);
    }

    if (cause.contains(QLatin1String("effects"))) {
        QVERIFY(QDir().mkpath(QFileInfo(effectsFile()).absolutePath()));
        QFile file(effectsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(damagedEffects), damagedEffects.size());
    }
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (cause.contains(QLatin1String("port"))) {
        const PortLibraryState state = missingSimulatedPort();
        window->followPortLibrary([state] { return state; });
    }

    const WindowWidth after = widthOf(*window);
    QVERIFY2(after.minimumHint <= before.minimumHint,
             qPrintable(QStringLiteral("%1 > %2").arg(after.minimumHint).arg(before.minimumHint)));
    QVERIFY2(after.minimum <= before.minimum, qPrintable(QStringLiteral("%1 > %2").arg(after.minimum).arg(before.minimum)));
    QCOMPARE(after.width, before.width);

    auto *label = child<StatusNote>(window.get(), qPrintable(note));
    QVERIFY(label->isVisible());
    const QString whole = label->text();
    QVERIFY2(whole.size() > 80, qPrintable(whole));
    QCOMPARE(toolTipShows(label->toolTip()).left(whole.size()), whole);
    const QString shown = label->shownText();
    QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
    QVERIFY2(whole.startsWith(shown.chopped(1)), qPrintable(shown));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    QVERIFY(label->geometry().right() <= window->width());
}

QTEST_MAIN(WindowNotesTest)
#include "tst_window_notes.moc"
