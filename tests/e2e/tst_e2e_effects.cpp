// The operator's own effects in the built program: an effects file beside the
// settings and a stored "Effect" naming one of them make the program play it
// on the port from the start; the front panel's effect key goes on to the next
// own effect and wraps to the first built-in one after the last.

#include "tests/e2e/lumorarun.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

namespace {

constexpr int stepTimeoutMs = 5000;
constexpr int pressMs = 100;
constexpr unsigned char keyEffect = 255;

const QList<int> pendulum{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2};
const QList<int> flash{255, 0};
const QList<int> runningLight{1, 2, 4, 8, 16, 32, 64, 128};

QList<int> valuesOf(const std::vector<dlportio::RegisterWrite> &writes)
{
    QList<int> values;
    for (const dlportio::RegisterWrite &write : writes)
        values << write.value;
    return values;
}

// Whether `values` run through `cycle` in order from some step of it on.
bool followsCycle(const QList<int> &values, const QList<int> &cycle)
{
    for (qsizetype offset = 0; offset < cycle.size(); ++offset) {
        bool all = true;
        for (qsizetype i = 0; i < values.size() && all; ++i)
            all = values.at(i) == cycle.at((offset + i) % cycle.size());
        if (all)
            return true;
    }
    return false;
}

QString listed(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(QLatin1Char(' '));
}

} // namespace

class TestE2eEffects : public QObject
{
    Q_OBJECT

private slots:
    void storedOwnEffectPlaysAndTheKeyCyclesOn()
    {
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        const QString configDir = QFileInfo(run.settingsFile()).absolutePath();
        QVERIFY(QDir().mkpath(configDir));
        QFile effects(QDir(configDir).filePath(QStringLiteral("Lumora-effects.json")));
        QVERIFY(effects.open(QIODevice::WriteOnly));
        effects.write(u8R"({"version": 1, "effects": [
            {"name": "Маятник", "steps": [1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2]},
            {"name": "Вспышка", "steps": [255, 0]}]})");
        effects.close();
        QVERIFY(run.prepareSettings({{"Effect", 19}, {"Delay", 0}}));

        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QList<int> played = valuesOf(run.waitForDataWrites(cursor, 30, stepTimeoutMs));
        QVERIFY2(played.size() == 30 && followsCycle(played, pendulum), qPrintable(listed(played)));

        // Each press: the next effect from the following tick on.
        for (const QList<int> &next : {flash, runningLight}) {
            run.holdKey(keyEffect, pressMs);
            QThread::msleep(pressMs);
            cursor = run.cursor();
            played = valuesOf(run.waitForDataWrites(cursor, 12, stepTimeoutMs));
            QVERIFY2(played.size() == 12 && followsCycle(played, next), qPrintable(listed(played)));
        }
        QCOMPARE(run.terminate(), QString());
    }
};

QTEST_GUILESS_MAIN(TestE2eEffects)
#include "tst_e2e_effects.moc"
