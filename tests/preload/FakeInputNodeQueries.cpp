// Loaded into ivractl (LD_PRELOAD) by the recording tests: a regular file or
// a pipe of kernel input events then answers the input device queries as an
// event node does, so a recording can be fed without a real input device.
// Every other descriptor, and every other request, goes to the real ioctl:
// /dev/zero and the like are still refused, unless IVRA_FAKE_ANY_INPUT_NODE
// is set (to feed the reader a node that never runs dry).
#include <dlfcn.h>
#include <linux/input.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

bool Faked(int fd) {
    if (std::getenv("IVRA_FAKE_ANY_INPUT_NODE") != nullptr) return true;
    struct stat status {};
    return fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode));
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (Faked(fd)) {
        if (request == EVIOCGVERSION) {
            *static_cast<int*>(argument) = EV_VERSION;
            return 0;
        }
        // EVIOCGBIT(type, size) for any type and size: every bit set (event
        // types, keys, buttons).
        if (_IOC_TYPE(request) == 'E' && _IOC_NR(request) >= 0x20 && _IOC_NR(request) < 0x40 &&
            _IOC_DIR(request) == _IOC_READ) {
            std::memset(argument, 0xFF, _IOC_SIZE(request));
            return static_cast<int>(_IOC_SIZE(request));
        }
    }
    static const auto kRealIoctl = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return kRealIoctl(fd, request, argument);
}
