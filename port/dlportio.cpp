// libDLPortIO.so: our stand-in for the DLPortIO port driver library. The two
// port functions DlPortReadPortUchar and DlPortWritePortUchar reach the output
// chosen at the first call (see port/dlportioinfo.h for the rules and every
// setting: the simulated port, a parallel port, Art-Net, sACN, USB-DMX and
// several at once), played by the driver that claims the setting
// (port/drivers.h). The optional exports of port/dlportioinfo.h tell a program
// what was chosen, what else there is, and store its choice.

#include "port/artnetdiscovery.h"
#include "port/choicestore.h"
#include "port/dlportioinfo.h"
#include "port/outputchoice.h"
#include "port/outputtest.h"
#include "port/playingoutputs.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int copyText(const std::string &text, char *buffer, size_t size)
{
    if (buffer && size > 0) {
        const size_t copied = text.size() < size ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return int(text.size());
}

} // namespace

#define DLPORTIO_EXPORT extern "C" __attribute__((visibility("default")))

DLPORTIO_EXPORT unsigned char DlPortReadPortUchar(unsigned long port)
{
    return dlportio::playingOutput().read(port);
}

DLPORTIO_EXPORT void DlPortWritePortUchar(unsigned long port, unsigned char value)
{
    dlportio::writePlaying(port, value);
}

DLPORTIO_EXPORT int DlPortDescribeState(char *buffer, size_t size)
{
    const dlportio::OutputChoice &chosen = dlportio::chosenOutput();
    return copyText(dlportio::describeState(chosen, dlportio::playingNow()), buffer, size);
}

DLPORTIO_EXPORT int DlPortListOutputs(char *buffer, size_t size)
{
    if (!dlportio::chosenOutputIfMade())
        return copyText(dlportio::describeOutputs(nullptr), buffer, size);
    const dlportio::PlayingNow playing = dlportio::playingNow();
    return copyText(dlportio::describeOutputs(&playing), buffer, size);
}

DLPORTIO_EXPORT int DlPortStoreChoice(const char *setting, char *message, size_t size)
{
    std::string text;
    bool stored = false;
    if (!setting) {
        text = "not stored: no setting given";
    } else {
        const std::string path = dlportio::configFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
        stored = dlportio::storeChoice(path, setting, text);
    }
    copyText(text, message, size);
    return stored ? 0 : -1;
}

DLPORTIO_EXPORT int DlPortDiscoverArtNet(const char *address, int milliseconds, char *buffer, size_t size)
{
    const dlportio::ArtNetDiscovery discovery = dlportio::discoverArtNetNodes(address ? address : "", milliseconds);
    const std::string whole = dlportio::describeArtNetDiscovery(discovery);
    if (discovery.problem) {
        copyText(whole, buffer, size);
        return -1;
    }
    // A buffer too small for all of it still gets whole blocks, and the note
    // of how many nodes it lacks.
    if (buffer && size > 0)
        copyText(size > whole.size() ? whole : dlportio::describeArtNetDiscovery(discovery, size - 1), buffer, size);
    return int(whole.size());
}

DLPORTIO_EXPORT int DlPortPrepareOutputs(const char *setting, char *message, size_t size)
{
    std::string text = "not prepared: no setting given";
    const bool ready = setting && dlportio::prepareOutputs(setting, text);
    copyText(text, message, size);
    return ready ? 0 : -1;
}

DLPORTIO_EXPORT int DlPortSwitchOutputs(void)
{
    return dlportio::switchOutputs() ? 1 : 0;
}

DLPORTIO_EXPORT int DlPortCloseRetiredOutputs(void)
{
    return dlportio::closeRetiredOutputs() ? 1 : 0;
}

DLPORTIO_EXPORT int DlPortTestOutput(const char *setting, int milliseconds, char *buffer, size_t size)
{
    dlportio::OutputTest test;
    if (setting)
        test = dlportio::testOutput(setting, milliseconds);
    else
        test.problem = dlportio::OutputProblem{DLPORTIO_REASON_BAD_SETTING, "no setting given"};
    copyText(dlportio::describeOutputTest(test), buffer, size);
    if (test.problem)
        return -1;
    return test.polled && test.nodesAnswered == 0 ? 1 : 0;
}
