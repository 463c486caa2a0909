#include "port/sacn.h"

#include "port/configfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlportio {

namespace {

const char *const cidKey = "sacn-cid";

// The 8-4-4-4-12 groups of a UUID's 32 hexadecimal digits.
constexpr int dashAfterDigit[] = {8, 12, 16, 20};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<SacnCid> cidInConfig(const std::string &configText)
{
    std::istringstream lines(configText);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        if (trimmed(line.substr(0, equals)) != cidKey)
            continue;
        // A comment may follow the value.
        const std::string value = trimmed(line.substr(equals + 1));
        if (auto cid = parseCid(value.substr(0, value.find_first_of(" \t#"))))
            return cid;
    }
    return std::nullopt;
}

SacnCid randomCid()
{
    SacnCid cid{};
    std::size_t filled = 0;
    while (filled < cid.size()) {
        const ssize_t got = getrandom(cid.data() + filled, cid.size() - filled, 0);
        if (got > 0)
            filled += std::size_t(got);
        else if (errno != EINTR)
            break;
    }
    cid[6] = (cid[6] & 0x0f) | 0x40;  // version 4: random
    cid[8] = (cid[8] & 0x3f) | 0x80;  // the RFC 4122 variant
    return cid;
}

// Appends the lines in one write, through a symbolic link to the file it
// leads to; with the writers' lock held (configfile.h).
bool appendCid(const std::string &path, const SacnCid &cid, std::string &reason)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::string text = "# The CID by which sACN receivers know this computer (made once by the driver library)\n"
                       + std::string(cidKey) + "=" + cidText(cid) + "\n";
    struct stat status{};
    char last = '\n';
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = "it is no longer a regular file";
        ::close(fd);
        return false;
    }
    if (status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n')
        text = "\n" + text;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (!written)
        reason = std::strerror(errno);
    ::close(fd);
    return written;
}

} // namespace

std::string cidText(const SacnCid &cid)
{
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < cid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        std::snprintf(digits, sizeof digits, "%02x", cid[i]);
        text += digits;
    }
    return text;
}

std::optional<SacnCid> parseCid(const std::string &text)
{
    if (text.size() != 36)
        return std::nullopt;
    SacnCid cid{};
    int digit = 0;
    int dash = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (dash < 4 && digit == dashAfterDigit[dash]) {
            if (text[i] != '-')
                return std::nullopt;
            ++dash;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0)
            return std::nullopt;
        cid[digit / 2] = static_cast<unsigned char>(cid[digit / 2] << 4 | value);
        ++digit;
    }
    return cid;
}

SacnCid keptCid(const std::string &configPath, const Reporter &report)
{
    const SacnCid made = randomCid();
    const auto notKept = [&](const std::string &reason) {
        report("cannot keep the sACN CID in " + configPath + ": " + reason
               + "; receivers see a new source at each start");
        return made;
    };
    // Read without the lock first: once the CID is there, every start after
    // the first finds it so.
    ConfigText config = readConfigFile(configPath);
    if (!config.problem.empty())
        return notKept("it is " + config.problem);
    if (auto cid = cidInConfig(config.text.value_or("")))
        return *cid;

    // None yet: made under the writers' lock, unless another process made
    // one in the meantime.
    std::string error;
    if (!makeDirectories(configPath.substr(0, configPath.rfind('/')), error))
        return notKept(error);
    const ConfigWriteLock lock(configPath);
    if (!lock.held())
        return notKept(lock.problem());
    config = readConfigFile(configPath);
    if (!config.problem.empty())
        return notKept("it is " + config.problem);
    if (auto cid = cidInConfig(config.text.value_or("")))
        return *cid;
    if (!appendCid(configPath, made, error))
        return notKept(error);
    return made;
}

std::string sacnSourceName(const std::string &program, const std::string &host)
{
    std::string name = program + " on " + host;
    constexpr std::size_t longest = 63;  // the field is 64 bytes with a terminating 0
    if (name.size() > longest) {
        std::size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        name.resize(cut);
    }
    return name;
}

std::uint32_t sacnMulticastGroup(int universe)
{
    return (239u << 24) | (255u << 16) | (std::uint32_t(universe >> 8) << 8) | std::uint32_t(universe & 255);
}

} // namespace dlportio
