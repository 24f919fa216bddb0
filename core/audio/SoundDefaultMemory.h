// Remembers which default output (sink) or input (source) the program
// replaced with its own filter, so it can be put back: when the filter goes,
// when the program ends, and at the next start after a crash (the sound
// server may still name our vanished filter as the default). One small JSON
// file, written atomically:
//   { "sink": { "ours": "ivra_equaliser", "previous": "alsa_output.usb-..." },
//     "source": { ... } }
// Only the process that hosts the filters writes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "audio/AudioPropertyBackend.h"

namespace ivra {

class SoundDefaultMemory {
public:
    struct Entry {
        std::string ours;      // our filter's node or sink name
        std::string previous;  // the default before it; empty when there was none
        bool operator==(const Entry&) const = default;
    };

    explicit SoundDefaultMemory(std::filesystem::path file);

    // kPlayback is the default sink, kCapture the default source.
    std::optional<Entry> Get(AudioEndpoint which) const;
    bool Remember(AudioEndpoint which, const Entry& entry, std::string& error);
    bool Forget(AudioEndpoint which, std::string& error);
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace ivra
