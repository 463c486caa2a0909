#include "ui/outputform.h"

#include <algorithm>
#include <iterator>

QList<PortOutput> outputsOfDriver(const QList<PortOutput> &outputs, const QString &driver)
{
    QList<PortOutput> found;
    std::copy_if(outputs.cbegin(), outputs.cend(), std::back_inserter(found),
                 [&driver](const PortOutput &output) { return output.driver == driver; });
    return found;
}
