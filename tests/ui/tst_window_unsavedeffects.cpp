// The effect editor's unsaved work when the program closes: every close by
// the operator (File → Exit, the title bar, Ctrl+W, "Restart now") asks
// first, and Cancel or a failed save keeps the program; a closing signal
// asks nothing and keeps the work in the recovery file; the next start offers
// it back in a status-bar note.
#include "windowtestsupport.h"

#include "engine/publishedtable.h"
#include "engine/sharedstate.h"
#include "settings/effectsfile.h"
#include "ui/effecteditor.h"
#include "ui/effectgrid.h"
#include "ui/mainwindow.h"
#include "ui/portdialog.h"
#include "ui/statusnote.h"
#include "ui/terminationsignals.h"

#include <QtWidgets>
#include <QTest>

#include <csignal>

namespace {

const UserEffectList pendulum{{QStringLiteral("Маятник"), {1, 2, 4, 8, 4, 2}}};

// Work kept at an earlier end, moved aside for the newer.
QStringList olderRecoveryFiles()
{
    const QFileInfo recovery(effectsRecoveryFilePath());
    QStringList found;
    for (const QString &name : recovery.dir().entryList({recovery.completeBaseName() + QStringLiteral(".older-*.json")}))
        found << recovery.dir().filePath(name);
    return found;
}

// Answers the effect question whenever it is open, as the operator would,
// and notes that it was asked.
class QuestionAnswerer
{
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton answer)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->button(answer))
                return;
            ++asked;
            question = box->text();
            box->button(answer)->click();
        });
        timer.start(20);
    }

    int asked = 0;
    QString question;

private:
    QTimer timer;
};

QList<int> firstEffectSteps(const QString &path)
{
    const EffectsRead read = readEffectsFile(path);
    if (read.effects.isEmpty())
        return {};
    return QList<int>(read.effects.first().steps.begin(), read.effects.first().steps.end());
}

} // namespace

class UnsavedEffectsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void closingAsksFirst_data();
    void closingAsksFirst();
    void signalKeepsTheWorkInAFile_data();
    void signalKeepsTheWorkInAFile();
    void nextStartOffersTheWorkBack_data();
    void nextStartOffersTheWorkBack();

private:
    // A window whose effects file holds the pendulum, playing it, with the
    // editor open on it.
    EffectEditor *openEditor(std::unique_ptr<MainWindow> &window, int &restarts);

    SettingsSandbox sandbox;
};

void UnsavedEffectsTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void UnsavedEffectsTest::init()
{
    sharedState.reset();
    sandbox.clear();
    QFile::remove(effectsFilePath());
    QFile::remove(effectsRecoveryFilePath());
    for (const QString &older : olderRecoveryFiles())
        QFile::remove(older);
    publishedEffects.publish(std::make_unique<EffectTable>(builtInEffectTable));
}

// The window on the saved effects with the editor open; "Restart now" only
// counts in restarts.
EffectEditor *UnsavedEffectsTest::openEditor(std::unique_ptr<MainWindow> &window, int &restarts)
{
    if (!writeEffectsFile(effectsFilePath(), pendulum, false).error.isEmpty())
        qFatal("cannot write %s", qPrintable(effectsFilePath()));
    sharedState.effectIndex.store(19);
    window = buildWindow();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window is not shown");
    window->offerPortChoice(PortLibraryInfo(nullptr, nullptr, nullptr), [&restarts] {
        ++restarts;
        return QString();
    });
    child<QAction>(window.get(), "action_14")->trigger();
    return child<EffectEditor>(window.get(), "effectEditor");
}

void UnsavedEffectsTest::closingAsksFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("edited");       // lamp 1 of step 1 darkened in the editor
    QTest::addColumn<bool>("blankName");    // and the name taken away: a save fails
    QTest::addColumn<int>("answer");        // QMessageBox::StandardButton
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("firstStepOnDisk");
    QTest::addColumn<int>("restarts");

    const int save = QMessageBox::Save;
    const int discard = QMessageBox::Discard;
    const int cancel = QMessageBox::Cancel;
    for (const QString &path : {QStringLiteral("File → Exit"), QStringLiteral("title bar"), QStringLiteral("Ctrl+W"),
                               QStringLiteral("Restart now")}) {
        const int startsIfClosed = path == QLatin1String("Restart now") ? 1 : 0;
        const auto row = [&path](const char *what) { return (path + QStringLiteral(", ") + QLatin1String(what)).toUtf8(); };
        QTest::newRow(row("Save").constData()) << path << true << false << save << true << 0 << startsIfClosed;
        QTest::newRow(row("Discard").constData()) << path << true << false << discard << true << 1 << startsIfClosed;
        QTest::newRow(row("Cancel").constData()) << path << true << false << cancel << false << 1 << 0;
        QTest::newRow(row("the save fails").constData()) << path << true << true << save << false << 1 << 0;
        QTest::newRow(row("nothing unsaved").constData()) << path << false << false << 0 << true << 1 << startsIfClosed;
    }
}

