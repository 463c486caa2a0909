#include "ui/wiringdiagram.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

constexpr char context[] = "WiringDiagram";
constexpr char drawingPath[] = ":/help/wiring.svg";

// lupdate cannot read the drawing, so its labels are listed here for it.
const char *const labels[] = {
    QT_TRANSLATE_NOOP("WiringDiagram", "Подключение ламп, клавиш и индикаторов к порту LPT"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Разъём LPT (DB-25)"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Реверс"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Эффект"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Задержка +"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Сброс задержки"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Такт"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Клавиша замыкает свой вывод"),
    QT_TRANSLATE_NOOP("WiringDiagram", "на землю (GND)."),
    QT_TRANSLATE_NOOP("WiringDiagram", "Силовые ключи"),
    QT_TRANSLATE_NOOP("WiringDiagram", "(транзистор, реле или"),
    QT_TRANSLATE_NOOP("WiringDiagram", "твердотельное реле)"),
    QT_TRANSLATE_NOOP("WiringDiagram", "и питание ламп"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 1"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 2"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 3"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 4"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 5"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 6"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 7"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампа 8"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Случайный эффект"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Такт (синхроимпульс)"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Внешняя синхронизация"),
    QT_TRANSLATE_NOOP("WiringDiagram", "1 кОм"),
    QT_TRANSLATE_NOOP("WiringDiagram", "общий провод (земля)"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Внимание!"),
    QT_TRANSLATE_NOOP("WiringDiagram", "Лампы — только через силовой ключ:"),
    QT_TRANSLATE_NOOP("WiringDiagram", "транзистор, реле или твердотельное реле."),
    QT_TRANSLATE_NOOP("WiringDiagram", "Никогда не подключайте лампу"),
    QT_TRANSLATE_NOOP("WiringDiagram", "прямо к выводу порта."),
};

// A label is the plain character data of one <text> element.
const QRegularExpression &labelPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(<text\\b[^>]*>)([^<]*)(</text>)"));
    return pattern;
}

QString unescapedXml(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QByteArray russianDrawing()
{
    QFile file{QLatin1String(drawingPath)};
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the wiring diagram %s is not among the program's resources", drawingPath);
    return file.readAll();
}

}

QByteArray wiringDiagramSvg()
{
    const QString drawing = QString::fromUtf8(russianDrawing());
    QString translated;
    qsizetype copiedUpTo = 0;
    QRegularExpressionMatchIterator matches = labelPattern().globalMatch(drawing);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString label = unescapedXml(match.captured(2));
        translated += QStringView(drawing).mid(copiedUpTo, match.capturedStart(2) - copiedUpTo);
        translated += QCoreApplication::translate(context, label.toUtf8().constData()).toHtmlEscaped();
        copiedUpTo = match.capturedEnd(2);
    }
    translated += QStringView(drawing).mid(copiedUpTo);
    return translated.toUtf8();
}

QImage wiringDiagramImage(qreal scale)
{
    QSvgRenderer renderer(wiringDiagramSvg());
    QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QStringList svgLabels(const QByteArray &svg)
{
    QStringList found;
    QRegularExpressionMatchIterator matches = labelPattern().globalMatch(QString::fromUtf8(svg));
    while (matches.hasNext())
        found.append(unescapedXml(matches.next().captured(2)));
    return found;
}

QStringList translatableWiringLabels()
{
    QStringList list;
    for (const char *label : labels)
        list.append(QString::fromUtf8(label));
    return list;
}
