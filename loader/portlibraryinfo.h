#pragma once

// What the port driver library says about itself, through its optional
// exports (port/dlportioinfo.h): the output it plays and why, the outputs
// there are, and storing a choice for the next start. A library with only the
// two port functions answers none of it; every question then says so by an
// empty answer, and the program works on as before.

#include <QFunctionPointer>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QLibrary;

// Why an output cannot be used: a reason code (port/dlportioinfo.h) and its
// arguments for a translated fix, and an English detail line for codes the
// program does not know.
struct PortProblem
{
    QString reason;
    QString detail;
    // The arguments this program knows (DLPORTIO_ARGUMENT_*), by name:
    // "holder" -> "lumora (pid 4711)".
    QMap<QString, QString> arguments = {};

    bool operator==(const PortProblem &other) const
    {
        return reason == other.reason && detail == other.detail && arguments == other.arguments;
    }
};

struct PortLibraryState
{
    QString setting;  // the output that plays, e.g. /dev/parport0 or sim:/run/user/1000/DLPortIO.sim
    QString driver;
    QString source;   // environment, config-file or automatic
    QString configFile;
    std::optional<QString> stored;       // the setting stored in configFile
    std::optional<QString> environment;  // DLPORTIO_PORT
    bool environmentOverrides = false;   // DLPORTIO_PORT gave the setting
    std::optional<PortProblem> problem;  // nothing while the output plays
    // The real port that the library could not use when it plays the simulated
    // port in its stead.
    std::optional<QString> fallbackFrom;
    std::optional<PortProblem> fallbackProblem;
    // Why DLPORTIO_PORT, or the stored setting, was passed over (malformed).
    std::optional<PortProblem> environmentProblem;
    std::optional<PortProblem> storedProblem;
};

struct PortOutput
{
    QString setting;
    QString driver;
    bool usable = false;
    bool playing = false;
    QString detail;  // what it is, or why it cannot be used
    std::optional<PortProblem> problem;  // when not usable
    // What a USB device says of itself; empty when the library does not say.
    QString vendor;
    QString product;
    QString serial;
};

// An Art-Net node that answered a poll.
struct ArtNetNode
{
    QString address;    // its IPv4 address
    QString shortName;  // as the node gives them, unprintable bytes escaped by the library
    QString longName;
    QList<int> universes;  // the Port-Addresses of its outputs, the lowest ones where it has many
    int moreUniverses = 0;  // how many more it has
};

struct ArtNetNodes
{
    QList<ArtNetNode> nodes;
    // More nodes answered than are listed: beyond the library's bounds, or
    // an answer longer than the room it was given. moreNodes: at least how
    // many, where the library counts them (else 0).
    bool cut = false;
    int moreNodes = 0;
    std::optional<PortProblem> problem;  // nothing could be polled
};

// What the test of one output came to.
struct PortOutputTest
{
    std::optional<PortProblem> problem;  // it could not be lit
    std::optional<QString> polled;       // an Art-Net output: where its poll went
    int answered = 0;                    // and how many nodes answered
};

struct PortChoiceStored
{
    bool stored = false;
    QString message;  // the library's English line: where, or why not
};

class PortLibraryInfo
{
public:
    using TextFunction = int (*)(char *buffer, size_t size);
    using StoreFunction = int (*)(const char *setting, char *message, size_t size);
    using DiscoverFunction = int (*)(const char *address, int milliseconds, char *buffer, size_t size);
    using TestFunction = int (*)(const char *setting, int milliseconds, char *buffer, size_t size);

    // The exports of a loaded library (loadPortLibrary); none of a library
    // that was not loaded.
    explicit PortLibraryInfo(QLibrary &library);
    // The exports themselves; null for an export the library lacks.
    PortLibraryInfo(TextFunction describeState, TextFunction listOutputs, StoreFunction storeChoice);

    bool describesState() const { return describeState != nullptr; }
    bool listsOutputs() const { return listOutputs != nullptr; }
    bool storesChoice() const { return storeChoice != nullptr; }
    bool discoversArtNet() const { return discoverArtNetNodes != nullptr; }
    // A library's further export, where the constructor above did not look it up.
    void setDiscoverArtNet(DiscoverFunction function) { discoverArtNetNodes = function; }
    bool testsOutputs() const { return testOutputFunction != nullptr; }
    void setTestOutput(TestFunction function) { testOutputFunction = function; }

    // Makes the library's choice when no port access has made it yet.
    std::optional<PortLibraryState> state() const;
    std::optional<QList<PortOutput>> outputs() const;
    // Nothing when the library cannot store a choice.
    std::optional<PortChoiceStored> store(const QString &setting) const;
    // The nodes that answer a poll to address (empty: every interface's
    // broadcast address). Blocks for about milliseconds: never on the GUI
    // thread. Nothing when the library cannot poll.
    std::optional<ArtNetNodes> discoverArtNet(const QString &address, int milliseconds) const;
    // Lights the eight lamps one after another on that output alone, over
    // milliseconds. Blocks for them (and an Art-Net poll's second): never on
    // the GUI thread. Nothing when the library cannot test.
    std::optional<PortOutputTest> testOutput(const QString &setting, int milliseconds) const;

    // The parsers, for what a library answered.
    static PortLibraryState parseState(const QString &text);
    static QList<PortOutput> parseOutputs(const QString &text);
    static ArtNetNodes parseArtNetNodes(const QString &text, bool polled);
    static PortOutputTest parseOutputTest(const QString &text, bool lit);

private:
    TextFunction describeState = nullptr;
    TextFunction listOutputs = nullptr;
    StoreFunction storeChoice = nullptr;
    DiscoverFunction discoverArtNetNodes = nullptr;
    TestFunction testOutputFunction = nullptr;
};
