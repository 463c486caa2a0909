#include "ui/buildstamp.h"

#include "lumora_buildstamp.h"  // written at every build by buildstamp.cmake
#include "lumora_version.h"

#include <QCoreApplication>

QString buildStamp()
{
    return QStringLiteral(LUMORA_BUILD_STAMP);
}

QString aboutText(const QString &stamp)
{
    return QStringLiteral("<h2>Lumora 1.0</h2><p>Build ") + stamp
           + QCoreApplication::translate("MainWindow", "<p>Версия %1").arg(QStringLiteral(LUMORA_VERSION))
           + QCoreApplication::translate("MainWindow",
                                         "<p>Програма предназначена для управления различными дискретнымми "
                                         "световыми устройствами через параллельный порт компьютера");
}
