#include "bench/qlcplusworkspace.h"

#include "bench/artnetchase.h"

#include <QStringList>

namespace {

// The chaser's function id follows the scenes' ids 0..chaseLamps-1.
constexpr int chaserId = chaseLamps;

QString outputElement(QlcPlusOutput output)
{
    switch (output) {
    case QlcPlusOutput::Loopback:
        return QStringLiteral("<Output Plugin=\"Loopback\" Line=\"0\"/>");
    case QlcPlusOutput::ArtNet:
        return QStringLiteral("<Output Plugin=\"ArtNet\" UID=\"127.0.0.1\" Line=\"0\">"
                              "<PluginParameters outputIP=\"127.0.0.1\"/></Output>");
    }
    return QString();
}

// Scene `lit`: that lamp at full, every other one at zero, so that each step
// of the chaser shows in the output as exactly one lamp lit.
QString sceneElement(int lit)
{
    QStringList levels;
    for (int channel = 0; channel < chaseLamps; ++channel)
        levels << QStringLiteral("%1,%2").arg(channel).arg(channel == lit ? 255 : 0);
    return QStringLiteral("  <Function ID=\"%1\" Type=\"Scene\" Name=\"Lamp %2\">\n"
                          "   <Speed FadeIn=\"0\" FadeOut=\"0\" Duration=\"0\"/>\n"
                          "   <FixtureVal ID=\"0\">%3</FixtureVal>\n"
                          "  </Function>\n")
        .arg(lit)
        .arg(lit + 1)
        .arg(levels.join(QLatin1Char(',')));
}

// Every step the chaser's common duration, no fades: a hard step like the
// program's own running light.
QString chaserElement(int stepMs)
{
    QString steps;
    for (int step = 0; step < chaseLamps; ++step)
        steps += QStringLiteral("   <Step Number=\"%1\" FadeIn=\"0\" Hold=\"%2\" FadeOut=\"0\">%1</Step>\n")
                     .arg(step)
                     .arg(stepMs);
    return QStringLiteral("  <Function ID=\"%1\" Type=\"Chaser\" Name=\"Running light\">\n"
                          "   <Speed FadeIn=\"0\" FadeOut=\"0\" Duration=\"%2\"/>\n"
                          "   <Direction>Forward</Direction>\n"
                          "   <RunOrder>Loop</RunOrder>\n"
                          "   <SpeedModes FadeIn=\"Common\" FadeOut=\"Common\" Duration=\"Common\"/>\n"
                          "%3"
                          "  </Function>\n")
        .arg(chaserId)
        .arg(stepMs)
        .arg(steps);
}

}

QByteArray qlcPlusChaseWorkspace(QlcPlusOutput output, int stepMs)
{
    QString scenes;
    for (int lamp = 0; lamp < chaseLamps; ++lamp)
        scenes += sceneElement(lamp);
    // Engine's Autostart: the function the console starts as the workspace
    // opens, so that nobody has to press anything.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE Workspace>\n"
                          "<Workspace xmlns=\"http://www.qlcplus.org/Workspace\" CurrentWindow=\"VirtualConsole\">\n"
                          " <Creator>\n"
                          "  <Name>Q Light Controller Plus</Name>\n"
                          "  <Version>4.12.6</Version>\n"
                          "  <Author>program_bench</Author>\n"
                          " </Creator>\n"
                          " <Engine Autostart=\"%1\">\n"
                          "  <InputOutputMap>\n"
                          "   <Universe Name=\"Universe 1\" ID=\"0\">\n"
                          "    %2\n"
                          "   </Universe>\n"
                          "  </InputOutputMap>\n"
                          "  <Fixture>\n"
                          "   <Manufacturer>Generic</Manufacturer>\n"
                          "   <Model>Generic</Model>\n"
                          "   <Mode>%3 Channel</Mode>\n"
                          "   <ID>0</ID>\n"
                          "   <Name>Lamps</Name>\n"
                          "   <Universe>0</Universe>\n"
                          "   <Address>0</Address>\n"
                          "   <Channels>%3</Channels>\n"
                          "  </Fixture>\n"
                          "%4"
                          "%5"
                          " </Engine>\n"
                          "</Workspace>\n")
        .arg(chaserId)
        .arg(outputElement(output))
        .arg(chaseLamps)
        .arg(scenes)
        .arg(chaserElement(stepMs))
        .toUtf8();
}
