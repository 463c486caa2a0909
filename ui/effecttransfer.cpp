#include "ui/effecttransfer.h"

#include "settings/effectsfile.h"

EffectImport effectsToImport(const QString &path, const UserEffectList &current, int room)
{
    const EffectsRead read = readEffectsFile(path);
    EffectImport result;
    result.problems = read.problems;
    result.fileHeldNone = read.effects.isEmpty() && read.problems.isEmpty();
    const int taken = int(qMin(read.effects.size(), qsizetype(qMax(room, 0))));
    UserEffectList named = current;
    for (int i = 0; i < taken; ++i) {
        const UserEffect &effect = read.effects.at(i);
        named.append({freeEffectName(named, effect.name), effect.steps});
        result.effects.append(named.last());
    }
    result.skipped = read.skipped + int(read.effects.size()) - taken;
    return result;
}

QString exportEffectFile(const QString &path, const UserEffect &effect)
{
    return writeEffectsFile(path, {effect}, false).error;
}

QString exportFileName(const QString &name)
{
    QString fileName = name;
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    return fileName + QStringLiteral(".json");
}
