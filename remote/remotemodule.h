#pragma once

// The plain C++ interface between the program and its remote-control module
// (lumora-remote, loaded with QLibrary on first use: remotemoduleloader.h).
// Only this header is shared: the program never links Qt HttpServer, Qt
// WebSockets or libqrencode, so that with remote control off none of them is
// loaded.
//
// Everything here is called on the thread that made the server, the window's
// thread; the server's sockets live there too. The engine thread only reads
// the shared state that the server writes, as it reads the window's writes.

#include <cstdint>
#include <string>
#include <vector>

struct SharedState;

namespace remote {

// Raised whenever a change breaks what either side relies on.
constexpr int interfaceVersion = 2;
// (see CreateFunction at the end)
constexpr char createSymbol[] = "lumoraRemoteCreate";

// A device that paired. Only the hash of its token is kept.
struct PairedDevice
{
    std::string id;         // short, from the hash: names the entry
    std::string name;       // what it is, from its browser ("Android, Chrome")
    std::string pairedAt;   // ISO 8601 date and time
    std::string tokenHash;  // lower-case hex SHA-256 of the token
};

// Where the server listens.
struct ListenChoice
{
    std::vector<std::string> addresses;  // IP addresses; none chosen: 127.0.0.1 only
    int port = 8470;
};

// A QR code: width x width modules, row by row, 1 = dark.
struct QrCode
{
    int width = 0;
    std::vector<unsigned char> modules;
};

// What the program offers the server.
class Host
{
public:
    virtual ~Host() = default;

    virtual SharedState &sharedState() = 0;
    // The effect list as the window shows it: the built-in effects, then the
    // operator's own (UTF-8).
    virtual std::vector<std::string> effectNames() = 0;
    virtual bool soundSyncOn() = 0;
    virtual void switchSoundSync(bool on) = 0;
    // Sound sync's pulses so far: the page's beat lamp lights at each new one.
    virtual std::int64_t soundSyncPulses() = 0;
    // Whether the window speaks English (else Russian): the page's language.
    virtual bool english() = 0;

    // A device paired or was forgotten: the whole list, to be stored.
    virtual void devicesChanged(const std::vector<PairedDevice> &devices) = 0;
    // A new pairing code, whatever made it: the dialog opening, a use, too
    // many wrong tries at the last one, or its expiry. Every code that can
    // pair is told here first.
    virtual void codeChanged(const std::string &code) = 0;
    // An address (an IPv6 one as its /64) tried wrong codes too often and
    // waits now.
    virtual void addressBlocked(const std::string &address, int seconds) = 0;
    // Too many wrong codes from everybody: no code is checked for a while.
    virtual void pairingPaused(int seconds) = 0;
    // The paired devices with a page open now, when that number changes.
    virtual void pagesChanged(int devicesConnected) = 0;
};

// The server, as the program sees it.
class Server
{
public:
    virtual ~Server() = default;

    // Starts (or moves) listening; empty when it listens on every address,
    // else why not (English, one line).
    virtual std::string listen(const ListenChoice &choice) = 0;
    // Closes every connection and stops listening; held keys are let go.
    virtual void stop() = 0;
    virtual bool listening() const = 0;
    // The page's address on each address listened on ("http://IP:PORT/").
    virtual std::vector<std::string> pageUrls() const = 0;

    // A new pairing code, valid from now on (the dialog opens); told to
    // Host::codeChanged too.
    virtual std::string newCode() = 0;
    virtual std::string code() = 0;
    // Milliseconds until the code expires.
    virtual std::int64_t codeValidForMs() = 0;

    virtual std::vector<PairedDevice> devices() const = 0;
    // Forgets a device and closes its connections at once.
    virtual void forget(const std::string &id) = 0;

    virtual QrCode qrCode(const std::string &text) const = 0;
};

// The module's one export.
using CreateFunction = Server *(*)(Host *host, const std::vector<PairedDevice> *devices, int version);

} // namespace remote
