// The status bar's notes: a note of any length leaves the window's width
// alone, shows what fits on one line and holds the whole text in its tooltip.
// And every text that reaches the window from outside (the driver library's
// messages, port and file names, effect names) shows as it is written, never
// as markup.
#include "windowtestsupport.h"

#include "audio/soundsyncloader.h"
#include "engine/lptport.h"
#include "loader/portlibraryinfo.h"
#include "engine/sharedstate.h"
#include "settings/effectsfile.h"
#include "ui/effecteditor.h"
#include "ui/mainwindow.h"
#include "ui/soundsynccontrols.h"
#include "ui/statusnote.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextDocumentFragment>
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

// What a label shows, by Qt's own rule for its text format.
QString labelShows(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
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
    void outsideTextShowsAsWritten_data();
    void outsideTextShowsAsWritten();

private:
    QString effectsFile() const;
    void writeEffectsText(const QByteArray &text);

    SettingsSandbox sandbox;
    QTemporaryDir files;
};

void WindowNotesTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
    QVERIFY2(files.isValid(), "no temporary directory for the test's files");
    // The test program lives apart from the module, in the build's bin/.
    setSoundSyncModuleDirs({QStringLiteral(LUMORA_SOUNDSYNC_MODULE_DIR)});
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

void WindowNotesTest::writeEffectsText(const QByteArray &text)
{
    QVERIFY(QDir().mkpath(QFileInfo(effectsFile()).absolutePath()));
    QFile file(effectsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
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

    if (cause.contains(QLatin1String("effects")))
        writeEffectsText(damagedEffects);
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

void WindowNotesTest::outsideTextShowsAsWritten_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("outside");  // the text from outside, with markup in it
    QTest::addColumn<QString>("widget");   // the label that shows it
    QTest::addColumn<QString>("where");    // "text" or "toolTip"
    const QString big = QStringLiteral("<font size=7 color=red>big");
    QTest::newRow("driver library's loader message") << "library error" << big << "portStatusLabel" << "text";
    QTest::newRow("loader message in the tooltip") << "library error" << big << "portStatusLabel" << "toolTip";
    QTest::newRow("port path from the library") << "port path" << "sim:/tmp/<b>x</b>" << "portStatusLabel" << "text";
    QTest::newRow("program holding the port") << "port holder" << "<i>cups</i>" << "portStatusLabel" << "text";
    QTest::newRow("sound file name") << "sound file" << big + ".wav" << "soundSyncNoteLabel" << "text";
    QTest::newRow("sound file name in the tooltip") << "sound file" << big + ".wav" << "soundSyncNoteLabel" << "toolTip";
    QTest::newRow("effect name in the damaged file's note") << "damaged effect" << big << "effectsFileNote" << "toolTip";
    QTest::newRow("effect name in the editor's message") << "exported effect" << big << "messageLabel" << "text";
}

void WindowNotesTest::outsideTextShowsAsWritten()
{
    QFETCH(QString, source);
    QFETCH(QString, outside);
    QFETCH(QString, widget);
    QFETCH(QString, where);

    const QByteArray jsonName = QJsonDocument(QJsonArray{outside}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    if (source == QLatin1String("damaged effect"))
        writeEffectsText("{\"version\": 1, \"effects\": [{\"name\": " + jsonName + ", \"steps\": [1, 300]}]}");
    else if (source == QLatin1String("exported effect"))
        writeEffectsText("{\"version\": 1, \"effects\": [{\"name\": " + jsonName + ", \"steps\": [1, 2]}]}");
    auto window = buildWindow();
    QWidget *shownIn = window.get();

    if (source == QLatin1String("library error")) {
        window->showPortStatus(PortLibraryStatus::LibraryMissing, outside);
    } else if (source.startsWith(QLatin1String("port"))) {
        PortLibraryState state;
        state.setting = source == QLatin1String("port path") ? outside : QStringLiteral("/dev/parport0");
        state.problem = PortProblem{};
        state.problem->reason = source == QLatin1String("port path") ? QStringLiteral("not-found")
                                                                     : QStringLiteral("held-by");
        state.problem->arguments.insert(QStringLiteral("holder"), outside);
        window->followPortLibrary([state] { return state; });
    } else if (source == QLatin1String("sound file")) {
        window->soundSyncControls().begin(QFile::encodeName(files.filePath(outside)));  // no such file
    } else if (source == QLatin1String("exported effect")) {
        child<QAction>(window.get(), "action_14")->trigger();
        auto *editor = window->findChild<EffectEditor *>();
        QVERIFY(editor);
        QVERIFY(editor->exportEffect(19, files.filePath(QStringLiteral("shared.json"))));
        shownIn = editor;
    }

    QTRY_VERIFY(shownIn->findChild<QLabel *>(widget));
    auto *label = shownIn->findChild<QLabel *>(widget);
    QTRY_VERIFY2(label->text().contains(outside) || toolTipShows(label->toolTip()).contains(outside),
                 qPrintable(label->text()));
    const QString shown = where == QLatin1String("text") ? labelShows(label) : toolTipShows(label->toolTip());
    QVERIFY2(shown.contains(outside), qPrintable(shown));
}

QTEST_MAIN(WindowNotesTest)
#include "tst_window_notes.moc"
