#pragma once

// What sACN (ANSI E1.31) outputs need beyond a datagram: the CID by which
// receivers know this installation's source, the source's name and the
// multicast group of a universe.

#include "port/faultreport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dlportio {

using SacnCid = std::array<unsigned char, 16>;

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case hexadecimal.
std::string cidText(const SacnCid &cid);
std::optional<SacnCid> parseCid(const std::string &text);

// The CID kept in the library's configuration file (port.conf): the first
// well-formed "sacn-cid=" line. When there is none, a new random one (a
// version 4 UUID) is appended to the file (through a symbolic link), with a
// comment line above it, under the writers' lock (configfile.h), so that two
// processes starting at once, or a choice stored meanwhile, keep the one
// CID. When the file cannot be read or written (not a regular file, say), the
// new CID serves this process only, and report says so once.
SacnCid keptCid(const std::string &configPath, const Reporter &report);

// "<program> on <host>", at most 63 bytes of UTF-8, cut between characters.
std::string sacnSourceName(const std::string &program, const std::string &host);

// 239.255.(universe >> 8).(universe & 255), host byte order.
std::uint32_t sacnMulticastGroup(int universe);

} // namespace dlportio
