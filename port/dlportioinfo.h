#ifndef DLPORTIO_INFO_H
#define DLPORTIO_INFO_H

/*
 * libDLPortIO.so, our DLPortIO driver library: the two port functions
 * DlPortReadPortUchar and DlPortWritePortUchar, and what the library tells a
 * program about itself (the optional exports below).
 *
 * ---------------------------------------------------------------------------
 * Which output the library plays (decided once, at the first port access or
 * the first DlPortDescribeState call)
 * ---------------------------------------------------------------------------
 * A port setting is one of
 *     sim                 the simulated port in its default file (below)
 *     sim:/path/to/file   the simulated port in that file
 *     /dev/parportN       a real port through Linux ppdev (any absolute path is
 *                         taken as a ppdev device node)
 *     artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]
 *                         Art-Net: an ArtDmx packet to HOST, an IPv4 address
 *                         (unicast, or a broadcast address such as
 *                         2.255.255.255); PORT 6454; U the 15-bit Port-Address,
 *                         0 by default
 *     sacn:HOST[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]
 *     sacn:multicast[:PORT][?...]
 *                         sACN (E1.31): a data packet to HOST or to the
 *                         universe's group 239.255.(U>>8).(U&255); PORT 5568;
 *                         U 1..63999, 1 by default; priority P 0..200, 100 by
 *                         default; the CID is the sacn-cid= line of the
 *                         configuration file below, which the library appends
 *                         the first time
 *     dmxusb:/dev/ttyUSBn[?channel=C&level=L&indicators=1]
 *                         an FTDI USB-DMX interface ("Open DMX") through the
 *                         kernel's serial driver: 250000 baud 8N2, break and
 *                         mark after break, start code 0 and 512 slots, about
 *                         40 frames a second from a thread of the library
 *     OUTPUT+OUTPUT...    several of the above at once, each at most once,
 *                         e.g. sim+artnet:10.0.0.50?universe=3; every write
 *                         goes to each; the status register (the keys) is read
 *                         from the first output that has keys (sim, a parallel
 *                         port); outputs without keys read 127 (no key)
 * For the DMX outputs, lamp i (data bit i-1) is channel C+i-1 (C 1..505, 1 by
 * default); a lit lamp sends level L (1..255, 255 by default), a dark one 0;
 * indicators=1 also sends the four indicator lines at their connector levels
 * (high: L) on C+8..C+11 (then C 1..501). Data and control read back what was
 * written. A network frame goes out from within the data write (a
 * non-blocking send) and again at least once a second while nothing changes;
 * sACN streams end with three Stream_Terminated packets at exit. A fault (a
 * network down, an unplugged interface) is said on standard error once when
 * it starts and once when it is over; sending resumes by itself. A host where
 * nothing listens is said the same way, but its frames all go out: the
 * kernel's refusal of one fails the next send, which goes out again at once.
 *
 * The first of these that gives a setting wins:
 *   1. the environment variable DLPORTIO_PORT (empty counts as unset);
 *   2. the configuration file $XDG_CONFIG_HOME/DLPortIO/port.conf (or
 *      ~/.config/DLPortIO/port.conf): lines "port=SETTING", blanks around the
 *      key and value allowed, '#' starts a comment line, and a '#' after a
 *      blank ends the line ("port = /dev/parport0  # my LPT1"); the last
 *      port= wins, other keys are ignored. A file that is not a regular file
 *      (a FIFO, a directory) or cannot be read counts as none, said in one
 *      line. DlPortStoreChoice writes it (see configfile.h);
 *   3. automatic: the first parallel port (lowest N) that this process can
 *      open, lock and claim now;
 *   4. sim.
 * A setting that is none of the forms above, or a malformed one (a universe out
 * of range, an unknown option), is reported on standard error in one line that
 * says what is wrong and the valid form, and the next source is asked.
 *
 * A real port is never waited for. Before claiming /dev/parportN the library
 * takes a non-blocking flock on the device node, so that a second process
 * using this library is refused at once, and it reads who holds the port now
 * from /proc/sys/dev/parport/parportN/devices/active ("none" when free): the
 * printer driver lp or another ppdev program. A port that is held is refused
 * at once, naming the holder. (A holder that takes the port in the few
 * microseconds between that look and the claim is still waited for: ppdev
 * has no claim that fails instead of waiting, and its exclusive mode would
 * refuse the port whenever lp is merely loaded.)
 *
 * (For the library's tests, DLPORTIO_TEST_DEV_DIR and DLPORTIO_TEST_PROC_DIR
 * stand in for /dev and /proc: see hostsystem.h.)
 *
 * When the port that DLPORTIO_PORT or the configuration file names cannot be
 * used (no such device, no permission, no ppdev module, held by another, an
 * unusable simulated-port file), one line on standard error says why and how
 * to fix it, DlPortDescribeState reports it, and until the program is started
 * again every write is dropped and every read answers 255, except the status
 * register, which reads 127 (no key pressed). When the automatic choice finds
 * a parallel port that it cannot use, it says so in one line naming the
 * device and the fix, and plays the simulated port instead
 * (DlPortDescribeState: fallback=1).
 *
 * The simulated port is a shared-memory file (its format: simlayout.h) that
 * the tools lumora-port and lumora-panel show and press. Its default file is
 * $XDG_RUNTIME_DIR/DLPortIO.sim, or /tmp/DLPortIO-<uid>.sim when
 * XDG_RUNTIME_DIR is unset. A new file is created with mode 0600 and its space
 * is reserved at once (posix_fallocate): a file that a full file system cannot
 * hold is reported as unusable instead of ending the process at its first
 * write. A file is only used if it is a regular file (not followed through a
 * symbolic link), owned by the user, not writable by group or others, and
 * either empty (then it is initialised) or a simulated-port file of this
 * exact format. The tools that only look at the port (lumora-port show, log,
 * watch) never create or initialise a file: a missing or empty one is "no
 * simulated port there".
 *
 * One program plays a simulated port at a time: the library holds an
 * open-file-description lock (F_OFD_SETLK) on the whole file while it plays,
 * and a second library user on the same file is refused, naming the first.
 * The tools that look and press (lumora-port, lumora-panel) take no such lock.
 * A file cut short while it is mapped (truncate, a full tmpfs) ends that
 * process's use of it with a message, never with SIGBUS (mappingguard.h).
 *
 * ---------------------------------------------------------------------------
 * What the library tells a program about itself
 * ---------------------------------------------------------------------------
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
 *                          (DLPORTIO_PORT), config-file, or automatic; program
 *                          once the program changed the outputs while it
 *                          runs (DlPortSwitchOutputs)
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
 *   device=, holder=, ...  the reason's arguments (below)
 *   fallback=              1 when the automatic choice found a real port it
 *                          could not use and plays the simulated port instead;
 *                          then fallback-from=, fallback-reason=,
 *                          fallback-detail= and the arguments as fallback-device=,
 *                          fallback-holder=, ... describe that port as above
 *   environment-reason=    DLPORTIO_PORT is set but was passed over (it is
 *                          malformed); environment-detail= and the arguments
 *                          as environment-form=, ... tell why
 *   stored-reason=         the same for the stored setting: stored-detail=,
 *                          stored-form=, ... (it is looked at only when
 *                          DLPORTIO_PORT gives no setting)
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
 *   device=, holder=, ...  when not usable: the reason's arguments (below)
 *   vendor=    optional, for a USB device: its manufacturer as it names itself
 *   product=   optional: its product name, as above
 *   serial=    optional: its serial number, as above
 *
 * A USB-DMX interface is listed by its name in /dev/serial/by-id where udev
 * made one (dmxusb:/dev/serial/by-id/usb-FTDI_..._A10KXYZ-if00-port0), which
 * names the same interface after it is plugged in again elsewhere; by its
 * /dev/ttyUSBn otherwise. Its device= is the tty itself.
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

/*
 * The Art-Net nodes that answer a poll: sends an ArtPoll to address, or with
 * a null or empty address to the directed broadcast address of every IPv4
 * interface that is up, and collects the ArtPollReply packets that come back.
 *
 * Who calls it: a program that lets its user pick a node (an output dialog),
 * from a thread of its own, since it blocks: for milliseconds (0..60000;
 * beyond, the nearest bound) plus a few to send the polls, never longer.
 * Art-Net nodes answer within 3 s; 3000 finds them all on a healthy network.
 * Any thread may call it, also while the library plays an output.
 *
 *   address: "HOST[:PORT]", HOST an IPv4 address (a node's, or a broadcast
 *            address such as 2.255.255.255), PORT 6454 by default
 *
 * Text as above, one block of lines per node, blocks separated by an empty
 * line, ordered by address:
 *
 *   address=     the node's IPv4 address (its root device's, for a node of
 *                several parts that answers once per part: one block for all)
 *   short-name=  its short name, long-name= its long name, as the node gives
 *                them; bytes that are no printable UTF-8 are escaped: \\ and
 *                \" for a backslash and a quote, \n \r \t, \xHH for other
 *                control bytes and bytes that are no UTF-8, \u{H...} for
 *                invisible characters and those that turn the writing direction
 *   universes=   the Port-Addresses (0..32767) of its outputs, ascending,
 *                separated by a space, at most the lowest 64; empty when it
 *                has none
 *   more-universes=  when it has more than those: how many more; absent
 *                otherwise
 *
 * Nodes are told apart by the address their answers came from as well: an
 * answer that claims another's address is listed as a node of its own, with
 * the same address=. At most 16 nodes are listed from one sender's address
 * and 4096 in all. When nodes answered that are not listed (beyond those
 * bounds, or for want of room in the buffer), a closing block (after an
 * empty line, with no address=) says how many:
 *
 *   more-nodes=  at least this many more nodes answered
 *
 * Nothing (length 0) when no node answered. The whole text is never longer
 * than DLPORTIO_DISCOVER_ARTNET_BUFFER_SIZE - 1 bytes: a buffer of that size
 * holds all of it, for any network, so that a poll is never repeated for the
 * rest. A smaller buffer receives whole blocks only, in order, passing over
 * each that would not fit, and the closing block counting them; the return
 * value is the length of the whole text all the same. A negative return when
 * nothing could be polled, with the lines reason= (bad-setting, not-ipv4,
 * no-socket, no-network-interface), detail= and the reason's arguments in the
 * buffer.
 */
