#pragma once

#include "engine/effectlibrary.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The operator's effects on disk: one UTF-8 JSON file that people read, edit
// and pass on, also the format of a single exported effect:
//
//   {"version": 1, "effects": [{"name": "Маятник", "steps": [1, 2, 4, 8, 4, 2]}]}
//
// The order of "effects" is the order of the slots (the first is slot 19).

namespace EffectsFile {
inline constexpr char FileName[] = "Lumora-effects.json";
// The effect editor's unsaved work, kept when a signal ended the program.
inline constexpr char RecoveryFileName[] = "Lumora-effects.recovered.json";
constexpr int version = 1;
}

// What reading a file gave.
struct EffectsRead
{
    UserEffectList effects;   // every whole effect, in file order
    int skipped = 0;          // effects left out
    QStringList problems;     // what was wrong, one line each, for the operator
    // Not as this program writes it (unparsable, wrong values, unknown
    // version, unreadable): never overwritten without keeping a copy first.
    bool damaged = false;
};

// From the file's text. Every effect that is whole is kept, even where the
// text around it does not parse: a file cut short or with one broken entry
// loses only what is broken. An effect is left out when its steps are not 1 to
// 255 integers of 0..255, its name is empty or not a string, a whole effect
// before it has the same name, or 237 whole effects came before it.
EffectsRead parseEffects(const QByteArray &json);

// parseEffects of the file; a file that does not exist gives no effects and
// no damage, one that cannot be read is damaged.
EffectsRead readEffectsFile(const QString &path);

QByteArray effectsJson(const UserEffectList &effects);

// Beside the settings store: the directory of QSettings' file for "Tarsk Inc."
// / "Lumora".
QString effectsFilePath();
// Beside the effects file.
QString effectsRecoveryFilePath();
// A name beside file that no file has, for a copy of it of this kind:
// Lumora-effects.json, "damaged" -> Lumora-effects.damaged-<date-time>[-n].json.
QString freeCopyName(const QFileInfo &file, const QString &kind);

// wanted (spaces around it dropped), or with a number, "Маятник (2)", if an
// effect of effects has that name already.
QString freeEffectName(const UserEffectList &effects, const QString &wanted);
// The effects with names that a file keeps: an empty name, or one that an
// effect above has, is made free; a reader would leave such an effect out.
UserEffectList withUsableNames(const UserEffectList &effects);

struct EffectsWrite
{
    QString error;     // empty when written
    QString keptCopy;  // where the damaged file was copied, when it was
};

// Writes the file atomically (a crash leaves the old file or the new one).
// With keepCopyOfOld, the file on disk is first copied beside it under a name
// that no file has yet; if that copy cannot be made, nothing is written.
EffectsWrite writeEffectsFile(const QString &path, const UserEffectList &effects, bool keepCopyOfOld);
