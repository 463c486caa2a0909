#include "bench/windowclicker.h"

#include <QProcess>

namespace {

constexpr int toolTimeoutMs = 15000;

struct Place
{
    int x;
    int y;
};

// The eight lamp boxes of "Разрешить выходы".
constexpr Place lampBoxes[] = {{28, 126}, {48, 126}, {68, 126}, {88, 126},
                               {108, 126}, {128, 126}, {148, 126}, {168, 126}};
constexpr Place reverseBox{28, 232};
constexpr Place randomEffectBox{28, 252};
constexpr Place delayUp{391, 121};
constexpr Place delayDown{391, 134};
constexpr Place delaySlider{280, 128};
constexpr Place effectList{195, 204};
constexpr Place stopStart{95, 349};
constexpr Place settingsMenu{85, 9};

QStringList clickAt(const QString &window, Place place)
{
    return {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(place.x),
            QString::number(place.y), QStringLiteral("click"), QStringLiteral("1")};
}

QStringList pause(double seconds)
{
    return {QStringLiteral("sleep"), QString::number(seconds)};
}

// A turn of the mouse wheel over a place (4 up, 5 down): the effect list
// takes the next entry without opening its popup.
QStringList wheelAt(const QString &window, Place place, int button)
{
    return {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(place.x),
            QString::number(place.y), QStringLiteral("click"), QString::number(button)};
}

}

WindowClicker::WindowClicker(const QString &display, qint64 pid, quint32 seed)
    : environment(QProcessEnvironment::systemEnvironment()), pid(pid), random(seed)
{
    environment.insert(QStringLiteral("DISPLAY"), display);
}

QString WindowClicker::xdotool(const QStringList &arguments, QString *output)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(toolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return QStringLiteral("xdotool %1: %2").arg(arguments.join(QLatin1Char(' ')), tool.errorString());
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("xdotool %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(tool.readAllStandardError()).trimmed());
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return {};
}

QString WindowClicker::findWindow()
{
    QString found;
    const QString problem = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                     QStringLiteral("^Lumora")},
                                    &found);
    if (!problem.isEmpty())
        return problem;
    window = found.section(QLatin1Char('\n'), 0, 0).trimmed();
    return window.isEmpty() ? QStringLiteral("no visible window of pid %1").arg(pid) : QString();
}

QString WindowClicker::clickOnce()
{
    QStringList action;
    switch (random.bounded(8)) {
    case 0:
    case 1:
        action = clickAt(window, lampBoxes[random.bounded(int(std::size(lampBoxes)))]);
        break;
    case 2:
        action = clickAt(window, random.bounded(2) ? reverseBox : randomEffectBox);
        break;
    case 3:
        action = clickAt(window, random.bounded(2) ? delayUp : delayDown);
        break;
    case 4:
        action = clickAt(window, delaySlider);
        break;
    case 5:
        action = wheelAt(window, effectList, random.bounded(2) ? 4 : 5);
        break;
    case 6:
        action = clickAt(window, stopStart) + pause(0.5) + clickAt(window, stopStart);
        break;
    default:
        // Opened and closed by the mouse alone: a key sent while a busy
        // machine has not opened the menu yet would reach whatever has the
        // focus, and a key that reaches the menu opens one of its dialogs.
        action = clickAt(window, settingsMenu) + pause(0.4) + clickAt(window, settingsMenu);
        break;
    }
    const QString problem = xdotool(action);
    if (problem.isEmpty())
        ++done;
    return problem;
}
