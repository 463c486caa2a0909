#pragma once

// Test tracks made on the spot, with the true time of every beat: clicks or a
// drum loop, at a tempo that may change half-way, with noise, with silence at
// the start and the end. The tests and the benchmark play them to the program
// and compare its steps with the beats.

#include <QString>

#include <cstdint>
#include <vector>

struct TrackSpec
{
    // ShortClicks: clickSeconds of a flat 1200 Hz tone with digital silence
    // between, as the simplest metronomes make them. OffBeatNoise: a kick on
    // every beat and a louder, brighter burst half-way between, as dance
    // music has its off-beat hi-hat.
    enum class Sound { Clicks, DrumLoop, ShortClicks, OffBeatNoise };

    QString name;
    Sound sound = Sound::Clicks;
    double bpm = 120;
    double bpmAfterChange = 0;   // the tempo of the second half; 0 = no change
    double musicSeconds = 12;    // from the first beat to the end of the music
    double silenceBefore = 1.5;  // digital silence before the first beat
    double silenceAfter = 1.5;   // and after the music
    double noiseRms = 0;         // white noise over the music, full scale = 1
    double clickSeconds = 0.02;  // for ShortClicks
    int sampleRate = 44100;
    unsigned seed = 1;
};

struct Track
{
    int sampleRate = 0;
    std::vector<float> samples;      // mono
    std::vector<double> beatSeconds; // true beats, from the start of the file
    std::vector<double> barSeconds;  // the beats that start a bar
};

Track makeTrack(const TrackSpec &spec);

// The standard set: clicks and a drum loop at 70, 100, 128 and 174 BPM, a drum
// loop under noise and one whose tempo changes half-way. musicSeconds sets
// each track's length.
std::vector<TrackSpec> standardTracks(double musicSeconds);

// Times in seconds from a track's start, as nanoseconds on a clock where the
// track starts at zeroNs.
std::vector<std::int64_t> secondsToNs(const std::vector<double> &seconds, std::int64_t zeroNs = 0);

// Interleaved frames of several channels, averaged to one.
std::vector<float> mixedToMono(const std::vector<float> &interleaved, int channels);

// White noise with no beat in it: frames samples of the given RMS (full scale = 1).
std::vector<float> whiteNoise(std::size_t frames, float rms, unsigned seed);

// Reads a sound file mixed to mono into track (samples and rate; the beats are
// the caller's): seconds of it from fromSeconds on, or all of it from there
// when seconds is negative. Empty on success, else why not.
QString readTrackWav(const QString &path, Track &track, double fromSeconds = 0, double seconds = -1);

// Writes the track as a 16-bit WAV file; empty on success, else why not.
QString writeTrackWav(const Track &track, const QString &path);
