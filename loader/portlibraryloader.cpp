#include "loader/portlibraryloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString libraryName = QStringLiteral("DLPortIO");

// dlopen does not look beside the program for a bare name, so the program's
// own directory is tried explicitly first.
QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}

// Beside the program (the build tree), then the private library directory of
// the install that the program belongs to, whatever its prefix.
QStringList programLibraryDirs()
{
    const QString programDir = executableDir();
    return {programDir, QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(LUMORA_LIBRARYDIR_FROM_PROGRAM))};
}

QString loadPortLibrary(QLibrary &library, const QStringList &libraryDirs)
{
    QStringList candidates;
    for (const QString &dir : libraryDirs) {
        if (!dir.isEmpty())
            candidates << QDir(dir).filePath(libraryName);
    }
    candidates << libraryName;  // the system's library path

    QStringList errors;
    for (const QString &candidate : candidates) {
        library.setFileName(candidate);
        if (library.load())
            return {};
        errors << library.errorString();
    }
    return errors.join(QLatin1Char('\n'));
}

QFunctionPointer resolvePortExport(QLibrary &library, const char *symbol)
{
    return library.isLoaded() ? library.resolve(symbol) : nullptr;
}

PortLibraryStatus portLibraryStatus(const QLibrary &library, bool readFunction, bool writeFunction)
{
    if (!library.isLoaded())
        return PortLibraryStatus::LibraryMissing;
    if (!readFunction && !writeFunction)
        return PortLibraryStatus::BothFunctionsMissing;
    if (!readFunction)
        return PortLibraryStatus::ReadFunctionMissing;
    if (!writeFunction)
        return PortLibraryStatus::WriteFunctionMissing;
    return PortLibraryStatus::Ready;
}
