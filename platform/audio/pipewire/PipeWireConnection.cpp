/*
 * Keeps a PipeWire connection on its own thread loop and mirrors what the audio code needs: audio
 * nodes plus nodes whose names start with the followed prefix, the "default" metadata, and the
 * modules loaded through it. The loop's callbacks fill State's maps and signal. Each public method
 * takes the loop lock, reads or writes, and, where the server must act, waits until the mirror
 * shows the result, the connection is lost, or timeoutMs passes. Open must succeed before any
 * other call, and it makes two round trips so the first mirror is complete.
 */
#include "PipeWireConnection.h"

// libpipewire's method calls are macros made of GNU statement expressions,
// which GCC accepts from its system headers and clang reports.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

#include <pipewire/extensions/metadata.h>
#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>
#include <spa/param/props.h>
#include <spa/pod/builder.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>
#include <spa/utils/result.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/DebugOutput.h"

namespace ivra {

namespace {

// Nodes of other classes are mirrored only if their name carries the followed prefix.
bool IsAudioNodeClass(const std::string& mediaClass) {
    return mediaClass == "Audio/Sink" || mediaClass == "Audio/Source" || mediaClass == "Audio/Source/Virtual";
}

std::string DictValue(const spa_dict* dict, const char* key) {
    const char* value = dict != nullptr ? spa_dict_lookup(dict, key) : nullptr;
    // A missing dictionary or key reads as an empty string, so callers compare without null
    // checks.
    return value != nullptr ? value : "";
}

void MergeDict(const spa_dict* dict, std::map<std::string, std::string>& into) {
    if (dict == nullptr) return;
    const spa_dict_item* item = nullptr;
    spa_dict_for_each(item, dict) {
        // A later value overwrites an earlier one for the same key, and keys are never removed
        // here, so a property the server drops stays in the mirror.
        if (item->key != nullptr && item->value != nullptr) into[item->key] = item->value;
    }
}

// The "params" of a Props object: pairs of a name and a number.
void ReadFilterParams(const spa_pod* param, std::map<std::string, double>& into) {
    // Anything but a Props object holding a params struct leaves `into` untouched.
    if (param == nullptr || !spa_pod_is_object_type(param, SPA_TYPE_OBJECT_Props)) return;
    const auto* object = reinterpret_cast<const spa_pod_object*>(param);
    const spa_pod_prop* prop = spa_pod_object_find_prop(object, nullptr, SPA_PROP_params);
    if (prop == nullptr || !spa_pod_is_struct(&prop->value)) return;
    spa_pod_parser parser;
    spa_pod_frame frame;
    spa_pod_parser_pod(&parser, &prop->value);
    if (spa_pod_parser_push_struct(&parser, &frame) < 0) return;
    // The struct alternates a name and a value; the loop ends at the first item that is not a
    // string or at the end of the struct.
    while (true) {
        const char* name = nullptr;
        if (spa_pod_parser_get_string(&parser, &name) < 0) break;
        spa_pod* value = spa_pod_parser_next(&parser);
        if (value == nullptr) break;
        float asFloat = 0.0F;
        double asDouble = 0.0;
        int32_t asInt = 0;
        // Float, double and int values are all stored as double; any other type is skipped, so
        // such a port never appears in filterParams.
        if (spa_pod_get_float(value, &asFloat) == 0) {
            into[name] = asFloat;
        } else if (spa_pod_get_double(value, &asDouble) == 0) {
            into[name] = asDouble;
        } else if (spa_pod_get_int(value, &asInt) == 0) {
            into[name] = asInt;
        }
    }
}

}  // namespace

// Its address is the listener data for core, registry and metadata events, so it must not move
// while the connection lives; the connection holds it through a unique_ptr.
struct PipeWireConnection::State {
    // One per mirrored node, on the heap so its hook and the listener's data pointer stay valid
    // while the map changes.
    struct NodeEntry {
        State* state = nullptr;
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
        Node node;
    };

    // Replaced by Open with the caller's value.
    int timeoutMs = 3000;
    std::string followedPrefix;
    std::function<void()> onNodesChanged;

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    pw_registry* registry = nullptr;
    spa_hook registryListener{};
    pw_proxy* metadata = nullptr;
    spa_hook metadataListener{};
    // SPA_ID_INVALID while no metadata object is bound.
    uint32_t metadataId = SPA_ID_INVALID;

