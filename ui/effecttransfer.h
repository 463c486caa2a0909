#pragma once

#include "engine/effectlibrary.h"

#include <QString>
#include <QStringList>

// The effect editor's import and export: effects to and from a file of their
// own, in the effects file's format. What the editor shows of them and how
// it records them for undo stay with the editor.

// What an import brings: the effects to add, in file order, each under a
// name that none of the operator's effects (nor one added before it) has.
struct EffectImport
{
    UserEffectList effects;
    int skipped = 0;          // effects of the file left out: unusable, or no room
    bool fileHeldNone = false; // the file held no effect and had nothing wrong
    QStringList problems;     // what was wrong with the file, one line each
};

// Reads path for effects to add to `current`, at most `room` of them.
EffectImport effectsToImport(const QString &path, const UserEffectList &current, int room);

// Writes one effect as a file of its own; empty when written, else why not.
QString exportEffectFile(const QString &path, const UserEffect &effect);

// The file name an export offers for an effect named name (no folder).
QString exportFileName(const QString &name);
