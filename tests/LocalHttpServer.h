// A small HTTP server on 127.0.0.1 for the update client's tests: it keeps
// each request exactly as it arrived (request line, headers and a body of
// the announced length, zero bytes included) and either answers every
// connection with one fixed response or accepts and never answers.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ivra::testing {

class LocalHttpServer {
public:
    enum class Mode { kAnswer, kSilent };

    explicit LocalHttpServer(std::string response, Mode mode = Mode::kAnswer)
        : response_(std::move(response)), mode_(mode) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 8) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0) {
            std::abort();
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LocalHttpServer() {
        const char byte = 0;
        (void)!::write(stop_[1], &byte, 1);
        thread_.join();
        ::close(listen_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    // A complete HTTP/1.1 response with `body`.
    static std::string Response(const std::string& body, int status = 200) {
        return "HTTP/1.1 " + std::to_string(status) +
               " OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    uint16_t Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }

    // The requests received so far, each waited for up to `wait`.
    std::vector<std::string> Requests(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return requests_.size() >= count; });
        return requests_;
    }

private:
    // Waits for `fd` to be readable or the server to stop; false on stop.
    bool WaitReadable(int fd) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {}
        return (fds[1].revents & POLLIN) == 0;
    }

    // The head up to its empty line and a body of its Content-Length.
    std::string ReadRequest(int client) const {
        std::string data;
        size_t bodyStart = std::string::npos;
        size_t wanted = 0;
        char buffer[4096];
        while (bodyStart == std::string::npos || data.size() < bodyStart + wanted) {
            if (!WaitReadable(client)) break;
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0) break;
            data.append(buffer, static_cast<size_t>(got));
            if (bodyStart == std::string::npos) {
                const size_t end = data.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                bodyStart = end + 4;
                const size_t field = data.find("Content-Length: ");
                if (field != std::string::npos && field < end) wanted = std::stoul(data.substr(field + 16));
            }
        }
        return data;
    }

    void Serve() {
        while (WaitReadable(listen_)) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const std::string request = ReadRequest(client);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            changed_.notify_all();
            if (mode_ == Mode::kAnswer) {
                size_t sent = 0;
                while (sent < response_.size()) {
                    const ssize_t wrote =
                        ::send(client, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0) break;
                    sent += static_cast<size_t>(wrote);
                }
            } else {
                // Holds the connection open, silent, until the server stops.
                pollfd fd{stop_[0], POLLIN, 0};
                while (::poll(&fd, 1, -1) < 0) {}
            }
            ::close(client);
            if (mode_ == Mode::kSilent) break;
        }
    }

    std::string response_;
    Mode mode_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;
};

}  // namespace ivra::testing