#define DLPORTIO_DISCOVER_ARTNET_BUFFER_SIZE (4 * 1024 * 1024)
int DlPortDiscoverArtNet(const char *address, int milliseconds, char *buffer, size_t size);

/*
 * Changing the outputs while the program runs, in three steps, so that the
 * thread that makes the port accesses (a program's engine) never waits:
 *
 * DlPortPrepareOutputs opens the outputs of setting (a value as for
 * DLPORTIO_PORT) for the next switch, in place of any prepared before. An
 * output that plays now under the same setting (a part of a combination
 * such as sim+artnet:10.0.0.5) is kept, never opened twice. Who calls it:
 * any thread but the one that makes the port accesses; it blocks while the
 * outputs open (milliseconds; a USB-DMX interface's line settings). 0 when
 * they are ready; negative when the setting is malformed or one of its
 * outputs cannot be used, and then nothing changes. message (snprintf
 * rules) gets one English line.
 *
 * DlPortSwitchOutputs puts the prepared outputs in use. Who calls it: the
 * thread that makes the port accesses, between two of them that belong
 * apart (between two ticks of an engine); any thread while no port access
 * is under way. A pointer swap: it never waits and never frees. 1 when it
 * switched; 0 when nothing was prepared, or when the outputs that the last
 * switch put out of use are not closed yet.
 *
 * DlPortCloseRetiredOutputs closes the outputs that the last switch put out
 * of use (an sACN stream ends with its terminated packets, a port is let
 * go). Who calls it: any thread but the one that makes the port accesses,
 * after a switch; it blocks while they close (milliseconds). 1 when it
 * closed them; 0 when there were none (no switch since the last call).
 *
 * After a switch DlPortDescribeState says the new setting, with
 * source=program, and DlPortListOutputs marks each output of it as playing.
 * The stored choice is not changed: DlPortStoreChoice stores it.
 */
