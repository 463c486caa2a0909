// The save shortly after a change, on a clock of the test's own: looks every
// 100 ms, a save 1 s after the first change not yet saved, carrying every
// change made meanwhile; nothing without a change; nothing while auto-save is
// off, and a save once it comes on.
#include "settings/autosavewatch.h"

#include <QTest>

class AutoSaveWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void savesAfterChanges_data();
    void savesAfterChanges();
};

void AutoSaveWatchTest::savesAfterChanges_data()
{
    // values: the settings at each look (look i at i * 100 ms); enabledFrom:
    // the first look with auto-save on (-1: never); saves: the looks that save.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("enabledFrom");
    QTest::addColumn<QList<int>>("saves");

    QTest::newRow("nothing changes") << QList<int>(30, 7) << 0 << QList<int>{};

    QList<int> once(30, 2);
    once[0] = 1;
    QTest::newRow("one change") << once << 0 << QList<int>{11};

    QList<int> everyLook;
    for (int i = 0; i < 36; ++i)
        everyLook << i;
    QTest::newRow("a change at every look: a save a second") << everyLook << 0 << QList<int>{11, 22, 33};

    QList<int> twoApart(40, 3);
    twoApart[0] = twoApart[1] = 1;
    for (int i = 2; i < 20; ++i)
        twoApart[i] = 2;
    QTest::newRow("two changes far apart") << twoApart << 0 << QList<int>{12, 30};

    QTest::newRow("auto-save off") << once << -1 << QList<int>{};

    // The window's fingerprint holds the auto-save flag: turning it on is a change.
    QList<int> turnedOn(40, 2);
    turnedOn[0] = 1;
    for (int i = 15; i < 40; ++i)
        turnedOn[i] = 3;
    QTest::newRow("auto-save turned on later") << turnedOn << 15 << QList<int>{25};
}

void AutoSaveWatchTest::savesAfterChanges()
{
    QFETCH(QList<int>, values);
    QFETCH(int, enabledFrom);
    QFETCH(QList<int>, saves);

    int look = 0;
    QList<int> saved;
    AutoSaveWatch::Hooks hooks;
    hooks.fingerprint = [&] { return AutoSaveWatch::Fingerprint{values.at(look)}; };
    hooks.enabled = [&] { return enabledFrom >= 0 && look >= enabledFrom; };
    hooks.save = [&] { saved << look; };
    // Its own timer would look on the real clock, but no event loop runs here.
    AutoSaveWatch watch(hooks, nullptr);
    for (look = 0; look < values.size(); ++look)
        watch.look(look * 100);
    QCOMPARE(saved, saves);
}

QTEST_GUILESS_MAIN(AutoSaveWatchTest)
#include "tst_autosavewatch.moc"
