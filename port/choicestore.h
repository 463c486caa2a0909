#pragma once

// Storing a port choice in the library's own configuration file, the one it
// reads at its next start (port.conf, see dlportioinfo.h).

#include <string>

namespace dlportio {

// Replaces the file's port= lines by one "port=setting" (appended when it has
// none), keeping every other line and the file's mode, by writing a new file
// beside it and renaming it over the old one; through a symbolic link, the
// file it leads to, so that the link stays. Under the writers' lock
// (configfile.h), as the sACN CID's append. Refuses a setting that no driver
// takes or that would not read back the same, and a file that is not a
// regular file. message: one English line, where it was stored or why not.
bool storeChoice(const std::string &configPath, const std::string &setting, std::string &message);

} // namespace dlportio
