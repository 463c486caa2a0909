#include "remote/remotemoduleloader.h"

#include "loader/portlibraryloader.h"

#include <QDir>

namespace {
const QString moduleName = QStringLiteral("lumora-remote");
}

QStringList RemoteModuleLoader::programDirectories()
{
    // Where the driver library is looked for: beside the program, then the
    // install's own library directory.
    return programLibraryDirs();
}

RemoteModuleLoader::RemoteModuleLoader() : RemoteModuleLoader(programDirectories())
{
}

RemoteModuleLoader::RemoteModuleLoader(QStringList directories) : directories(std::move(directories))
{
}

// The module stays loaded to the end: a server made by it may outlive this.
RemoteModuleLoader::~RemoteModuleLoader() = default;

remote::CreateFunction RemoteModuleLoader::create()
{
    if (function)
        return function;
    QStringList errors;
    for (const QString &directory : directories) {
        library.setFileName(QDir(directory).filePath(moduleName));
        if (!library.load()) {
            errors << library.errorString();
            continue;
        }
        function = reinterpret_cast<remote::CreateFunction>(library.resolve(remote::createSymbol));
        if (function) {
            problem.clear();
            return function;
        }
        errors << QStringLiteral("%1 has no %2").arg(library.fileName(), QLatin1String(remote::createSymbol));
        library.unload();
    }
    problem = errors.join(QLatin1Char('\n'));
    return nullptr;
}
