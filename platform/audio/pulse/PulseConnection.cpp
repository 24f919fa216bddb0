/*
 * Wraps libpulse's threaded main loop. Connect makes the loop and context, starts the loop's
 * thread, connects without autospawn, waits for READY and subscribes to module, sink and source
 * events. Each request takes the loop lock and starts an operation whose callback fills an object
 * on the caller's stack and signals the loop. Await then waits for that operation through
 * WaitUntil, which bounds every wait by timeoutMs_ with a timer event. The subscribe callback
 * records removed module indices for UnloadModule and reports sinks and sources that appear or go.
 */
#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

namespace ivra {

namespace {

std::map<std::string, std::string> PropertiesOf(const pa_proplist* list) {
    std::map<std::string, std::string> properties;
    void* state = nullptr;
    // pa_proplist_gets gives null for a value that is not a string, so such keys are skipped.
    while (const char* key = pa_proplist_iterate(list, &state)) {
        if (const char* value = pa_proplist_gets(list, key)) properties.emplace(key, value);
    }
    return properties;
}

// libpulse may hand over null strings; they become empty strings.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// What a list request collects, and the main loop to wake at its end.
template <typename Item>
struct Collected {
    // The list callback signals this loop on its final call, the one with null info; each earlier
    // call adds one item.
    pa_threaded_mainloop* loop = nullptr;
    std::vector<Item> items;
};

}  // namespace

// Holds the main loop's lock for a scope.
class PulseConnection::Lock {
public:
    // Holds the loop lock; the requests below keep it across their waits, and
    // pa_threaded_mainloop_wait releases it while blocked.
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

PulseConnection::PulseConnection(int timeoutMs) : timeoutMs_(timeoutMs) {}

std::unique_ptr<PulseConnection> PulseConnection::Open(int timeoutMs, std::string& why,
                                                       std::function<void()> onNodesChanged) {
    std::unique_ptr<PulseConnection> connection(new PulseConnection(timeoutMs));
    // Set before Connect, because the subscribe callback installed there reads it. A failed
    // Connect destroys the half-made connection through the destructor.
    connection->onNodesChanged_ = std::move(onNodesChanged);
    if (!connection->Connect(why)) return nullptr;
    return connection;
}

bool PulseConnection::Connect(std::string& error) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
        error = "the PulseAudio client library could not make its main loop";
        return false;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ivra Wireless Manager");
    if (context_ == nullptr) {
        error = "the PulseAudio client library could not make a context";
        return false;
    }
    // The state callback only wakes the waiter; WaitUntil reads the state itself.
    pa_context_set_state_callback(
        context_,
        [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        loop_);
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self) {
            // Runs on the loop's thread with the loop lock held, which is what guards
            // removedModules_ against the waiting thread.
            auto* connection = static_cast<PulseConnection*>(self);
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if (facility == PA_SUBSCRIPTION_EVENT_MODULE && kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
                connection->removedModules_.insert(index);
                pa_threaded_mainloop_signal(connection->loop_, 0);
            }
            const bool node = facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE;
            // Change events on existing sinks and sources are not passed on, only new and removed
            // ones.
            if (node && kind != PA_SUBSCRIPTION_EVENT_CHANGE && connection->onNodesChanged_) {
                connection->onNodesChanged_();
            }
        },
        this);
    if (pa_threaded_mainloop_start(loop_) < 0) {
        error = "the PulseAudio client library could not start its thread";
        return false;
    }
    // The lock is taken after the thread starts and held until return, including the subscribe
    // wait.
    Lock lock(loop_);
    // No autospawn: a server that is not running is not started for us.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = "the connection to PulseAudio failed: " + LastError();
        return false;
    }
    // Settles on READY or on any state that is no longer good (failed or terminated).
    const bool settled = WaitUntil(
        [this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        error);
    if (!settled || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        // A settled but not-ready context reports libpulse's error; a time-out keeps WaitUntil's
        // message.
        error = "the connection to PulseAudio failed: " + (settled ? LastError() : error);
        return false;
    }
    // Module removals end the waits of UnloadModule; sinks and sources that
    // come or go are passed on.
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_MODULE | PA_SUBSCRIPTION_MASK_SINK |
                                                          PA_SUBSCRIPTION_MASK_SOURCE);
    return Await(pa_context_subscribe(context_, mask, nullptr, nullptr), error);
}

