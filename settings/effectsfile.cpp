#include "settings/effectsfile.h"

#include "settings/settingskeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>

#include <cmath>

namespace {

// The texts of this file, in the context "EffectsFile" (a name lupdate sees).
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(EffectsFile)
};

// ---- the "effects" array of a file that does not parse as a whole ----

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(const QByteArray &text, qsizetype at)
{
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at;
}

// The end (one past) of the string that starts at `at`, or -1 if the text ends first.
qsizetype endOfString(const QByteArray &text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) == '\\')
            ++i;
        else if (text.at(i) == '"')
            return i + 1;
    }
    return -1;
}

// The end (one past) of the JSON value that starts at `at`, found by matching
// brackets outside strings, or -1 if the text ends first.
qsizetype endOfValue(const QByteArray &text, qsizetype at)
{
    const char first = text.at(at);
    if (first == '"')
        return endOfString(text, at);
    if (first != '{' && first != '[') {
        qsizetype i = at;
        while (i < text.size() && text.at(i) != ',' && text.at(i) != ']' && text.at(i) != '}')
            ++i;
        return i < text.size() ? i : -1;
    }
    int depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            i = endOfString(text, i);
            if (i < 0)
                return -1;
            --i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// Where the elements of the "effects" array begin, or -1.
qsizetype effectsArrayStart(const QByteArray &text)
{
    const QByteArray key("\"effects\"");
    for (qsizetype found = text.indexOf(key); found >= 0; found = text.indexOf(key, found + 1)) {
        qsizetype at = skipSpace(text, found + key.size());
        if (at >= text.size() || text.at(at) != ':')
            continue;
        at = skipSpace(text, at + 1);
        if (at < text.size() && text.at(at) == '[')
            return at + 1;
    }
    return -1;
}

struct SalvagedElements
{
    QList<QByteArray> elements;  // the text of each whole element
    bool cutShort = false;       // the text ends inside the array
};

SalvagedElements salvageEffectsArray(const QByteArray &text)
{
    SalvagedElements salvaged;
    qsizetype at = effectsArrayStart(text);
    if (at < 0)
        return salvaged;
    for (;;) {
        while (at < text.size() && (isSpace(text.at(at)) || text.at(at) == ','))
            ++at;
        if (at >= text.size()) {
            salvaged.cutShort = true;
            return salvaged;
        }
        if (text.at(at) == ']')
            return salvaged;
        const qsizetype end = endOfValue(text, at);
        if (end < 0) {
            salvaged.cutShort = true;
            return salvaged;
        }
        if (end == at)  // a stray closing bracket: the array ends here, if badly
            return salvaged;
        salvaged.elements.append(text.mid(at, end - at));
        at = end;
    }
}

// ---- one effect ----

QString describe(int number, const QString &name, const QString &what)
{
    if (name.isEmpty())
        return Text::tr("эффект %1: %2").arg(number).arg(what);
    return Text::tr("эффект %1 «%2»: %3").arg(number).arg(name, what);
}

bool isStepValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return number >= 0 && number <= 255 && std::floor(number) == number;
}

// The effect, or what is wrong with it.
QString readEffect(const QJsonValue &value, UserEffect &effect)
{
    if (!value.isObject())
        return Text::tr("запись не является объектом");
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QLatin1String("name"));
    if (name.isString())
        effect.name = name.toString();
    const QJsonValue steps = object.value(QLatin1String("steps"));
    if (!steps.isArray())
        return Text::tr("нет списка шагов \"steps\"");
    const QJsonArray array = steps.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!isStepValue(array.at(i)))
            return Text::tr("шаг %1 не целое число от 0 до 255").arg(i + 1);
        effect.steps.push_back(static_cast<std::uint8_t>(array.at(i).toInt()));
    }
    if (!name.isString())
        return Text::tr("имя не задано строкой");
    return QString();
}

QString problemText(EffectProblem problem)
{
    switch (problem) {
    case EffectProblem::NoSteps: return Text::tr("нет ни одного шага");
    case EffectProblem::TooManySteps: return Text::tr("больше 255 шагов");
    case EffectProblem::BlankName: return Text::tr("пустое имя");
    case EffectProblem::DuplicateName: return Text::tr("имя уже есть у эффекта выше");
    case EffectProblem::None: break;
    }
    return QString();
}

// Takes every whole effect of `elements` into `read`.
void readEffects(const QList<QJsonValue> &elements, EffectsRead &read)
{
    for (int i = 0; i < elements.size(); ++i) {
        const int number = i + 1;
        UserEffect effect;
        QString wrong = readEffect(elements.at(i), effect);
        if (wrong.isEmpty()) {
            read.effects.append(effect);
            wrong = problemText(effectProblem(read.effects, int(read.effects.size()) - 1));
            if (wrong.isEmpty() && read.effects.size() > UserEffects::maxCount)
                wrong = Text::tr("больше %1 эффектов, места нет").arg(UserEffects::maxCount);
            if (!wrong.isEmpty())
                read.effects.removeLast();
        }
        if (!wrong.isEmpty()) {
            ++read.skipped;
            read.damaged = true;
            read.problems << describe(number, effect.name, wrong);
        }
    }
}

QByteArray withoutByteOrderMark(const QByteArray &json)
{
    return json.startsWith("\xEF\xBB\xBF") ? json.mid(3) : json;
}

