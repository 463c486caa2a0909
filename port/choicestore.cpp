#include "port/choicestore.h"

#include "port/drivers.h"
#include "port/hostsystem.h"
#include "port/portchoice.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace dlportio {

namespace {

std::string systemError(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

bool isPortLine(const std::string &line)
{
    return configuredPort(line).has_value();
}

// Every directory up to the file's, made private to the user where new.
bool makeDirectories(const std::string &directory, std::string &error)
{
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = systemError("cannot make " + part, errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

bool storeChoice(const std::string &configPath, const std::string &setting, std::string &message)
{
    const auto refuse = [&](const std::string &why) {
        message = "not stored: " + why;
        return false;
    };
    if (!driverFor(setting))
        return refuse("\"" + setting + "\" is none of " + settingForms());
    if (const Driver *driver = checkingDriverFor(setting)) {
        if (const std::optional<OutputProblem> wrong = driver->problem(setting))
            return refuse("\"" + setting + "\": " + wrong->detail);
    }
    if (configuredPort("port=" + setting) != setting)
        return refuse("\"" + setting + "\" would not read back the same from " + configPath
                      + " (blanks at its ends, a line break, or a '#' after a blank)");

    // Keep everything but the choice itself.
    std::string kept;
    bool replaced = false;
    struct stat old{};
    const bool existed = ::stat(configPath.c_str(), &old) == 0;
    if (existed) {
        std::ifstream file(configPath);
        if (!file)
            return refuse(systemError("cannot read " + configPath, errno));
        std::string line;
        while (std::getline(file, line)) {
            if (isPortLine(line)) {
                if (replaced)
                    continue;  // the last port= line would win over ours
                line = "port=" + setting;
                replaced = true;
            }
            kept += line + "\n";
        }
    }
    if (!replaced)
        kept += "port=" + setting + "\n";

    const std::string directory = configPath.substr(0, configPath.find_last_of('/'));
    std::string error;
    if (!directory.empty() && !makeDirectories(directory, error))
        return refuse(error);
    std::string temporary = configPath + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return refuse(systemError("cannot write in " + directory, errno));
    const mode_t mode = existed ? (old.st_mode & 07777) : 0644;
    const bool written = fchmod(fd, mode) == 0 && writeAll(fd, kept) && fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), configPath.c_str()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        return refuse(systemError("cannot write " + configPath, error));
    }
    // The rename itself is kept only once the directory is on disk.
    const int dirFd = ::open(directory.empty() ? "/" : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }

    message = "stored port=" + setting + " in " + configPath + "; it is used from the next start";
    const char *variable = std::getenv("DLPORTIO_PORT");
    if (variable && variable[0])
        message += std::string(", but DLPORTIO_PORT=") + variable + " is set and wins while it is";
    return true;
}

} // namespace dlportio