/*
 * The test of one output (a setting as for DLPORTIO_PORT, one output): its
 * eight lamps lit one after another over milliseconds (0..10000; beyond, the
 * nearest bound), then dark, on that output alone. An output that plays is
 * taken out of the port functions' way meanwhile (their writes pass it
 * over; the show's next step lights it again); one that does not play is
 * opened for the test and closed after. For an Art-Net output, its node (or
 * network) is then polled for a second.
 *
 * Who calls it: any thread but the one that makes the port accesses, since
 * it blocks for milliseconds and the poll's second. Text as above:
 *
 *   lit=1        the lamps were lit
 *   polled=      an Art-Net output: where the poll went (HOST[:PORT])
 *   answered=    and how many nodes answered it
 *
 * 0 when lit (and a polled node answered); 1 when lit but no node answered
 * the poll; negative when the output could not be had, with reason=,
 * detail= and the reason's arguments.
 */
int DlPortTestOutput(const char *setting, int milliseconds, char *buffer, size_t size);

int DlPortPrepareOutputs(const char *setting, char *message, size_t size);
int DlPortSwitchOutputs(void);
int DlPortCloseRetiredOutputs(void);

/*
 * Reason codes: why an output cannot be used, or why a setting was passed
 * over. A program words the codes it knows in its own language, filling in
 * the reason's arguments, and shows the detail line for any other code (and
 * for a code whose arguments are missing). A code keeps its meaning and its
 * arguments in later versions; new codes and new arguments may be added.
 *
 * Each code with the arguments that come with it:
 *
 *   no-permission    this user may not open the device; joining the group
 *                    gives access (then log in again).
 *                    device=, group=, system-error=
 *   no-ppdev-module  the kernel knows the parallel port but has no device
 *                    node for it: the ppdev module is not loaded
 *                    (sudo modprobe ppdev). device=, system-error=
 *   held-by          another program or driver holds the output.
 *                    holder=, and device= or file=
 *   not-found        there is no such device or simulated port.
 *                    device= or file=
 *   cannot-open      the device or file cannot be opened for another reason.
 *                    device= or file=, system-error=
 *   cannot-claim     the device opens but the kernel does not hand over the
 *                    port (it is no parallel port, or the port is gone).
 *                    device=, system-error=
 *   unsafe-file      the simulated port's file is a symbolic link, not a
 *                    regular file, another user's, or writable by others;
 *                    it is left alone. file=
 *   not-a-port-file  the file is not a simulated-port file of this version;
 *                    it is left alone. file=
 *   no-space         the file system has no room for the simulated port's
 *                    file. file=, system-error=
 *   file-shrunk      the simulated port's file was cut short while it was
 *                    played (truncated, or its file system is full). file=
 *   bad-setting      a setting that no driver takes, or that is malformed
 *                    (the detail says what is wrong). form=
 *   not-ipv4         the host of a network setting is not an IPv4 address
 *                    (names are not looked up). address=, form=
 *   no-socket        the system gives no UDP socket. system-error=
 *   no-network-interface    no IPv4 network interface is up.
 *   no-multicast-interface  no network interface that is up takes multicast.
 *   no-ftdi-interface       no FTDI USB serial interface is plugged in.
 *   unusable         anything else: see the detail.
 *
 * The arguments, each a line "name=value" beside the reason (with the
 * reason's prefix: fallback-device=, environment-form=, ...):
 *
 *   device=        the device node: /dev/parport0, /dev/ttyUSB0
 *   file=          the simulated port's file
 *   holder=        who holds the output: "lumora (pid 4711)", "lp0"
 *   group=         the group that gives access to the device: lp, dialout
 *   address=       the network address as it was given
 *   form=          the forms the setting may take, separated by ", ":
 *                  "artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]"
 *   system-error=  the system's message for the error (strerror)
 */