// A file that does not parse: the elements of its "effects" array one by one.
void readDamagedText(const QByteArray &json, const QJsonParseError &error, EffectsRead &read)
{
    read.damaged = true;
    read.problems << Text::tr("файл не разбирается как JSON: %1 (байт %2)").arg(error.errorString()).arg(error.offset);
    const SalvagedElements salvaged = salvageEffectsArray(json);
    QList<QJsonValue> elements;
    for (const QByteArray &text : salvaged.elements) {
        // Wrapped in an array, so that any value parses on its own.
        const QJsonDocument one = QJsonDocument::fromJson('[' + text + ']');
        elements.append(one.isArray() && one.array().size() == 1 ? one.array().at(0) : QJsonValue());
    }
    readEffects(elements, read);
    if (salvaged.cutShort) {
        ++read.skipped;
        read.problems << Text::tr("файл обрывается посреди эффекта %1").arg(elements.size() + 1);
    }
}

// A value as JSON text: a string quoted and escaped, a number as written.
QString jsonText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString freeCopyName(const QFileInfo &file, const QString &kind)
{
    const QString stem = file.dir().filePath(file.completeBaseName() + QLatin1Char('.') + kind + QLatin1Char('-')
                                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1.json").arg(n);
    return name;
}

EffectsRead parseEffects(const QByteArray &json)
{
    EffectsRead read;
    const QByteArray text = withoutByteOrderMark(json);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        readDamagedText(text, error, read);
        return read;
    }
    const QJsonObject top = document.object();
    if (!document.isObject() || !top.value(QLatin1String("effects")).isArray()) {
        read.damaged = true;
        read.problems << Text::tr("в файле нет списка эффектов \"effects\"");
        return read;
    }
    const QJsonValue version = top.value(QLatin1String("version"));
    if (version.toInt(-1) != EffectsFile::version) {
        // A later program may mean something else by the same entries: read
        // what fits this version, but keep the file as it was.
        read.damaged = true;
        read.problems << (version.isUndefined() ? Text::tr("версия формата не указана")
                                                : Text::tr("неизвестная версия формата: %1").arg(jsonText(version)));
    }
    const QJsonArray effects = top.value(QLatin1String("effects")).toArray();
    readEffects(QList<QJsonValue>(effects.begin(), effects.end()), read);
    return read;
}

EffectsRead readEffectsFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        EffectsRead read;
        read.damaged = true;
        read.problems << Text::tr("файл не читается: %1").arg(file.errorString());
        return read;
    }
    return parseEffects(file.readAll());
}

QByteArray effectsJson(const UserEffectList &effects)
{
    // One line per effect, so that a person can find and change an effect,
    // and a diff of two versions shows which effects differ.
    QString text = QStringLiteral("{\n    \"version\": %1,\n    \"effects\": [").arg(EffectsFile::version);
    for (int i = 0; i < effects.size(); ++i) {
        const UserEffect &effect = effects.at(i);
        QStringList steps;
        for (const std::uint8_t step : effect.steps)
            steps << QString::number(step);
        text += (i == 0 ? QStringLiteral("\n") : QStringLiteral(",\n"));
        text += QStringLiteral("        {\"name\": %1, \"steps\": [%2]}").arg(jsonText(effect.name), steps.join(QStringLiteral(", ")));
    }
    text += effects.isEmpty() ? QStringLiteral("]\n}\n") : QStringLiteral("\n    ]\n}\n");
    return text.toUtf8();
}

QString effectsFilePath()
{
    const QSettings settings(QString::fromLatin1(SettingsKey::Organization), QString::fromLatin1(SettingsKey::Application));
    return QFileInfo(settings.fileName()).dir().filePath(QLatin1String(EffectsFile::FileName));
}

QString effectsRecoveryFilePath()
{
    return QFileInfo(effectsFilePath()).dir().filePath(QLatin1String(EffectsFile::RecoveryFileName));
}

QString freeEffectName(const UserEffectList &effects, const QString &wanted)
{
    const QString base = wanted.trimmed();
    QString name = base;
    for (int n = 2; nameProblem(effects, name) != EffectProblem::None; ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

UserEffectList withUsableNames(const UserEffectList &effects)
{
    UserEffectList named;
    for (UserEffect effect : effects) {
        if (nameProblem(named, effect.name) != EffectProblem::None) {
            const bool blank = effect.name.trimmed().isEmpty();
            effect.name = freeEffectName(named, blank ? Text::tr("Без имени") : effect.name);
        }
        named.append(effect);
    }
    return named;
}

EffectsWrite writeEffectsFile(const QString &path, const UserEffectList &effects, bool keepCopyOfOld)
{
    EffectsWrite written;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        written.error = Text::tr("нет каталога %1").arg(info.absolutePath());
        return written;
    }
    if (keepCopyOfOld && info.exists()) {
        const QString copy = freeCopyName(info, QStringLiteral("damaged"));
        QFile old(path);
        if (!old.copy(copy)) {
            written.error = Text::tr("не удалось сохранить копию повреждённого файла %1: %2").arg(copy, old.errorString());
            return written;
        }
        written.keptCopy = copy;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        written.error = Text::tr("%1: %2").arg(path, file.errorString());
        return written;
    }
    file.write(effectsJson(effects));
    if (!file.commit())
        written.error = Text::tr("%1: %2").arg(path, file.errorString());
    return written;
}
