// The sound-sync settings keys: what absent, odd and stored values load as,
// and that a save brings back what was chosen.

#include "settings/settingskeys.h"
#include "settings/soundsyncchoice.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestSoundSyncChoice : public QObject
{
    Q_OBJECT

private slots:
    void loads_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("beatsPerPulse");
        QTest::addColumn<BeatSource>("source");
        QTest::newRow("absent keys: off, default input, every beat, the sound")
            << QVariantMap() << false << QString() << 1 << BeatSource::Sound;
        QTest::newRow("on, a monitor, every bar")
            << QVariantMap{{"Sound Sync", 1}, {"Sound Sync Input", "monitor:out.monitor"}, {"Sound Sync Division", 4}}
            << true << "monitor:out.monitor" << 4 << BeatSource::Sound;
        QTest::newRow("every second beat")
            << QVariantMap{{"Sound Sync Division", 2}} << false << QString() << 2 << BeatSource::Sound;
        QTest::newRow("a division that is none: every beat")
            << QVariantMap{{"Sound Sync Division", 3}} << false << QString() << 1 << BeatSource::Sound;
        QTest::newRow("not a number: off") << QVariantMap{{"Sound Sync", "yes"}} << false << QString() << 1
                                           << BeatSource::Sound;
        QTest::newRow("Link on") << QVariantMap{{"Sound Sync", 1}, {"Sound Sync Source", "link"}} << true << QString()
                                 << 1 << BeatSource::Link;
        QTest::newRow("taps") << QVariantMap{{"Sound Sync Source", "tap"}} << false << QString() << 1
                              << BeatSource::Tap;
        QTest::newRow("a source that is none: the sound")
            << QVariantMap{{"Sound Sync", 1}, {"Sound Sync Source", "midi"}} << true << QString() << 1
            << BeatSource::Sound;
    }

    void loads()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, on);
        QFETCH(QString, input);
        QFETCH(int, beatsPerPulse);
        QFETCH(BeatSource, source);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("store.conf")), QSettings::IniFormat);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
        const SoundSyncChoice choice = loadSoundSyncChoice(settings);
        QCOMPARE(choice.on, on);
        QCOMPARE(choice.input, input);
        QCOMPARE(choice.beatsPerPulse, beatsPerPulse);
        QCOMPARE(choice.source, source);
    }

    void saveBringsItBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("store.conf"));
        const SoundSyncChoice chosen{true, QStringLiteral("qt:alsa_input.usb-mic"), 2, BeatSource::Link};
        {
            QSettings settings(file, QSettings::IniFormat);
            saveSoundSyncChoice(settings, chosen);
        }
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.value(SettingsKey::SoundSync).toInt(), 1);
        QCOMPARE(settings.value(SettingsKey::SoundSyncSource).toString(), QStringLiteral("link"));
        QVERIFY(loadSoundSyncChoice(settings) == chosen);
    }
};

QTEST_GUILESS_MAIN(TestSoundSyncChoice)
#include "tst_soundsyncchoice.moc"
