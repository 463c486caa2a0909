#include "app/windowimages.h"

#include <QByteArray>
#include <QtGlobal>

void preferWindowImagesThroughTheConnection()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
