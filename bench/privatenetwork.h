#pragma once

// A network of its own for a program that the benchmark runs but does not
// trust to stay off the real network (the peer console opens UDP sockets for
// Art-Net and more as it starts): `unshare --net` makes the namespace,
// program_bench started again inside it with one of the options below brings
// its loopback up, makes sure there is no other interface and then becomes
// the program (same process id, so the program is measured as itself) or
// watches the program's Art-Net frames on that loopback.

#include <QStringList>

inline const char privateExecOption[] = "--private-network-exec";
inline const char privateArtNetOption[] = "--private-network-artnet";

// The program and arguments that start program_bench with option and then
// arguments inside a new network namespace: the first element is the program.
// As root the namespace is made directly, as any other user inside a user
// namespace of its own (where the program then runs as its root).
QStringList privateNetworkCommand(const char *option, const QStringList &arguments);

// program_bench OPTION PROGRAM [ARGUMENT...], inside the namespace.
// privateExecOption: becomes PROGRAM. Returns only when it could not.
int runPrivateExec(int argc, char *argv[]);
// privateArtNetOption: starts PROGRAM as its child and writes "pid N", then one
// line "frame TIME_NS L1 ... L8" for each ArtDmx frame on the loopback whose
// first eight levels differ from the frame before; ends PROGRAM and itself on
// SIGTERM.
int runPrivateArtNetWatch(int argc, char *argv[]);