    // Written by the loop's callbacks, read under the loop's lock.
    std::map<uint32_t, std::unique_ptr<NodeEntry>> nodes;
    std::map<std::string, std::string> defaults;
    // Sequence of the newest done reply, -1 before any; SyncLocked waits for it to reach its own
    // sequence.
    int lastDone = -1;
    // Set only by an EPIPE error on the core and never cleared, so every wait after it returns
    // false unless its condition already holds.
    bool lost = false;
    std::string lostReason;
    // Our modules while they exist: a module may end itself (the filter
    // chain does when the connection breaks), which its listener notes.
    struct ModuleEntry {
        State* state = nullptr;
        pw_impl_module* module = nullptr;
        spa_hook listener{};
    };
    std::map<pw_impl_module*, std::unique_ptr<ModuleEntry>> modules;

    // Everything is torn down under the loop lock so no callback runs halfway: modules, then node
    // proxies, metadata, registry and core. The loop is stopped only after unlocking, since
    // stopping joins its thread, and the context is destroyed after that. The null checks let this
    // run after Open fails at any step.
    ~State() {
        if (loop == nullptr) return;
        pw_thread_loop_lock(loop);
        while (!modules.empty()) DestroyModule(modules.begin()->first);
        for (auto& [id, entry] : nodes) {
            spa_hook_remove(&entry->listener);
            pw_proxy_destroy(entry->proxy);
        }
        nodes.clear();
        if (metadata != nullptr) {
            spa_hook_remove(&metadataListener);
            pw_proxy_destroy(metadata);
        }
        if (registry != nullptr) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        if (core != nullptr) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
        }
        pw_thread_loop_unlock(loop);
        pw_thread_loop_stop(loop);
        if (context != nullptr) pw_context_destroy(context);
        pw_thread_loop_destroy(loop);
    }

    // Wakes every waiter; each rechecks its own condition, so a wake-up meant for another wait
    // does no harm.
    void Signal() { pw_thread_loop_signal(loop, false); }

    void AddModule(pw_impl_module* module) {
        auto entry = std::make_unique<ModuleEntry>();
        entry->state = this;
        entry->module = module;
        static const pw_impl_module_events kModuleEvents = [] {
            pw_impl_module_events events{};
            events.version = PW_VERSION_IMPL_MODULE_EVENTS;
            events.destroy = OnModuleDestroy;
            return events;
        }();
        // The listener's data is the entry, which gives OnModuleDestroy both the State and the map
        // key.
        pw_impl_module_add_listener(module, &entry->listener, &kModuleEvents, entry.get());
        modules[module] = std::move(entry);
    }

    // The hook is removed and the entry erased before the module is destroyed, so OnModuleDestroy
    // does not run for it, and a module not in the map (unknown or already ended) is left alone.
    void DestroyModule(pw_impl_module* module) {
        const auto found = modules.find(module);
        if (found == modules.end()) return;
        spa_hook_remove(&found->second->listener);
        modules.erase(found);
        pw_impl_module_destroy(module);
    }

    // Runs when a module ends by itself; erasing its entry makes Loaded report false, and the
    // entry is not touched after the erase.
    static void OnModuleDestroy(void* data) {
        auto* entry = static_cast<ModuleEntry*>(data);
        State* self = entry->state;
        spa_hook_remove(&entry->listener);
        self->modules.erase(entry->module);
        self->Signal();
    }

    // A copy, so the caller can use it after the lock is released.
    std::vector<Node> Snapshot() const {
        std::vector<Node> result;
        result.reserve(nodes.size());
        for (const auto& [id, entry] : nodes) result.push_back(entry->node);
        return result;
    }

