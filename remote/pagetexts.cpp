#include "remote/pagetexts.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

constexpr char context[] = "RemotePage";

// Written out here so that lupdate finds them; the page files name them.
const char *const texts[] = {
    QT_TRANSLATE_NOOP("RemotePage", "Lumora — пульт"),
    QT_TRANSLATE_NOOP("RemotePage", "Введите код, который показывает окно Lumora («Настройки → Удалённое управление…»), или код, который напечатала в терминале команда «lumora --remote»."),
    QT_TRANSLATE_NOOP("RemotePage", "Код"),
    QT_TRANSLATE_NOOP("RemotePage", "Подключить"),
    QT_TRANSLATE_NOOP("RemotePage", "Неверный или устаревший код."),
    QT_TRANSLATE_NOOP("RemotePage", "Слишком много неверных попыток: подождите %1 с."),
    QT_TRANSLATE_NOOP("RemotePage", "Нет связи с программой."),
    QT_TRANSLATE_NOOP("RemotePage", "Подключение…"),
    QT_TRANSLATE_NOOP("RemotePage", "Подключено"),
    QT_TRANSLATE_NOOP("RemotePage", "Нет связи с программой…"),
    QT_TRANSLATE_NOOP("RemotePage", "Лампы"),
    QT_TRANSLATE_NOOP("RemotePage", "Клавиши"),
    QT_TRANSLATE_NOOP("RemotePage", "Реверс"),
    QT_TRANSLATE_NOOP("RemotePage", "Случайный эффект"),
    QT_TRANSLATE_NOOP("RemotePage", "Такт"),
    QT_TRANSLATE_NOOP("RemotePage", "Внешняя синхронизация"),
    QT_TRANSLATE_NOOP("RemotePage", "Задержка +"),
    QT_TRANSLATE_NOOP("RemotePage", "Сброс задержки"),
    QT_TRANSLATE_NOOP("RemotePage", "Эффект"),
    QT_TRANSLATE_NOOP("RemotePage", "Задержка"),
    QT_TRANSLATE_NOOP("RemotePage", "%1 мс"),
    QT_TRANSLATE_NOOP("RemotePage", "Синхронизация по звуку"),
    QT_TRANSLATE_NOOP("RemotePage", "Пуск"),
    QT_TRANSLATE_NOOP("RemotePage", "Стоп"),
};

const QRegularExpression placeholder(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));

QString escapedForHtml(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// Inside a quoted JavaScript string: JSON's escaping, without its quotes, and
// '<' escaped too, so that no text can end a script element.
QString escapedForScript(const QString &text)
{
    QString quoted = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact));
    quoted = quoted.mid(2, quoted.size() - 4);  // ["..."] -> ...
    return quoted.replace(QLatin1Char('\''), QLatin1String("\\u0027")).replace(QLatin1Char('<'), QLatin1String("\\u003c"));
}

} // namespace

namespace PageTexts {

Kind kindOf(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".html")))
        return Kind::Html;
    if (fileName.endsWith(QLatin1String(".js")))
        return Kind::Script;
    return Kind::Other;
}

QByteArray render(const QByteArray &file, Kind kind, const QString &languageCode)
{
    const QString text = QString::fromUtf8(file);
    QString rendered;
    rendered.reserve(text.size());
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        rendered += QStringView(text).mid(from, match.capturedStart() - from);
        const QString source = match.captured(1);
        QString value = source == QLatin1String("@lang")
            ? languageCode
            : QCoreApplication::translate(context, source.toUtf8().constData());
        if (kind == Kind::Html)
            value = escapedForHtml(value);
        else if (kind == Kind::Script)
            value = escapedForScript(value);
        rendered += value;
        from = match.capturedEnd();
    }
    rendered += QStringView(text).mid(from);
    return rendered.toUtf8();
}

QStringList placeholders(const QByteArray &file)
{
    QStringList found;
    for (auto it = placeholder.globalMatch(QString::fromUtf8(file)); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!name.startsWith(QLatin1Char('@')))
            found.append(name);
    }
    return found;
}

QStringList known()
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

}
