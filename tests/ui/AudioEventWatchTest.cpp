// The sound system's events reach the pages through the UI loop: a ready
// descriptor is handed back to the backend, a change it reports is emitted
// after the event, and descriptors that come and go are watched and dropped.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

#include "shell/AudioEventWatch.h"

namespace ivra::shell {
namespace {

// A backend whose "cards" are pipes: a byte written is an event.
class PipeBackend final : public IAudioPropertyBackend {
public:
    ~PipeBackend() override {
        for (auto& pipe : pipes) {
            ::close(pipe[0]);
            ::close(pipe[1]);
        }
    }
    void AddCard() {
        std::array<int, 2> ends{};
        ASSERT_EQ(::pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC), 0);
        pipes.push_back(ends);
    }
    void Event(size_t card) { ASSERT_EQ(::write(pipes[card][1], "x", 1), 1); }

    std::string Name() const override { return "pipes"; }
    AudioAvailability Serves(const std::string&, const AudioPropertyKey&) override { return {false, "none"}; }
    AudioRead Get(const std::string&, const AudioPropertyKey&) override { return {}; }
    AudioWrite Set(const std::string&, const AudioPropertyKey&, AudioNumber) override { return {}; }
    std::optional<AudioFeatures> Features(const std::string&, AudioEndpoint) override { return std::nullopt; }
    void SetOnChange(std::function<void()> callback) override { onChange = std::move(callback); }
    std::vector<int> WatchDescriptors() override {
        std::vector<int> fds;
        for (const auto& pipe : pipes) fds.push_back(pipe[0]);
        return fds;
    }
    void Dispatch(int fd) override {
        char byte = 0;
        while (::read(fd, &byte, 1) == 1) {}
        dispatched.push_back(fd);
        if (onChange) onChange();
    }

    std::vector<std::array<int, 2>> pipes;
    std::vector<int> dispatched;
    std::function<void()> onChange;
};

TEST(AudioEventWatch, AReadyDescriptorIsDispatchedAndItsChangeEmittedAfterwards) {
    PipeBackend backend;
    backend.AddCard();
    AudioEventWatch watch(backend, nullptr);
    QSignalSpy changed(&watch, &AudioEventWatch::Changed);

    backend.Event(0);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(backend.dispatched, std::vector<int>{backend.pipes[0][0]});

    // A card opened later is watched after a resync; nothing is dispatched
    // without an event.
    backend.AddCard();
    watch.Resync();
    backend.Event(1);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(backend.dispatched.back(), backend.pipes[1][0]);
    EXPECT_EQ(backend.dispatched.size(), 2U);
}

TEST(AudioEventWatch, TheBackendForgetsTheWatchWhenItGoes) {
    PipeBackend backend;
    { AudioEventWatch watch(backend, nullptr); }
    EXPECT_FALSE(backend.onChange) << "a change after the watch went would call into freed memory";
}

}  // namespace
}  // namespace ivra::shell
