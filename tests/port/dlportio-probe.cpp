// dlportio-probe: loads a DLPortIO library by path and makes the port accesses
// given on its command line, so that tests can watch the library from another
// process (and inside the QEMU VM).
//
//   dlportio-probe LIBRARY OP...
//     w<address>=<value>   write, printed as "w888=165"
//     r<address>           read, printed as "r889=127"
//     s<milliseconds>      wait, printed as "s300" (for outputs that send on
//                          their own, such as USB-DMX)
//
// Exit status: 0 done, 1 the library or a function could not be loaded, 2 bad
// arguments.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

using ReadFunction = unsigned char (*)(unsigned long);
using WriteFunction = void (*)(unsigned long, unsigned char);

namespace {

bool parseNumber(const char *text, unsigned long &number)
{
    char *end = nullptr;
    number = std::strtoul(text, &end, 10);
    return end != text && *end == '\0';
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
        if (op[0] == 'r' && parseNumber(op + 1, address)) {
            std::printf("r%lu=%u\n", address, unsigned(readPort(address)));
        } else if (op[0] == 's' && parseNumber(op + 1, value)) {
            usleep(useconds_t(value * 1000));
            std::printf("s%lu\n", value);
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
