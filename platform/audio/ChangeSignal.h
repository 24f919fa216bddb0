// A flag another thread raises and the owner's loop watches as a descriptor
// (an eventfd): the sound servers' threads say "sinks or sources changed"
// through it without calling into the owner's objects.
#pragma once

namespace ivra {

class ChangeSignal {
public:
    ChangeSignal();
    ~ChangeSignal();
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    // From any thread; raising a raised signal changes nothing.
    void Raise() const;
    // Readable while raised; -1 when no eventfd could be made.
    int Descriptor() const { return fd_; }
    // Lowers it (owner thread).
    void Clear() const;

private:
    int fd_ = -1;
};

}  // namespace ivra
