#include "port/choicestore.h"

#include "port/configfile.h"
#include "port/drivers.h"
#include "port/hostsystem.h"
#include "port/portchoice.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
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

    // Read, changed and replaced by one writer at a time: the sACN output
    // appends its CID line to the same file.
    std::string error;
    if (!makeDirectories(directoryOf(configPath), error))
        return refuse(error);
    const ConfigWriteLock lock(configPath);
    if (!lock.held())
        return refuse(lock.problem());

    // A link (to a dotfiles folder, say) stays a link: the file it leads to
    // is the one replaced.
    const std::string target = linkTarget(configPath);
    const ConfigText old = readConfigFile(target);
    if (!old.problem.empty())
        return refuse(target + " is " + old.problem);

    // Keep everything but the choice itself.
    std::string kept;
    bool replaced = false;
    std::istringstream lines(old.text.value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
        if (isPortLine(line)) {
            if (replaced)
                continue;  // the last port= line would win over ours
            line = "port=" + setting;
            replaced = true;
        }
        kept += line + "\n";
    }
    if (!replaced)
        kept += "port=" + setting + "\n";

    const std::string directory = directoryOf(target);
    if (!makeDirectories(directory, error))
        return refuse(error);
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return refuse(systemError("cannot write in " + directory, errno));
    struct stat oldStatus{};
    const mode_t mode = old.text && ::stat(target.c_str(), &oldStatus) == 0 ? (oldStatus.st_mode & 07777) : 0644;
    const bool written = fchmod(fd, mode) == 0 && writeAll(fd, kept) && fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = written ? errno : writeError;
        ::unlink(temporary.c_str());
        return refuse(systemError("cannot write " + target, renameError));
    }
    // The rename itself is kept only once the directory is on disk.
    const int dirFd = ::open(directory.empty() ? "/" : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }

    message = "stored port=" + setting + " in " + configPath;
    if (target != configPath)
        message += " (a link to " + target + ")";
    message += "; it is used from the next start";
    const char *variable = std::getenv("DLPORTIO_PORT");
    if (variable && variable[0])
        message += std::string(", but DLPORTIO_PORT=") + variable + " is set and wins while it is";
    return true;
}

} // namespace dlportio