    // Waits (locked) until `done` holds, the connection is lost or the
    // time-out passes.
    bool WaitLocked(const std::function<bool()>& done) {
        timespec deadline{};
        // The deadline is set once, so wake-ups do not extend the wait: the default 3000 ms is one
        // budget of 3 s in total.
        pw_thread_loop_get_time(loop, &deadline, static_cast<int64_t>(timeoutMs) * SPA_NSEC_PER_MSEC);
        while (!done()) {
            if (lost) return false;
            // On time-out the condition is checked once more, so a result that arrives at the
            // deadline still counts.
            if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0) return done();
        }
        return true;
    }

    bool SyncLocked() {
        if (lost) return false;
        // The server answers a sync with done and the same sequence after everything sent before
        // it, so lastDone >= seq means all earlier events have arrived.
        const int seq = pw_core_sync(core, PW_ID_CORE, 0);
        return WaitLocked([this, seq] { return lastDone >= seq; });
    }

    // --- callbacks, on the loop's thread ---

    static void OnCoreDone(void* data, uint32_t id, int seq) {
        auto* self = static_cast<State*>(data);
        // Done replies for other objects are ignored.
        if (id != PW_ID_CORE) return;
        self->lastDone = seq;
        self->Signal();
    }

    static void OnCoreError(void* data, uint32_t id, int seq, int res, const char* message) {
        (void)seq;
        auto* self = static_cast<State*>(data);
        DebugLine(std::string("PipeWire: error on object ") + std::to_string(id) + ": " +
                  (message != nullptr ? message : spa_strerror(res)));
        // Only EPIPE on the core marks the connection lost; other errors are only logged.
        if (id == PW_ID_CORE && res == -EPIPE) {
            self->lost = true;
            self->lostReason = "the connection to PipeWire was lost";
            self->Signal();
        }
    }

    static void OnNodeInfo(void* data, const pw_node_info* info) {
        auto* entry = static_cast<NodeEntry*>(data);
        // Other kinds of info change leave the properties as they were.
        if (info != nullptr && (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) != 0) {
            MergeDict(info->props, entry->node.properties);
        }
        entry->state->Signal();
    }

    static void OnNodeParam(void* data, int seq, uint32_t id, uint32_t index, uint32_t next, const spa_pod* param) {
        (void)seq;
        (void)index;
        (void)next;
        auto* entry = static_cast<NodeEntry*>(data);
        // Only Props are parsed; the signal lets SetFilterParams's wait recheck.
        if (id == SPA_PARAM_Props) ReadFilterParams(param, entry->node.filterParams);
        entry->state->Signal();
    }

    static int OnMetadataProperty(void* data, uint32_t subject, const char* key, const char* type, const char* value) {
        (void)type;
        auto* self = static_cast<State*>(data);
        // Only defaults about the core are kept; a null key clears them all and a null value
        // removes one key.
        if (subject != PW_ID_CORE) return 0;
        if (key == nullptr) {
            self->defaults.clear();
        } else if (value == nullptr) {
            self->defaults.erase(key);
        } else {
            self->defaults[key] = value;
        }
        self->Signal();
        return 0;
    }

    static void OnGlobal(void* data, uint32_t id, uint32_t permissions, const char* type, uint32_t version,
                         const spa_dict* props) {
        (void)permissions;
        (void)version;
        auto* self = static_cast<State*>(data);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            const std::string mediaClass = DictValue(props, PW_KEY_MEDIA_CLASS);
            const std::string name = DictValue(props, PW_KEY_NODE_NAME);
            // An empty prefix follows nothing.
            const bool ours = !self->followedPrefix.empty() && name.rfind(self->followedPrefix, 0) == 0;
            if (!IsAudioNodeClass(mediaClass) && !ours) return;
            auto entry = std::make_unique<NodeEntry>();
            entry->state = self;
            entry->node.id = id;
            entry->node.mediaClass = mediaClass;
            MergeDict(props, entry->node.properties);
            // A failed bind drops the entry, so that node is never mirrored.
            entry->proxy = static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_NODE, 0));
            if (entry->proxy == nullptr) return;
            static const pw_node_events kNodeEvents = [] {
                pw_node_events events{};
                events.version = PW_VERSION_NODE_EVENTS;
                events.info = OnNodeInfo;
                events.param = OnNodeParam;
                return events;
            }();
            pw_proxy_add_object_listener(entry->proxy, &entry->listener, &kNodeEvents, entry.get());
            // Only our own nodes subscribe to Props, since only their parameters are read back.
            if (ours) {
                uint32_t ids[] = {SPA_PARAM_Props};
                pw_node_subscribe_params(reinterpret_cast<pw_node*>(entry->proxy), ids, 1);
            }
            self->nodes[id] = std::move(entry);
            // The callback runs on the loop's thread and only for nodes outside our prefix, so
            // loading or removing our filters does not trigger it.
            if (!ours && self->onNodesChanged) self->onNodesChanged();
            self->Signal();
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && self->metadata == nullptr &&
                   DictValue(props, PW_KEY_METADATA_NAME) == "default") {
            // Only the first "default" metadata is bound; others are ignored while it stays bound.
            self->metadata = static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_METADATA, 0));
            if (self->metadata == nullptr) return;
            self->metadataId = id;
            static const pw_metadata_events kMetadataEvents = [] {
                pw_metadata_events events{};
                events.version = PW_VERSION_METADATA_EVENTS;
                events.property = OnMetadataProperty;
                return events;
            }();
            pw_proxy_add_object_listener(self->metadata, &self->metadataListener, &kMetadataEvents, self);
        }
    }

    static void OnGlobalRemove(void* data, uint32_t id) {
        auto* self = static_cast<State*>(data);
        if (const auto found = self->nodes.find(id); found != self->nodes.end()) {
            // A node without a name reads as empty here and so never counts as ours.
            const std::string& name = found->second->node.properties[PW_KEY_NODE_NAME];
            const bool ours = !self->followedPrefix.empty() && name.rfind(self->followedPrefix, 0) == 0;
            if (!ours && self->onNodesChanged) self->onNodesChanged();
            // The hook is removed before the proxy is destroyed, so no later event reaches the
            // erased entry.
            spa_hook_remove(&found->second->listener);
            pw_proxy_destroy(found->second->proxy);
            self->nodes.erase(found);
        }
        // Losing the metadata clears the defaults, and the null pointer lets a later "default"
        // metadata be bound.
        if (id == self->metadataId && self->metadata != nullptr) {
            spa_hook_remove(&self->metadataListener);
            pw_proxy_destroy(self->metadata);
            self->metadata = nullptr;
            self->metadataId = SPA_ID_INVALID;
            self->defaults.clear();
        }
        self->Signal();
    }
};

