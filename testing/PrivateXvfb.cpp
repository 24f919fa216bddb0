#include "PrivateXvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace ivra::sim {

PrivateXvfb::PrivateXvfb(const std::string& screen, const std::vector<std::string>& extra) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> arguments{"Xvfb", "-displayfd", fd,  "-noreset", "-nolisten",
                                       "tcp",  "-screen",    "0", screen};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        // -noreset: the server does not start over (and write its number
        // again) whenever its last client leaves.
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number once it accepts connections. The pipe
    // stays open while the server runs: a write to a closed one would end
    // the server.
    ready_ = ready[0];
    pollfd polled{ready_, POLLIN, 0};
    char number[16] = {};
    if (pid_ > 0 && ::poll(&polled, 1, 10000) == 1 && ::read(ready_, number, sizeof number - 1) > 0) {
        display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
}

PrivateXvfb::~PrivateXvfb() {
    Stop();
}

void PrivateXvfb::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (ready_ >= 0) {
        ::close(ready_);
        ready_ = -1;
    }
}

}  // namespace ivra::sim
