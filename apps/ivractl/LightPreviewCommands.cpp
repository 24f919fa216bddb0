// ivractl light preview and light stream: the device's effect as its
// lighting part computes it, printed frame by frame or streamed to the
// device with the figures of the stream.
#include <chrono>
#include <memory>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "StopSignals.h"
#include "companion/ScreenSources.h"
#include "companion/SoundSources.h"
#include "services/CompanionFeeds.h"
#include "services/DeviceService.h"

namespace ivra::cli {

namespace {

// Printed as is by --help, which also ends the command before any device is touched.
constexpr const char* kPreviewHelp = "Usage: ivractl [--simulate keyboard] light preview [--frames N] [--effect N]\n"
                                     "\n"
                                     "Connects to the keyboard, then runs its effect engine step by step and prints\n"
                                     "the colour buffer after each step: one line per step, 126 entries RRGGBBLL\n"
                                     "(red, green, blue, brightness) in key position order. --effect previews\n"
                                     "another effect with the profile's other light settings, without saving it.\n";

constexpr const char* kStreamHelp = "Usage: ivractl [--simulate keyboard] light stream [--effect N] [--for-ms N]\n"
                                    "                                    [--source SOURCE]\n"
                                    "\n"
                                    "Lets the program control the keyboard's lights and streams the effect's frames\n"
                                    "to it, whatever the effect, until Ctrl+C or SIGTERM (or --for-ms): a frame goes\n"
                                    "out when the effect changed it (at most every 5 ms over the cable; nothing\n"
                                    "through the receiver), and an unchanged picture is repeated only as a\n"
                                    "keep-alive every 500 ms. Prints once a second the frames sent (keep-alives\n"
                                    "among them), replaced by a newer frame before they could be sent, failed, and\n"
                                    "not sent because they equalled the last one, and the chunks the transport\n"
                                    "dropped while busy.\n"
                                    "\n"
                                    "The music effect (--effect 29) takes the sound the computer plays\n"
                                    "(--source default: the sound server's monitor of the default output) or a WAV\n"
                                    "file (--source FILE.wav, played once); the screen-colour effect (--effect 30)\n"
                                    "the screen's colour (--source screen: the X11 screen) or a fixed colour\n"
                                    "(--source RRGGBB). With --debug each line also gives the band levels or the\n"
                                    "screen colour.\n";

// Reads args[i + 1] as one whole number in low..high and only then advances i past it. On failure
// i stays unchanged, so the caller's else branch names args[i] as the bad argument. Examples:
// "--frames 12x" stops std::stoll after two of three characters and fails. A value too large for
// long long throws and fails. A missing value fails before parsing.
bool TakeNumber(const std::vector<std::string>& args, size_t& i, long long low, long long high, long long& out) {
    if (i + 1 >= args.size()) return false;
    try {
        size_t used = 0;
        out = std::stoll(args[i + 1], &used);
        if (used != args[i + 1].size() || out < low || out > high) return false;
    } catch (const std::exception&) {
        return false;
    }
    ++i;
    return true;
}

// The text line gives each entry as hex with its lowest byte first. For example, 0x80FF0000 prints
// as "0000FF80", which the help text reads as red 00, green 00, blue FF, brightness 80. In JSON
// mode each entry goes out as its plain 32-bit number with the 0-based step index.
void PrintFrame(CommandContext& context, size_t index, const std::vector<uint32_t>& colours) {
    std::string line;
    // Nine characters per entry: eight hex digits and one separating space.
    line.reserve(colours.size() * 9 + 16);
    // Eight hex digits and the terminator fit in twelve bytes.
    char cell[12];
    for (uint32_t led : colours) {
        std::snprintf(cell, sizeof cell, "%02X%02X%02X%02X", led & 0xFF, (led >> 8) & 0xFF, (led >> 16) & 0xFF,
                      led >> 24);
        if (!line.empty()) line += ' ';
        line += cell;
    }
    if (context.Options().json) {
        Json::Value frame(Json::objectValue);
        frame["step"] = static_cast<Json::UInt64>(index);
        Json::Value leds(Json::arrayValue);
        for (uint32_t led : colours) leds.append(led);
        frame["leds"] = leds;
        WriteJsonLine(context.Out(), frame);
    } else {
        context.Out() << line << "\n";
    }
}

// Gives the status-line word for a capture phase, and an empty string for a value outside the four
// cases.
const char* PhaseText(light::FeedSourceState::Phase phase) {
    using Phase = light::FeedSourceState::Phase;
    switch (phase) {
        case Phase::kStopped: return "stopped";
        case Phase::kStarting: return "connecting";
        case Phase::kRunning: return "capturing";
        case Phase::kUnavailable: return "not available";
    }
    return "";
}

// "RRGGBB", or "none" before the first colour.
std::string ColourText(const std::optional<light::ScreenColour>& colour) {
    if (!colour) return "none";
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", (*colour)[0], (*colour)[4], (*colour)[8]);
    return text;
}

// The screen-colour source `--source` names: "screen" (the X11 screen) or a
// fixed colour RRGGBB. Null with the reason when there is none.
std::unique_ptr<light::IScreenColourSource> MakeScreenSourceFor(const std::string& source, std::string& problem) {
    // "screen" picks the screen source by the detected session. Only an X11 session gets one; on
    // Wayland or with no session the caller gets null and a reason.
    if (source == "screen") {
        const companion::ScreenSession session = companion::DetectScreenSession();
        switch (session.kind) {
            case companion::ScreenSessionKind::kX11: return companion::MakeX11ScreenSource(DefaultSystemClock());
            case companion::ScreenSessionKind::kWaylandPortal:
                problem = "on Wayland the screen is shared through the desktop portal, which the program's window asks "
                          "for; use --source RRGGBB here";
                return nullptr;
            case companion::ScreenSessionKind::kNone: problem = session.detail; return nullptr;
        }
    }
    // Any other text is tried as a fixed colour. On failure the reason quotes the given text.
    if (const std::optional<light::ScreenColour> colour = companion::ParseFixedScreenColour(source)) {
        return std::make_unique<companion::FixedScreenColourSource>(*colour);
    }
    problem = "--source must be screen or a colour RRGGBB, not \"" + source + "\"";
    return nullptr;
}

// Connects and, when asked, runs another effect on the device's lights
// (nothing is saved). Null, with the reason printed, when no device with
// lights could be synchronised.
ILightingPart* ConnectForEffect(CommandContext& context, DeviceSession& session,
                                const std::optional<long long>& effect) {
    if (!Connect(context, session)) return nullptr;
    ILightingPart* lighting = session.Device().Lighting();
    // The effect is tried through OnOwner, so the lighting part is changed on the session's owning
    // side. The value was already limited to 0..255, so the cast to int keeps it.
    if (effect) session.OnOwner([&] { lighting->TryEffect(static_cast<int>(*effect)); });
    return lighting;
}

}  // namespace

int RunLightPreview(CommandContext& context, const std::vector<std::string>& args) {
    // Ten steps unless --frames gives 1..100000. A repeated option keeps its last value.
    long long frames = 10;
    std::optional<long long> effect;
    for (size_t i = 0; i < args.size(); ++i) {
        long long value = 0;
        if (args[i] == "--help") {
            context.Out() << kPreviewHelp;
            return kExitDone;
        } else if (args[i] == "--frames" && TakeNumber(args, i, 1, 100000, value)) {
            frames = value;
        } else if (args[i] == "--effect" && TakeNumber(args, i, 0, 255, value)) {
            effect = value;
        } else {
            return UsageError(context, "light preview: bad argument \"" + args[i] + "\"", kPreviewHelp);
        }
    }
    DeviceSession session(context, NeededPart::kLighting);
    if (!Connect(context, session)) return kExitFailed;
    ILightingPart& lighting = *session.Device().Lighting();
    // Stepped one by one without the light thread, so each line is exactly
    // one step.
    std::vector<std::vector<uint32_t>> steps;
    // No --effect becomes nullopt, which lets PreviewFrames use the profile's own effect.
    const std::optional<int> other = effect ? std::optional<int>(static_cast<int>(*effect)) : std::nullopt;
    // The steps are filled inside the owner call and printed only after it returns. Output never
    // runs while the lighting part is being stepped.
    session.OnOwner([&] { steps = lighting.PreviewFrames(other, static_cast<size_t>(frames)); });
    for (size_t i = 0; i < steps.size(); ++i) PrintFrame(context, i, steps[i]);
    return kExitDone;
}

int RunLightStream(CommandContext& context, const std::vector<std::string>& args) {
    // -1 means no time limit; only Ctrl+C or SIGTERM ends the stream then.
    long long forMs = -1;
    std::optional<long long> effect;
    std::optional<std::string> source;
    for (size_t i = 0; i < args.size(); ++i) {
        long long value = 0;
        if (args[i] == "--help") {
            context.Out() << kStreamHelp;
            return kExitDone;
        } else if (args[i] == "--for-ms" && TakeNumber(args, i, 0, 1LL << 40, value)) {
            forMs = value;
        } else if (args[i] == "--effect" && TakeNumber(args, i, 0, 255, value)) {
            effect = value;
        } else if (args[i] == "--source" && i + 1 < args.size()) {
            // --source takes the next argument whatever it is; whether it fits is decided once the
            // effect is known.
            source = args[++i];
        } else {
            return UsageError(context, "light stream: bad argument \"" + args[i] + "\"", kStreamHelp);
        }
    }
    // Comparing the optional with a constant is false when no --effect was given. A lone --source
    // is therefore refused below.
    const bool music = effect == CompanionFeeds::kMusicEffect;
    const bool screen = effect == CompanionFeeds::kScreenColourEffect;
    if (source && !music && !screen) {
        return UsageError(context, "light stream: --source goes with --effect 29 or 30", kStreamHelp);
    }
    std::unique_ptr<light::ISoundFrameSource> soundSource;
    std::unique_ptr<light::IScreenColourSource> screenSource;
    // The music source is built from --source, or from the default sound source when none was
    // given.
    if (music) soundSource = companion::MakeSoundSource(source.value_or(companion::kDefaultSoundSource));
    if (screen) {
        std::string problem;
        screenSource = MakeScreenSourceFor(source.value_or("screen"), problem);
        // An unusable screen source ends the command as a usage error, before any device is
        // connected.
        if (!screenSource) return UsageError(context, "light stream: " + problem, kStreamHelp);
    }
    StopSignals stopSignals;  // before any thread starts
    DeviceSession session(context, NeededPart::kLighting);
    ILightingPart* lighting = ConnectForEffect(context, session, effect);
    if (lighting == nullptr) return kExitFailed;
    KestrelUSBDevice& device = session.Device();
    const std::string& name = session.DeviceName();
    // The effect's data, captured while it streams (gone before the session).
    CompanionFeeds feeds(session.Service());
    feeds.SetSoundSource(std::move(soundSource));
    feeds.SetScreenSource(std::move(screenSource));
    // This is only a warning: the stream still runs with the feeds set up.
    if ((music || screen) && session.Service().CompanionLights() != lighting) {
        context.Err() << "ivractl: the music and screen-colour data go to the keyboard; the " << name
                      << " does not take them\n";
    }
    // Streaming every effect, taking light control and starting the feeds happen in one owner
    // call. The light control taken here is handed back after the loop.
    session.OnOwner([&] {
        lighting->SetStreamEveryEffect(true);
        device.SetLightControl(true);
        feeds.Refresh();
    });
    light::FeedSourceState lastState;
    // Also only a warning. Through the receiver no frame goes out, and the final check below then
    // reports the failure.
    if (DeviceService::ThroughReceiver(device)) {
        context.Err() << "ivractl: the " << name
                      << " is connected through its receiver; frames are not streamed there\n";
    }
    const auto start = std::chrono::steady_clock::now();
    // `first` stays fixed to judge the whole run at the end, while `last` moves on after each
    // printed line for the per-second differences.
    const LightStreamCounters first = lighting->StreamCounters();
    LightStreamCounters last = first;
    uint64_t lastDropped = DeviceService::DroppedLightChunksOf(device);
    for (;;) {
        // Each pass waits at most one second. With --for-ms the time left is rounded up to whole
        // milliseconds. Example: --for-ms 2500 waits 1000, 1000 and 500 ms, then `left` reaches 0
        // and the loop ends. --for-ms 0 ends it before any line is printed.
        long long waitMs = 1000;
        if (forMs >= 0) {
            const long long left =
                forMs - std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0) break;
            waitMs = std::min(waitMs, left);
        }
        const auto waitStart = std::chrono::steady_clock::now();
        const bool stop = stopSignals.Wait(waitMs);
        // The measured wait replaces the planned one, so "in N ms" reports the real interval,
        // which is shorter when a signal ended the wait.
        waitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart).count();
        const LightStreamCounters now = lighting->StreamCounters();
        const uint64_t dropped = DeviceService::DroppedLightChunksOf(device);
        // What the capture says, when it changes (a server gone, a file ended).
        const light::FeedSourceState state = music ? feeds.SoundState() : feeds.ScreenState();
        // `lastState` starts default-constructed, so the first differing state is reported. A line
        // is printed only when the state changes, not every second.
        if ((music || screen) && state != lastState) {
            context.Err() << "ivractl: " << (music ? "music" : "screen colour") << ": " << PhaseText(state.phase)
                          << (state.detail.empty() ? "" : ": " + state.detail) << "\n";
            lastState = state;
        }
        Json::Value line(Json::objectValue);
        // Each count is the difference from the previous line, so a line covers only its own
        // interval.
        line["sent"] = static_cast<Json::UInt64>(now.sent - last.sent);
        line["replaced"] = static_cast<Json::UInt64>(now.replaced - last.replaced);
        line["failed"] = static_cast<Json::UInt64>(now.failed - last.failed);
        line["unchanged"] = static_cast<Json::UInt64>(now.unchanged - last.unchanged);
        line["keptAlive"] = static_cast<Json::UInt64>(now.keptAlive - last.keptAlive);
        line["droppedChunks"] = static_cast<Json::UInt64>(dropped - lastDropped);
        line["ms"] = static_cast<Json::Int64>(waitMs);
        std::string data;
        // The band levels are joined with spaces and then prefixed, for example ", bands 3 0 12",
        // for the text line; JSON gets them as an array.
        if (context.Options().debug && music) {
            Json::Value bands(Json::arrayValue);
            for (int32_t level : feeds.LastBandLevels()) {
                bands.append(level);
                data += (data.empty() ? "" : " ") + std::to_string(level);
            }
            line["bands"] = bands;
            data = ", bands " + data;
        }
        if (context.Options().debug && screen) {
            line["screen"] = ColourText(feeds.LastScreenColour());
            data = ", screen " + line["screen"].asString();
        }
        if (context.Options().json) {
            WriteJsonLine(context.Out(), line);
        } else {
            context.Out() << "frames sent " << line["sent"].asUInt64() << " (keep-alive "
                          << line["keptAlive"].asUInt64() << "), replaced " << line["replaced"].asUInt64()
                          << ", failed " << line["failed"].asUInt64() << ", unchanged " << line["unchanged"].asUInt64()
                          << ", chunks dropped " << line["droppedChunks"].asUInt64() << " in " << waitMs << " ms"
                          << data << std::endl;
        }
        // The baselines move on only after printing, so nothing counted in this interval is shown
        // twice.
        last = now;
        lastDropped = dropped;
        // A stop signal is honoured after the line is printed, so the last, partial interval is
        // still reported.
        if (stop) break;
        // A WAV file played to its end ends the stream.
        if (music && state.phase == light::FeedSourceState::Phase::kStopped && feeds.Count().soundFrames > 0) break;
    }
    // Light control is handed back on the owner before the stream itself is stopped.
    session.OnOwner([&] { device.SetLightControl(false); });
    lighting->StopStream();
    // A stream that reached the device with no frame at all failed.
    const LightStreamCounters total = lighting->StreamCounters();
    // Only frames sent during this run count. Example: first.sent 40 and total.sent 40 with 3 new
    // failures prints "(3 failed)" and exits with failure.
    if (total.sent == first.sent) {
        const uint64_t failed = total.failed - first.failed;
        context.Err() << "ivractl: no frame could be sent to the " << name
                      << (failed > 0 ? " (" + std::to_string(failed) + " failed)" : std::string())
                      << (DeviceService::ThroughReceiver(device) ? ": it is connected through its receiver" : "")
                      << "\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace ivra::cli