PulseConnection::~PulseConnection() {
    // A null loop means nothing was made; a null context means only the loop was.
    if (loop_ == nullptr) return;
    if (context_ != nullptr) {
        {
            Lock lock(loop_);
            // The callbacks are removed under the lock before disconnecting, so none reaches this
            // object while it is torn down.
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    // Stopping comes after the lock is released, since pa_threaded_mainloop_stop must not be
    // called with it held.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

std::string PulseConnection::LastError() const {
    return pa_strerror(pa_context_errno(context_));
}

bool PulseConnection::Ready() {
    Lock lock(loop_);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// Needs the loop lock held. done is tested before the timer, so a condition that holds when the
// deadline passes still succeeds. With timeoutMs_ 2000, the deadline is now plus 2,000,000 µs.
bool PulseConnection::WaitUntil(const std::function<bool()>& done, std::string& error) {
    struct Timer {
        pa_threaded_mainloop* loop;
        bool expired = false;
    } timer{loop_};
    pa_time_event* event = pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeoutMs_) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            auto* self = static_cast<Timer*>(data);
            self->expired = true;
            pa_threaded_mainloop_signal(self->loop, 0);
        },
        &timer);
    bool result = true;
    while (!done()) {
        if (timer.expired) {
            error = "PulseAudio did not answer within " + std::to_string(timeoutMs_) + " ms";
            result = false;
            break;
        }
        // A connection that fails during the wait ends it at once instead of at the deadline; the
        // state callback is what wakes the waiter for this.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            error = "the connection to PulseAudio was lost: " + LastError();
            result = false;
            break;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    // The timer is freed before returning, so its callback never writes to the Timer after this
    // frame ends.
    if (event != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(event);
    return result;
}

bool PulseConnection::Await(pa_operation* operation, std::string& error) {
    // A null operation means the request could not be sent; the context's error says why.
    if (operation == nullptr) {
        error = LastError();
        return false;
    }
    // The operation's end wakes the wait, whether or not its callback does.
    pa_operation_set_state_callback(
        operation,
        [](pa_operation*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        loop_);
    const bool done =
        WaitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, error);
    // A cancelled operation calls nothing back, so the caller's result on
    // its stack is not touched later.
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

std::optional<PulseConnection::Server> PulseConnection::ServerInfo(std::string& error) {
    struct Answer {
        pa_threaded_mainloop* loop;
        Server server;
    } answer{loop_, {}};
    Lock lock(loop_);
    pa_operation* operation = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<Answer*>(data);
            // A null info leaves the fields empty, and the call still succeeds.
            if (info != nullptr) {
                self->server = {Text(info->server_name), Text(info->default_sink_name),
                                Text(info->default_source_name)};
            }
            pa_threaded_mainloop_signal(self->loop, 0);
        },
        &answer);
    if (!Await(operation, error)) return std::nullopt;
    return answer.server;
}

std::optional<std::vector<PulseConnection::Node>> PulseConnection::Nodes(std::string& error) {
    Collected<Node> sinks{loop_, {}};
    Collected<Node> sources{loop_, {}};
    Lock lock(loop_);
    // The sink list is fetched first and then the source list, under one lock; the result lists
    // sinks before sources.
    pa_operation* operation = pa_context_get_sink_info_list(
        context_,
        [](pa_context*, const pa_sink_info* info, int, void* data) {
            auto* self = static_cast<Collected<Node>*>(data);
            if (info == nullptr) {
                pa_threaded_mainloop_signal(self->loop, 0);
                return;
            }
            self->items.push_back({info->index, AudioEndpoint::kPlayback, Text(info->name), Text(info->description),
                                   PropertiesOf(info->proplist), false});
        },
        &sinks);
    if (!Await(operation, error)) return std::nullopt;
    operation = pa_context_get_source_info_list(
        context_,
        [](pa_context*, const pa_source_info* info, int, void* data) {
            auto* self = static_cast<Collected<Node>*>(data);
            if (info == nullptr) {
                pa_threaded_mainloop_signal(self->loop, 0);
                return;
            }
            self->items.push_back({info->index, AudioEndpoint::kCapture, Text(info->name), Text(info->description),
                                   PropertiesOf(info->proplist), info->monitor_of_sink != PA_INVALID_INDEX});
        },
        &sources);
    if (!Await(operation, error)) return std::nullopt;
    sinks.items.insert(sinks.items.end(), sources.items.begin(), sources.items.end());
    return std::move(sinks.items);
}

std::optional<std::vector<PulseConnection::Module>> PulseConnection::Modules(std::string& error) {
    Collected<Module> modules{loop_, {}};
    Lock lock(loop_);
    pa_operation* operation = pa_context_get_module_info_list(
        context_,
        [](pa_context*, const pa_module_info* info, int, void* data) {
            auto* self = static_cast<Collected<Module>*>(data);
            if (info == nullptr) {
                pa_threaded_mainloop_signal(self->loop, 0);
                return;
            }
            self->items.push_back({info->index, Text(info->name), Text(info->argument)});
        },
        &modules);
    if (!Await(operation, error)) return std::nullopt;
    return std::move(modules.items);
}

std::optional<std::vector<PulseConnection::SinkInput>> PulseConnection::SinkInputs(std::string& error) {
    Collected<SinkInput> inputs{loop_, {}};
    Lock lock(loop_);
    pa_operation* operation = pa_context_get_sink_input_info_list(
        context_,
        [](pa_context*, const pa_sink_input_info* info, int, void* data) {
            auto* self = static_cast<Collected<SinkInput>*>(data);
            if (info == nullptr) {
                pa_threaded_mainloop_signal(self->loop, 0);
                return;
            }
            // Each stream is recorded with its index, the index of the sink it plays to and the
            // module that owns it.
            self->items.push_back({info->index, info->sink, info->owner_module});
        },
        &inputs);
    if (!Await(operation, error)) return std::nullopt;
    return std::move(inputs.items);
}

namespace {

struct Done {
    pa_threaded_mainloop* loop;
    // Starts false, so an operation that ends without its callback counts as a failure.
    bool success = false;
};

void OnSuccess(pa_context*, int success, void* data) {
    auto* self = static_cast<Done*>(data);
    self->success = success != 0;
    pa_threaded_mainloop_signal(self->loop, 0);
}

}  // namespace

std::optional<uint32_t> PulseConnection::LoadModule(const std::string& name, const std::string& argument,
                                                    std::string& error) {
    struct Loaded {
        pa_threaded_mainloop* loop;
        // Starts at PA_INVALID_INDEX, which is also what libpulse reports on refusal, so a load
        // with no callback reads as refused.
        uint32_t index = PA_INVALID_INDEX;
    } loaded{loop_};
    Lock lock(loop_);
    pa_operation* operation = pa_context_load_module(
        context_, name.c_str(), argument.c_str(),
        [](pa_context*, uint32_t index, void* data) {
            auto* self = static_cast<Loaded*>(data);
            self->index = index;
            pa_threaded_mainloop_signal(self->loop, 0);
        },
        &loaded);
    if (!Await(operation, error)) {
        error = "PulseAudio could not load " + name + ": " + error;
        return std::nullopt;
    }
    if (loaded.index == PA_INVALID_INDEX) {
        error = "PulseAudio refused to load " + name + " " + argument + ": " + LastError();
        return std::nullopt;
    }
    return loaded.index;
}

bool PulseConnection::UnloadModule(uint32_t index, std::string& error) {
    Done done{loop_};
    Lock lock(loop_);
    // An older removal record for a reused index is dropped first, so it cannot end the wait below
    // early.
    removedModules_.erase(index);
    if (!Await(pa_context_unload_module(context_, index, OnSuccess, &done), error)) return false;
    if (!done.success) {
        error = "PulseAudio could not unload module " + std::to_string(index) + ": " + LastError();
        return false;
    }
    // Success of the request alone is not enough: the wait lasts until the REMOVE event for this
    // index arrives, e.g. unloading 17 waits for 17 in removedModules_.
    const bool removed = WaitUntil([this, index] { return removedModules_.count(index) != 0; }, error);
    // Erased whether or not the wait succeeded, so the set does not keep indices of finished
    // unloads.
    removedModules_.erase(index);
    return removed;
}

bool PulseConnection::MoveSinkInput(uint32_t index, const std::string& sinkName, std::string& error) {
    Done done{loop_};
    Lock lock(loop_);
    if (!Await(pa_context_move_sink_input_by_name(context_, index, sinkName.c_str(), OnSuccess, &done), error)) {
        return false;
    }
    // The error is set only when the server reports failure; a failed Await has already set its
    // own.
    if (!done.success) error = "PulseAudio could not move a stream to " + sinkName + ": " + LastError();
    return done.success;
}

bool PulseConnection::SetDefault(AudioEndpoint which, const std::string& name, std::string& error) {
    Done done{loop_};
    Lock lock(loop_);
    // Any endpoint other than playback sets the default source.
    pa_operation* operation = which == AudioEndpoint::kPlayback
                                  ? pa_context_set_default_sink(context_, name.c_str(), OnSuccess, &done)
                                  : pa_context_set_default_source(context_, name.c_str(), OnSuccess, &done);
    if (!Await(operation, error)) return false;
    if (!done.success) error = "PulseAudio could not make " + name + " the default: " + LastError();
    return done.success;
}

}  // namespace ivra