std::unique_ptr<PipeWireConnection> PipeWireConnection::Open(int timeoutMs, std::string followedPrefix,
                                                             std::string& why, std::function<void()> onNodesChanged) {
    // Must precede every other libpipewire call.
    pw_init(nullptr, nullptr);
    auto state = std::make_unique<State>();
    state->timeoutMs = timeoutMs;
    state->followedPrefix = std::move(followedPrefix);
    state->onNodesChanged = std::move(onNodesChanged);
    state->loop = pw_thread_loop_new("ivra-pipewire", nullptr);
    // Each failure returns null, and State's destructor releases whatever was made so far.
    if (state->loop == nullptr) {
        why = std::string("PipeWire's loop could not be made: ") + std::strerror(errno);
        return nullptr;
    }
    state->context = pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0);
    if (state->context == nullptr) {
        why = std::string("PipeWire's context could not be made: ") + std::strerror(errno);
        return nullptr;
    }
    // Once the loop runs, callbacks fire on its thread, so the rest of the setup holds the lock.
    if (pw_thread_loop_start(state->loop) < 0) {
        why = "PipeWire's loop could not be started";
        return nullptr;
    }

    pw_thread_loop_lock(state->loop);
    state->core = pw_context_connect(state->context, nullptr, 0);
    if (state->core == nullptr) {
        const int error = errno;
        pw_thread_loop_unlock(state->loop);
        // These three errors mean nothing is listening; any other is reported with its own text.
        why = error == ENOENT || error == ECONNREFUSED || error == EHOSTDOWN
                  ? "no PipeWire daemon is running"
                  : std::string("the connection to PipeWire failed: ") + std::strerror(error);
        return nullptr;
    }
    static const pw_core_events kCoreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = State::OnCoreDone;
        events.error = State::OnCoreError;
        return events;
    }();
    // The core listener must be in place before the syncs below, or their done replies would be
    // missed.
    pw_core_add_listener(state->core, &state->coreListener, &kCoreEvents, state.get());
    state->registry = pw_core_get_registry(state->core, PW_VERSION_REGISTRY, 0);
    static const pw_registry_events kRegistryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = State::OnGlobal;
        events.global_remove = State::OnGlobalRemove;
        return events;
    }();
    pw_registry_add_listener(state->registry, &state->registryListener, &kRegistryEvents, state.get());
    // The first answer lists the objects; the second brings the properties
    // and metadata of those bound on the way.
    const bool answered = state->SyncLocked() && state->SyncLocked();
    pw_thread_loop_unlock(state->loop);
    if (!answered) {
        // A lost connection's reason takes precedence over a plain time-out.
        why = state->lost ? state->lostReason : "PipeWire did not answer in time";
        return nullptr;
    }
    return std::unique_ptr<PipeWireConnection>(new PipeWireConnection(std::move(state)));
}

