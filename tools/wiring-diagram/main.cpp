// wiring-diagram: writes the wiring diagram with its labels in one language,
// for the README (docs/wiring.svg is the English one; the target
// readme_wiring_diagram writes it anew).

#include "ui/language.h"
#include "ui/wiringdiagram.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 || (arguments[1] != QLatin1String("ru") && arguments[1] != QLatin1String("en"))) {
        std::fprintf(stderr, "usage: wiring-diagram ru|en FILE.svg\n");
        return 2;
    }
    LanguageSwitch languages;
    if (!languages.apply(languageFromCode(arguments[1])))
        return 1;
    QFile file(arguments[2]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(wiringDiagramSvg()) < 0 || !file.flush()) {
        std::fprintf(stderr, "wiring-diagram: cannot write %s: %s\n", qPrintable(arguments[2]),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
