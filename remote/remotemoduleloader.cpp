#include "remote/remotemoduleloader.h"

#include <QCoreApplication>
#include <QDir>

namespace {
const QString moduleName = QStringLiteral("lumora-remote");
}

QStringList RemoteModuleLoader::programDirectories()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir,
            QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(LUMORA_LIBRARYDIR_FROM_PROGRAM))};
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
