#include "tests/audio/songs.h"

#include <QFile>

#include <cmath>
#include <cstdint>

QString readSongList(const QString &dir, std::vector<Song> &songs)
{
    QFile list(dir + QStringLiteral("/songs.tsv"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("%1: %2 (render the songs with bench/render-lmms-demos.sh)")
            .arg(list.fileName(), list.errorString());
    int lineNumber = 0;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        Song song;
        bool bpmOk = false;
        bool barOk = false;
        if (fields.size() == 4) {
            song.name = fields[0];
            song.bpm = fields[1].toDouble(&bpmOk);
            song.beatsPerBar = fields[2].toInt(&barOk);
            song.set = fields[3];
        }
        if (!bpmOk || !barOk || song.bpm <= 0 || song.beatsPerBar <= 0)
            return QStringLiteral("%1:%2: not NAME, BPM, BEATS_PER_BAR and SET separated by tabs")
                .arg(list.fileName())
                .arg(lineNumber);
        songs.push_back(song);
    }
    return QString();
}

QString readSongSection(const QString &dir, const Song &song, double fromSeconds, double seconds, Track &track)
{
    const QString read =
        readTrackWav(dir + QLatin1Char('/') + song.name + QStringLiteral(".wav"), track, fromSeconds, seconds);
    if (!read.isEmpty())
        return read;
    // Bars start with the song, on its first beat.
    const double period = 60.0 / song.bpm;
    track.beatSeconds.clear();
    track.barSeconds.clear();
    for (auto beat = std::int64_t(std::ceil(fromSeconds / period - 1e-9)); double(beat) * period < fromSeconds + seconds; ++beat) {
        track.beatSeconds.push_back(double(beat) * period - fromSeconds);
        if (beat % song.beatsPerBar == 0)
            track.barSeconds.push_back(double(beat) * period - fromSeconds);
    }
    return QString();
}
