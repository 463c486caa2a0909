#ifndef DLPORTIO_INFO_H
#define DLPORTIO_INFO_H

/*
 * libDLPortIO.so: what the library tells a program about itself, beyond the two
 * port functions DlPortReadPortUchar and DlPortWritePortUchar.
 *
 * These exports are optional: a program looks them up by name (dlsym,
 * QLibrary::resolve) and works on without them, as it must with a DLPortIO
 * library that has only the two port functions.
 *
 * Plain C. Every text comes back in a buffer that the caller provides, in the
 * manner of snprintf: the return value is the length of the whole text
 * (without its terminating NUL) even when the buffer was too small; at most
 * size - 1 bytes and a NUL are written; a null buffer with size 0 only asks
 * for the length. A negative return is an error. Nothing is shared between
 * calls, so any thread may call any of these at any time.
 *
 * Texts are UTF-8 lines "key=value"; a value never holds a line break. Keys
 * may be added in later versions: a reader skips the keys it does not know.
 */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The library's state: the output it plays and how it came to it. Makes the
 * library's choice of output when no port access has made it yet, so that a
 * program can learn at its start, before its first port access, what its
 * port access will reach.
 *
 *   setting=               the output that plays (or was to play): a value for
 *                          DLPORTIO_PORT or for DlPortStoreChoice, such as
 *                          /dev/parport0 or sim:/run/user/1000/DLPortIO.sim
 *   driver=                the driver that plays it (ppdev, sim, ...)
 *   source=                where the choice came from: environment
 *                          (DLPORTIO_PORT), config-file, or automatic
 *   config-file=           the library's configuration file (read at the
 *                          choice, written by DlPortStoreChoice)
 *   stored=                the setting stored in it; absent when none
 *   environment=           the value of DLPORTIO_PORT; absent when unset
 *   environment-overrides= 1 when DLPORTIO_PORT gave the setting, so that a
 *                          stored choice is not used while it is set
 *   usable=                1 while the output plays; 0 when it cannot be used,
 *                          then nothing reaches a port until the program is
 *                          started again, and these tell why:
 *   reason=                a reason code (below)
 *   detail=                one English line: what is wrong and the fix
 *   holder=                for held-by: who holds the output
 *   fallback=              1 when the automatic choice found a real port it
 *                          could not use and plays the simulated port instead;
 *                          then fallback-from=, fallback-reason=,
 *                          fallback-detail= and fallback-holder= describe that
 *                          port as above
 */
int DlPortDescribeState(char *buffer, size_t size);

/*
 * Every output that the library's drivers can use or see now, one block of
 * lines per output, blocks separated by an empty line:
 *
 *   setting=   what to store (DlPortStoreChoice) or set in DLPORTIO_PORT
 *   driver=    the driver's name
 *   usable=    1 or 0: whether this user can play it now
 *   playing=   1 for the output this process plays now
 *   reason=    when not usable: a reason code (below)
 *   detail=    one English line: what it is, or why it cannot be used and the fix
 *   holder=    for held-by: who holds it
 *
 * Does not make the library's choice: listing claims nothing.
 */
int DlPortListOutputs(char *buffer, size_t size);

/*
 * Stores setting as the library's choice in its configuration file, for the
 * next start of a program that loads the library: the file is replaced
 * atomically, its other lines are kept. A setting that no driver takes, or
 * that would not read back the same, is refused. Returns 0 when stored, -1
 * when not; message (snprintf rules) gets one English line: where it was
 * stored, or why not.
 */
int DlPortStoreChoice(const char *setting, char *message, size_t size);

/* Reason codes. A program shows its own text for the codes it knows and the
 * detail line for any other. */
#define DLPORTIO_REASON_NO_PERMISSION "no-permission"     /* join the group lp */
#define DLPORTIO_REASON_NO_PPDEV_MODULE "no-ppdev-module" /* modprobe ppdev */
#define DLPORTIO_REASON_HELD_BY "held-by"                 /* another program or driver holds it */
#define DLPORTIO_REASON_NOT_FOUND "not-found"             /* no such device */
#define DLPORTIO_REASON_NO_SPACE "no-space"               /* no room for the simulated port's file */
#define DLPORTIO_REASON_FILE_SHRUNK "file-shrunk"         /* the simulated port's file was cut short */
#define DLPORTIO_REASON_UNUSABLE "unusable"               /* anything else: see the detail */

#ifdef __cplusplus
}
#endif

#endif