PipeWireConnection::PipeWireConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}

PipeWireConnection::~PipeWireConnection() = default;

// `why` is written only when the connection is lost.
bool PipeWireConnection::Alive(std::string& why) const {
    pw_thread_loop_lock(state_->loop);
    const bool lost = state_->lost;
    if (lost) why = state_->lostReason;
    pw_thread_loop_unlock(state_->loop);
    return !lost;
}

// True once the server has handled everything sent so far, so the mirror reflects it.
bool PipeWireConnection::Sync() {
    pw_thread_loop_lock(state_->loop);
    const bool answered = state_->SyncLocked();
    pw_thread_loop_unlock(state_->loop);
    return answered;
}

std::vector<PipeWireConnection::Node> PipeWireConnection::Nodes() {
    pw_thread_loop_lock(state_->loop);
    std::vector<Node> nodes = state_->Snapshot();
    pw_thread_loop_unlock(state_->loop);
    return nodes;
}

// A missing key reads as an empty string, the same as an unset one.
std::string PipeWireConnection::DefaultMetadata(const std::string& key) {
    pw_thread_loop_lock(state_->loop);
    const auto found = state_->defaults.find(key);
    std::string value = found != state_->defaults.end() ? found->second : std::string();
    pw_thread_loop_unlock(state_->loop);
    return value;
}

bool PipeWireConnection::SetDefaultMetadata(const std::string& key, const std::string& type, const std::string& value,
                                            std::string& error) {
    pw_thread_loop_lock(state_->loop);
    if (state_->metadata == nullptr) {
        pw_thread_loop_unlock(state_->loop);
        error = "PipeWire has no \"default\" metadata (is the session manager running?)";
        return false;
    }
    auto* metadata = reinterpret_cast<pw_metadata*>(state_->metadata);
    // An empty value deletes the key by sending a null type and value, and the wait below then
    // expects the key to be gone.
    if (value.empty()) {
        pw_metadata_set_property(metadata, PW_ID_CORE, key.c_str(), nullptr, nullptr);
    } else {
        pw_metadata_set_property(metadata, PW_ID_CORE, key.c_str(), type.c_str(), value.c_str());
    }
    // Confirmed only when the metadata echoes back exactly the value sent, or the key's absence
    // for an empty value.
    const bool confirmed = state_->WaitLocked([this, &key, &value] {
        const auto found = state_->defaults.find(key);
        return value.empty() ? found == state_->defaults.end()
                             : found != state_->defaults.end() && found->second == value;
    });
    pw_thread_loop_unlock(state_->loop);
    if (!confirmed) error = "PipeWire did not confirm the new " + key;
    return confirmed;
}

pw_impl_module* PipeWireConnection::LoadModule(const std::string& name, const std::string& arguments,
                                               std::string& error) {
    pw_thread_loop_lock(state_->loop);
    // errno is read at once, before any other call can change it.
    pw_impl_module* module = pw_context_load_module(state_->context, name.c_str(), arguments.c_str(), nullptr);
    const int loadError = errno;
    // Tracked so that Loaded, UnloadModule and the destructor can find it.
    if (module != nullptr) state_->AddModule(module);
    pw_thread_loop_unlock(state_->loop);
    if (module == nullptr) error = "PipeWire's " + name + " could not be loaded: " + std::strerror(loadError);
    return module;
}

