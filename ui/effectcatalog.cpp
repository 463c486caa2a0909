#include "ui/effectcatalog.h"

#include "engine/publishedtable.h"
#include "engine/sharedstate.h"
#include "settings/effectsfile.h"
#include "ui/statusnote.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

// Where effect `effect` plays after a save, given where each new user effect
// came from; an effect that is gone gives way to effect 0.
int slotAfterSave(int effect, const QList<int> &origins)
{
    if (effect < UserEffects::firstSlot)
        return effect;
    const qsizetype moved = origins.indexOf(effect - UserEffects::firstSlot);
    return moved < 0 ? 0 : UserEffects::firstSlot + int(moved);
}

} // namespace

EffectCatalog::EffectCatalog(QComboBox *effectList, QStatusBar *statusBar, QObject *parent)
    : QObject(parent), effectList(effectList), statusBar(statusBar), path(effectsFilePath())
{
    readBuiltInNames();
}

void EffectCatalog::readBuiltInNames()
{
    builtIns.clear();
    for (int i = 0; i < builtInEffectCount && i < effectList->count(); ++i)
        builtIns << effectList->itemText(i);
}

void EffectCatalog::retranslate()
{
    readBuiltInNames();
    showEffectNames();
    if (noteText)
        showNote(noteText, noteDetails);
    emit builtInNamesChanged();
}

void EffectCatalog::load()
{
    const EffectsRead read = readEffectsFile(path);
    keepCopyBeforeSave = read.damaged;
    problems = read.problems;
    if (!read.effects.isEmpty()) {
        QList<int> sameSlots;
        for (int i = 0; i < read.effects.size(); ++i)
            sameSlots << i;
        putIntoPlay(read.effects, sameSlots);
    }
    if (read.damaged) {
        const auto loaded = read.effects.size();
        const int skipped = read.skipped;
        showNote([loaded, skipped] {
            return tr("Файл эффектов повреждён: загружено эффектов %1, пропущено %2. "
                      "Перед следующей записью он будет сохранён в копию.")
                .arg(loaded)
                .arg(skipped);
        }, read.problems);
    }
}

QString EffectCatalog::save(const UserEffectList &next, const QList<int> &origins)
{
    putIntoPlay(next, origins);
    const EffectsWrite written = writeEffectsFile(path, next, keepCopyBeforeSave);
    if (!written.error.isEmpty()) {
        const QString error = written.error;
        showNote([error] { return tr("Эффекты не записаны: %1").arg(error); }, {});
        return written.error;
    }
    if (!written.keptCopy.isEmpty()) {
        const QString copy = written.keptCopy;
        showNote([copy] { return tr("Повреждённый файл эффектов сохранён как %1").arg(copy); }, problems);
    } else if (noteLabel) {
        noteText = nullptr;
        noteLabel->say(QString());
    }
    keepCopyBeforeSave = false;
    return QString();
}

// The engine never sees a slot beyond the effects it has: while the list
// shrinks, the key's bound drops before the table changes, and it grows only
// after the new table is published. The effect playing now is moved along
// with its slot in one atomic step, so a key press meanwhile is moved too.
void EffectCatalog::putIntoPlay(const UserEffectList &next, const QList<int> &origins)
{
    const int count = definedEffectCount(next);
    if (count < sharedState.effectCount.load())
        sharedState.effectCount.store(count);
    publishedEffects.publish(buildEffectTable(next));
    sharedState.effectIndex.update([&origins, count](int effect) {
        const int moved = slotAfterSave(effect, origins);
        return moved < count ? moved : 0;
    });
    sharedState.effectCount.store(count);

    effects = next.mid(0, UserEffects::maxCount);
    showEffectNames();
    emit effectsChanged();
}

// Set without the list's binding: the shared index is already where it belongs.
void EffectCatalog::showEffectNames()
{
    const QSignalBlocker blocker(effectList);
    while (effectList->count() > builtInEffectCount)
        effectList->removeItem(effectList->count() - 1);
    for (const UserEffect &effect : effects)
        effectList->addItem(effect.name);
    effectList->setCurrentIndex(sharedState.effectIndex.load());
}

// A status-bar note rather than a message: the settings' own messages and
// the refresh must not wipe it away.
void EffectCatalog::showNote(const std::function<QString()> &composeText, const QStringList &details)
{
    noteText = composeText;
    noteDetails = details;
    if (!noteLabel)
        noteLabel = StatusNote::add(statusBar, QStringLiteral("effectsFileNote"));
    noteLabel->say(composeText(), details.join(QLatin1Char('\n')));
}