void UnsavedEffectsTest::closingAsksFirst()
{
    QFETCH(QString, path);
    QFETCH(bool, edited);
    QFETCH(bool, blankName);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(int, firstStepOnDisk);
    QFETCH(int, restarts);

    std::unique_ptr<MainWindow> window;
    int starts = 0;
    EffectEditor *editor = openEditor(window, starts);
    if (edited)
        QTest::keyClick(child<EffectGrid>(editor, "effectGrid"), Qt::Key_Space);
    if (blankName) {
        auto *name = child<QLineEdit>(editor, "nameEdit");
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
    }
    QCOMPARE(editor->hasUnsavedChanges(), edited);

    QuestionAnswerer answerer{QMessageBox::StandardButton(answer)};
    if (path == QStringLiteral("File → Exit")) {
        child<QAction>(window.get(), "action_2")->trigger();
    } else if (path == QLatin1String("title bar")) {
        QCloseEvent close;  // what the window system sends for the title bar's button
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    } else if (path == QLatin1String("Ctrl+W")) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keySequence(window.get(), QKeySequence::Close);
    } else {
        child<QAction>(window.get(), "action_5")->trigger();
        auto *dialog = child<PortDialog>(window.get(), "portDialog");
        emit dialog->restartNowChosen();
    }

    QCOMPARE(answerer.asked, edited ? 1 : 0);
    if (edited)
        QCOMPARE(answerer.question, QStringLiteral("Сохранить изменения эффектов?"));
    QCOMPARE(window->isVisible(), !closes);
    QCOMPARE(starts, restarts);
    QCOMPARE(firstEffectSteps(effectsFilePath()).value(0), firstStepOnDisk);
    if (!closes) {
        // The work is still there, and the editor in view; a failed save says why.
        QVERIFY(editor->isVisible());
        QVERIFY(editor->hasUnsavedChanges());
        if (blankName)
            QCOMPARE(editor->message(), QStringLiteral("«»: У эффекта должно быть имя."));
    } else {
        QVERIFY(!editor->hasUnsavedChanges());
    }
}

void UnsavedEffectsTest::signalKeepsTheWorkInAFile_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("asking");  // the close whose question is open when the signal comes
    QTest::addColumn<bool>("olderWork");  // work kept at an earlier end, never taken back
    QTest::newRow("SIGTERM") << SIGTERM << QString() << false;
    QTest::newRow("SIGINT") << SIGINT << QString() << false;
    QTest::newRow("SIGHUP") << SIGHUP << QString() << false;
    QTest::newRow("SIGTERM while File → Exit asks") << SIGTERM << "File → Exit" << false;
    QTest::newRow("SIGTERM while Restart now asks: no restart") << SIGTERM << "Restart now" << false;
    QTest::newRow("SIGTERM with older work not taken back: kept aside") << SIGTERM << QString() << true;
}