void PipeWireConnection::UnloadModule(pw_impl_module* module) {
    pw_thread_loop_lock(state_->loop);
    state_->DestroyModule(module);
    pw_thread_loop_unlock(state_->loop);
}

bool PipeWireConnection::Loaded(pw_impl_module* module) {
    pw_thread_loop_lock(state_->loop);
    // False for null, for an unloaded module, and for one that ended by itself.
    const bool loaded = module != nullptr && state_->modules.contains(module);
    pw_thread_loop_unlock(state_->loop);
    return loaded;
}

bool PipeWireConnection::SetFilterParams(const std::string& nodeName,
                                         const std::vector<std::pair<std::string, double>>& params,
                                         std::string& error) {
    pw_thread_loop_lock(state_->loop);
    State::NodeEntry* target = nullptr;
    // The scan does not stop at a match, so if two nodes share the name the one with the highest
    // id is used.
    for (auto& [id, entry] : state_->nodes) {
        const auto name = entry->node.properties.find(PW_KEY_NODE_NAME);
        if (name != entry->node.properties.end() && name->second == nodeName) target = entry.get();
    }
    if (target == nullptr) {
        pw_thread_loop_unlock(state_->loop);
        error = "PipeWire lists no node " + nodeName;
        return false;
    }
    // A null result from the final pop is reported as too many parameters, and nothing is sent
    // then.
    uint8_t buffer[4096];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    spa_pod_frame objectFrame;
    spa_pod_frame structFrame;
    spa_pod_builder_push_object(&builder, &objectFrame, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
    spa_pod_builder_prop(&builder, SPA_PROP_params, 0);
    spa_pod_builder_push_struct(&builder, &structFrame);
    for (const auto& [name, value] : params) {
        spa_pod_builder_string(&builder, name.c_str());
        // Every value goes as a float: 0.1 arrives as about 0.1000000015, well inside the 1e-3
        // tolerance below.
        spa_pod_builder_float(&builder, static_cast<float>(value));
    }
    spa_pod_builder_pop(&builder, &structFrame);
    auto* pod = static_cast<spa_pod*>(spa_pod_builder_pop(&builder, &objectFrame));
    if (pod == nullptr) {
        pw_thread_loop_unlock(state_->loop);
        error = "too many filter parameters";
        return false;
    }
    // Sent as a Props object holding a params struct, the same shape ReadFilterParams reads from
    // the node's reply.
    pw_node_set_param(reinterpret_cast<pw_node*>(target->proxy), SPA_PARAM_Props, 0, pod);
    // The wait looks the node up by id, not by pointer, because the entry may be removed while
    // waiting.
    const uint32_t id = target->node.id;
    const bool confirmed = state_->WaitLocked([this, id, &params] {
        const auto found = state_->nodes.find(id);
        if (found == state_->nodes.end()) return false;
        // Every number the node reports back must be the one sent; a port it
        // never reports as a number (a switch) is not waited for.
        const std::map<std::string, double>& reported = found->second->node.filterParams;
        bool anyReported = false;
        for (const auto& [name, value] : params) {
            const auto at = reported.find(name);
            if (at == reported.end()) continue;
            // The tolerance absorbs float rounding: 3.0 reported as 3.0000001 passes, 3.01 does
            // not.
            if (std::fabs(at->second - value) > 1e-3) return false;
            anyReported = true;
        }
        // Until at least one sent port comes back, the wait goes on, so a list the node never
        // reports ends only at the time-out.
        return anyReported;
    });
    pw_thread_loop_unlock(state_->loop);
    if (!confirmed) error = "PipeWire did not confirm the new settings of " + nodeName;
    return confirmed;
}

// The condition runs under the loop lock on a fresh copy of the nodes at each wake-up, so it sees
// every change the callbacks make.
bool PipeWireConnection::WaitFor(const std::function<bool(const std::vector<Node>&)>& condition) {
    pw_thread_loop_lock(state_->loop);
    const bool held = state_->WaitLocked([this, &condition] { return condition(state_->Snapshot()); });
    pw_thread_loop_unlock(state_->loop);
    return held;
}

}  // namespace ivra
