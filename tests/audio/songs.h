#pragma once

// Real songs with known beats, rendered by bench/render-lmms-demos.sh into a
// folder: one WAV per song and songs.tsv, which gives each song's tempo. The
// beats lie on one steady grid from the song's first frame.

#include "tests/audio/tracks.h"

#include <QString>

#include <vector>

struct Song
{
    QString name;
    double bpm = 0;
    int beatsPerBar = 4;
    QString set;  // "tune", or "aside": songs kept out of the tuning
};

// The songs listed in dir/songs.tsv; empty on success, else why not.
QString readSongList(const QString &dir, std::vector<Song> &songs);

// seconds of dir/NAME.wav from fromSeconds on, mixed to mono, with the beats
// that fall in it (counted from the section's start). Empty or why not.
QString readSongSection(const QString &dir, const Song &song, double fromSeconds, double seconds, Track &track);