#define DLPORTIO_REASON_NO_PERMISSION "no-permission"
#define DLPORTIO_REASON_NO_PPDEV_MODULE "no-ppdev-module"
#define DLPORTIO_REASON_HELD_BY "held-by"
#define DLPORTIO_REASON_NOT_FOUND "not-found"
#define DLPORTIO_REASON_CANNOT_OPEN "cannot-open"
#define DLPORTIO_REASON_CANNOT_CLAIM "cannot-claim"
#define DLPORTIO_REASON_UNSAFE_FILE "unsafe-file"
#define DLPORTIO_REASON_NOT_A_PORT_FILE "not-a-port-file"
#define DLPORTIO_REASON_NO_SPACE "no-space"
#define DLPORTIO_REASON_FILE_SHRUNK "file-shrunk"
#define DLPORTIO_REASON_BAD_SETTING "bad-setting"
#define DLPORTIO_REASON_NOT_IPV4 "not-ipv4"
#define DLPORTIO_REASON_NO_SOCKET "no-socket"
#define DLPORTIO_REASON_NO_NETWORK_INTERFACE "no-network-interface"
#define DLPORTIO_REASON_NO_MULTICAST_INTERFACE "no-multicast-interface"
#define DLPORTIO_REASON_NO_FTDI_INTERFACE "no-ftdi-interface"
#define DLPORTIO_REASON_UNUSABLE "unusable"

#define DLPORTIO_ARGUMENT_DEVICE "device"
#define DLPORTIO_ARGUMENT_FILE "file"
#define DLPORTIO_ARGUMENT_HOLDER "holder"
#define DLPORTIO_ARGUMENT_GROUP "group"
#define DLPORTIO_ARGUMENT_ADDRESS "address"
#define DLPORTIO_ARGUMENT_FORM "form"
#define DLPORTIO_ARGUMENT_SYSTEM_ERROR "system-error"

#define DLPORTIO_KEY_VENDOR "vendor"
#define DLPORTIO_KEY_PRODUCT "product"
#define DLPORTIO_KEY_SERIAL "serial"

#ifdef __cplusplus
}
#endif

#endif
