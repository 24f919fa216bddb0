// A private X server (Xvfb on a display number it picks itself) for one
// test. Xvfb is installed with the build's packages: a server that does not
// start is a test failure, never a skip.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ivra::sim {

class PrivateXvfb {
public:
    // Starts the server with one screen of `screen` ("WIDTHxHEIGHTxDEPTH")
    // and waits (bounded, 10 s) until it accepts connections. `extra`: more
    // server arguments ("-extension", "MIT-SHM" to turn shared memory off).
    explicit PrivateXvfb(const std::string& screen = "320x240x24", const std::vector<std::string>& extra = {});
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }
    // Ends the server now (a test of a lost connection).
    void Stop();

private:
    pid_t pid_ = -1;
    int ready_ = -1;
    std::string display_;
};

}  // namespace ivra::sim