// Nothing is asked (or a question open is closed), the work is in the
// recovery file whole, the effects file is as saved, and the settings are
// saved as at any close.
void UnsavedEffectsTest::signalKeepsTheWorkInAFile()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, asking);
    QFETCH(bool, olderWork);

    const UserEffectList older{{QStringLiteral("Волна"), {3, 6, 12}}};
    if (olderWork)
        QCOMPARE(writeEffectsFile(effectsRecoveryFilePath(), older, false).error, QString());
    std::unique_ptr<MainWindow> window;
    int starts = 0;
    EffectEditor *editor = openEditor(window, starts);
    child<QSpinBox>(window.get(), "spinBox")->setValue(321);
    QTest::keyClick(child<EffectGrid>(editor, "effectGrid"), Qt::Key_Space);
    auto *name = child<QLineEdit>(editor, "nameEdit");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);  // a name a file could not keep
    QTest::mouseClick(child<QPushButton>(editor, "newEffectButton"), Qt::LeftButton);

    CloseOnTerminationSignals closeOnSignal(window.get());
    bool asked = false;
    QTimer watch;  // a question is answered by nobody: the signal must close it
    connect(&watch, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) && !asked) {
            asked = true;
            std::raise(signalNumber);
        }
    });
    watch.start(20);
    // Each close returns once the signal has closed its question.
    if (asking == QStringLiteral("File → Exit")) {
        child<QAction>(window.get(), "action_2")->trigger();
    } else if (asking == QStringLiteral("Restart now")) {
        child<QAction>(window.get(), "action_5")->trigger();
        emit child<PortDialog>(window.get(), "portDialog")->restartNowChosen();
    } else {
        QVERIFY(std::raise(signalNumber) == 0);
    }

    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(asked, !asking.isEmpty());
    QCOMPARE(starts, 0);
    QVERIFY(!editor->isVisible());
    const EffectsRead kept = readEffectsFile(effectsRecoveryFilePath());
    QCOMPARE(kept.problems, QStringList());
    QCOMPARE(kept.effects, (UserEffectList{{QStringLiteral("Без имени"), {0, 2, 4, 8, 4, 2}},
                                           {QStringLiteral("Новый эффект"), {0, 0, 0, 0, 0, 0, 0, 0}}}));
    QCOMPARE(readEffectsFile(effectsFilePath()).effects, pendulum);
    QCOMPARE(sandbox.storedValues().value("Delay").toInt(), 321);
    const QStringList olderFiles = olderRecoveryFiles();
    QCOMPARE(olderFiles.size(), olderWork ? 1 : 0);
    if (olderWork)
        QCOMPARE(readEffectsFile(olderFiles.first()).effects, older);
}

void UnsavedEffectsTest::nextStartOffersTheWorkBack_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("open in the editor") << "openRecoveredButton";
    QTest::newRow("throw away") << "dropRecoveredButton";
}

void UnsavedEffectsTest::nextStartOffersTheWorkBack()
{
    QFETCH(QString, choice);
    const UserEffectList work{{QStringLiteral("Маятник"), {1, 1}}, {QStringLiteral("Волна"), {3, 6, 12}}};
    QCOMPARE(writeEffectsFile(effectsFilePath(), pendulum, false).error, QString());
    QCOMPARE(writeEffectsFile(effectsRecoveryFilePath(), work, false).error, QString());
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QPointer<QWidget> note = child<QWidget>(window.get(), "effectsRecoveryNote");
    QVERIFY(note->isVisible());
    auto *text = child<StatusNote>(note, "effectsRecoveryText");
    QCOMPARE(text->text(), QStringLiteral("Сбережены несохранённые эффекты:"));
    QVERIFY2(toolTipShows(text->toolTip()).contains(effectsRecoveryFilePath()), qPrintable(text->toolTip()));
    QCOMPARE(child<QPushButton>(note, "openRecoveredButton")->text(), QStringLiteral("&Открыть"));
    QCOMPARE(child<QPushButton>(note, "dropRecoveredButton")->text(), QStringLiteral("&Удалить"));
    // The saved effects play meanwhile.
    QCOMPARE(sharedState.effectCount.load(), 20);

    QTest::mouseClick(child<QPushButton>(note, qPrintable(choice)), Qt::LeftButton);
    QTRY_VERIFY(!note);
    QVERIFY(!QFileInfo::exists(effectsRecoveryFilePath()));
    QCOMPARE(readEffectsFile(effectsFilePath()).effects, pendulum);
    auto *editor = window->findChild<EffectEditor *>();
    if (choice == QLatin1String("dropRecoveredButton")) {
        QCOMPARE(editor, nullptr);
        return;
    }
    // Back as unsaved work, one step to undo; a save makes it the effects.
    QVERIFY(editor && editor->isVisible());
    QVERIFY(editor->hasUnsavedChanges());
    QCOMPARE(editor->currentEffects(), work);
    QVERIFY(editor->isWindowModified());
    editor->undoStack()->undo();
    QCOMPARE(editor->currentEffects(), pendulum);
    editor->undoStack()->redo();
    QVERIFY(editor->save());
    QCOMPARE(readEffectsFile(effectsFilePath()).effects, work);
    QCOMPARE(sharedState.effectCount.load(), 21);
}

QTEST_MAIN(UnsavedEffectsTest)
#include "tst_window_unsavedeffects.moc"
