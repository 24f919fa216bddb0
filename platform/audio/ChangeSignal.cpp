#include "ChangeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace ivra {

ChangeSignal::ChangeSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ChangeSignal::~ChangeSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void ChangeSignal::Raise() const {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // A full counter (it never is) would only mean it is raised already.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void ChangeSignal::Clear() const {
    if (fd_ < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
}

}  // namespace ivra
