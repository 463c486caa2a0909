// dlportio-probe: loads a DLPortIO library by path and makes the port accesses
// given on its command line, so that tests can watch the library from another
// process (and inside the QEMU VM).
//
//   dlportio-probe LIBRARY OP...
//     w<address>=<value>   write, printed as "w888=165"
//     r<address>           read, printed as "r889=127"
//     s<milliseconds>      wait, printed as "s300" (for outputs that send on
//                          their own, such as USB-DMX)
//     clock                the monotonic clock, printed as "clock=<ms>"
//     state                DlPortDescribeState, each line printed as "state:<line>"
//     list                 DlPortListOutputs, each line printed as "list:<line>"
//     store=<setting>      DlPortStoreChoice, printed as "store=<result>:<message>"
//     nosockets            from now on every socket() fails as on a process
//                          out of descriptors (EMFILE), printed as "nosockets";
//                          a seccomp filter, so that the rest of the process
//                          (a sanitizer's runtime too) keeps its descriptors
//
// Exit status: 0 done, 1 the library or a function could not be loaded, 2 bad
// arguments.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <vector>

using ReadFunction = unsigned char (*)(unsigned long);
using WriteFunction = void (*)(unsigned long, unsigned char);
using TextFunction = int (*)(char *, size_t);
using StoreFunction = int (*)(const char *, char *, size_t);

namespace {

bool parseNumber(const char *text, unsigned long &number)
{
    char *end = nullptr;
    number = std::strtoul(text, &end, 10);
    return end != text && *end == '\0';
}

// Prints an snprintf-style export's text, each line behind prefix.
bool printText(void *library, const char *name, const char *prefix)
{
    auto function = reinterpret_cast<TextFunction>(dlsym(library, name));
    if (!function) {
        std::printf("%s lacks %s\n", prefix, name);
        return true;
    }
    const int length = function(nullptr, 0);
    if (length < 0)
        return false;
    std::vector<char> text(std::size_t(length) + 1);
    if (function(text.data(), text.size()) != length)
        return false;
    std::string line;
    for (const char c : std::string(text.data(), std::size_t(length))) {
        if (c != '\n') {
            line += c;
            continue;
        }
        std::printf("%s:%s\n", prefix, line.c_str());
        line.clear();
    }
    if (!line.empty())
        std::printf("%s:%s\n", prefix, line.c_str());
    return true;
}

// A seccomp filter that answers socket() with EMFILE and lets every other
// call through.
bool refuseSockets()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

int usage(const char *why)
{
    std::fprintf(stderr, "dlportio-probe: %s\nusage: dlportio-probe LIBRARY w<address>=<value>|r<address>|s<ms>...\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage("no library given");
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlportio-probe: %s\n", dlerror());
        return 1;
    }
    auto readPort = reinterpret_cast<ReadFunction>(dlsym(library, "DlPortReadPortUchar"));
    auto writePort = reinterpret_cast<WriteFunction>(dlsym(library, "DlPortWritePortUchar"));
    if (!readPort || !writePort) {
        std::fprintf(stderr, "dlportio-probe: %s lacks a port function\n", argv[1]);
        return 1;
    }

    for (int i = 2; i < argc; ++i) {
        const char *op = argv[i];
        unsigned long address = 0;
        unsigned long value = 0;
        if (std::strcmp(op, "state") == 0) {
            if (!printText(library, "DlPortDescribeState", "state"))
                return usage(op);
        } else if (std::strcmp(op, "list") == 0) {
            if (!printText(library, "DlPortListOutputs", "list"))
                return usage(op);
        } else if (std::strncmp(op, "store=", 6) == 0) {
            auto store = reinterpret_cast<StoreFunction>(dlsym(library, "DlPortStoreChoice"));
            if (!store)
                return usage("the library lacks DlPortStoreChoice");
            char message[512];
            const int result = store(op + 6, message, sizeof message);
            std::printf("store=%d:%s\n", result, message);
        } else if (std::strcmp(op, "nosockets") == 0) {
            if (!refuseSockets())
                return usage(op);
            std::printf("nosockets\n");
        } else if (std::strcmp(op, "clock") == 0) {
            std::printf("clock=%lld\n", monotonicMs());
        } else if (op[0] == 's' && parseNumber(op + 1, value)) {
            const timespec pause{time_t(value / 1000), long(value % 1000) * 1000000};
            nanosleep(&pause, nullptr);
            std::printf("s%lu\n", value);
        } else if (op[0] == 'r' && parseNumber(op + 1, address)) {
            std::printf("r%lu=%u\n", address, unsigned(readPort(address)));
        } else if (op[0] == 'w' && std::strchr(op, '=')) {
            char addressText[32] = {};
            const std::size_t length = std::size_t(std::strchr(op, '=') - (op + 1));
            if (length == 0 || length >= sizeof addressText)
                return usage(op);
            std::memcpy(addressText, op + 1, length);
            if (!parseNumber(addressText, address) || !parseNumber(std::strchr(op, '=') + 1, value) || value > 255)
                return usage(op);
            writePort(address, static_cast<unsigned char>(value));
            std::printf("w%lu=%lu\n", address, value);
        } else {
            return usage(op);
        }
        std::fflush(stdout);
    }
    return 0;
}
