// light paint, light group show|save|upload and light audio: the lighting panel's custom
// colours and music light, scriptable.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "CommandContext.h"
#include "PartCommands.h"
#include "DeviceSession.h"
#include "models/lighting/LightSections.h"
#include "models/lighting/LightTables.h"

namespace ivra::cli {

namespace {

constexpr const char* kPaintUsage = "light paint: needs --keys POS[,POS...] and --colour RRGGBB or --off";

// Accepts exactly six hex digits, and from_chars must consume all of them, so a sign or "0x"
// prefix fails. For example, "FF8000" gives 0xFF8000, which splits into red 0xFF (value >> 16),
// green 0x80 (value >> 8, truncated to 8 bits) and blue 0x00.
std::optional<light::Rgb> Colour(const std::string& text) {
    if (text.size() != 6) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return light::Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

std::string ColourText(light::Rgb colour) {
    // Eight bytes hold the six upper-case hex digits plus the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

// "3,17,40" as whole numbers (their range is the device's).
std::optional<std::vector<int>> Positions(const std::string& text) {
    std::vector<int> positions;
    size_t start = 0;
    // Each comma-separated piece is parsed in turn. "3,17" yields 3, moves start to 2, then yields
    // 17 and moves start to 5, which ends the loop. Because the loop runs while start <= size, an
    // empty text or a trailing comma still parses one empty piece. The 0..0xFFFF bound is only a
    // coarse check; RunLightPaint checks against the device's LED count.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::optional<long> number = ParseNumber(text.substr(start, comma - start));
        if (!number || *number < 0 || *number > 0xFFFF) return std::nullopt;
        positions.push_back(static_cast<int>(*number));
        start = comma + 1;
    }
    return positions;
}

// The effect whose LEDs the user paints (the first, should there be more).
int CustomEffect(const LightCapabilities& lights) {
    // Returns the index of the first effect with per-LED colours, or 0 when none has them. The
    // value only feeds the hint in RunLightPaint's error message.
    for (const EffectCapability& effect : lights.effects) {
        if (effect.perLedColours) return effect.index;
    }
    return 0;
}

Json::Value AudioJson(const light::AudioLightSettings& audio) {
    Json::Value out(Json::objectValue);
    out["mode"] = audio.mode;
    out["background"] = ColourText(audio.background);
    out["foreground"] = ColourText(audio.foreground);
    // Any nonzero flag value shows as true.
    out["multicolour"] = audio.sevenColourFlags != 0;
    return out;
}

// --mode N --background RRGGBB --foreground RRGGBB --multicolour 0|1 into
// `audio`; the reason when an option is wrong.
bool ParseAudioOptions(const std::vector<std::string>& options, light::AudioLightSettings& audio, std::string& error) {
    if (options.empty()) {
        error = "light audio set: needs at least one option";
        return false;
    }
    // Options are read as name/value pairs, and an odd count leaves the last name without a value.
    // A repeated name overrides the earlier one. Fields not named keep their values in `audio`,
    // which is how "set" edits the device's current settings.
    for (size_t i = 0; i < options.size(); i += 2) {
        const std::string& name = options[i];
        if (i + 1 >= options.size()) {
            error = "light audio set: " + name + " needs a value";
            return false;
        }
        const std::string& value = options[i + 1];
        if (name == "--mode" || name == "--multicolour") {
            const std::optional<long> number = ParseNumber(value);
            // --mode takes 0..6 and --multicolour takes 0..1.
            const long most = name == "--mode" ? 6 : 1;
            if (!number || *number < 0 || *number > most) {
                error = "light audio set: " + name + " takes 0.." + std::to_string(most);
                return false;
            }
            (name == "--mode" ? audio.mode : audio.sevenColourFlags) = static_cast<uint8_t>(*number);
        } else if (name == "--background" || name == "--foreground") {
            const std::optional<light::Rgb> colour = Colour(value);
            if (!colour) {
                error = "light audio set: \"" + value + "\" is not a colour RRGGBB";
                return false;
            }
            (name == "--background" ? audio.background : audio.foreground) = *colour;
        } else {
            error = "light audio set: unknown option " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

int RunLightPaint(CommandContext& context, const std::vector<std::string>& args) {
    std::optional<std::vector<int>> positions;
    std::string keysText;
    std::optional<light::Rgb> colour;
    bool off = false;
    // args[0] is the verb itself, so options start at index 1.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--off") {
            off = true;
        } else if ((args[i] == "--keys" || args[i] == "--colour") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (args[i - 1] == "--keys") {
                keysText = value;
                positions = Positions(value);
                if (!positions) {
                    return UsageError(context, "light paint: \"" + value + "\" is not a list of positions 0..125",
                                      LightVerbs());
                }
            } else {
                colour = Colour(value);
                if (!colour)
                    return UsageError(context, "light paint: \"" + value + "\" is not a colour RRGGBB", LightVerbs());
            }
        } else {
            return UsageError(context, kPaintUsage, LightVerbs());
        }
    }
    // Requires --keys and exactly one of --off and --colour. off == has_value() is true both when
    // both are given and when neither is.
    if (!positions || off == colour.has_value()) return UsageError(context, kPaintUsage, LightVerbs());

    DeviceSession session(context, NeededPart::kLighting);
    if (!Prepare(context, session)) return kExitFailed;
    // Positions are checked against the device's LED count after Prepare but before Connect, so
    // bad keys fail without connecting. For example, 126 LEDs allow 0..125.
    const int leds = session.Device().Capabilities().lights.ledCount;
    for (int position : *positions) {
        if (position >= leds) {
            return UsageError(
                context, "light paint: \"" + keysText + "\" is not a list of positions 0.." + std::to_string(leds - 1),
                LightVerbs());
        }
    }
    // Read before Connect so the hint is ready if the custom effect is not chosen.
    const int customEffect = CustomEffect(session.Device().Capabilities().lights);
    if (!Connect(context, session)) return kExitFailed;
    ILightingPart& lighting = *session.Device().Lighting();
    CustomPaintOutcome outcome = CustomPaintOutcome::kNotCustomEffect;
    int group = 0;
    // The task runs through the session's owner. Its results reach the caller through the locals
    // captured by reference. For --off, PaintLeds receives nullopt instead of a colour.
    session.OnOwner([&] {
        outcome = lighting.PaintLeds(*positions, off ? std::nullopt : colour);
        group = lighting.Light().customGroup;
    });
    // The group is read even on failure so the messages can name it.
    const std::string inGroup = " (custom group " + std::to_string(group) + ")";
    // Every outcome except kPainted returns a failure.
    switch (outcome) {
        case CustomPaintOutcome::kPainted: break;
        case CustomPaintOutcome::kNotCustomEffect:
            return Failed(context, "light paint: the custom effect is not chosen (light set --effect " +
                                       std::to_string(customEffect) + " first); nothing was painted");
        case CustomPaintOutcome::kNoSuchLight:
            return Failed(context, "light paint: a position has no light on this " + session.DeviceName() +
                                       "; nothing was painted");
        case CustomPaintOutcome::kNotStored:
            return Failed(context, "light paint: the keys could not be stored in the profile" + inGroup);
        case CustomPaintOutcome::kNotSaved: return Failed(context, "the profile could not be saved");
        case CustomPaintOutcome::kNotSent:
            return Failed(context,
                          "light paint: the keys were saved but not written to the " + session.DeviceName() + inGroup);
    }
    context.Out() << "painted " << positions->size() << (positions->size() == 1 ? " key" : " keys") << " in group "
                  << group << "\n";
    return kExitDone;
}

int RunLightGroup(CommandContext& context, const std::vector<std::string>& args) {
    // Needs exactly three arguments: the verb, show|save|upload, and a group number.
    const bool known = args.size() == 3 && (args[1] == "show" || args[1] == "save" || args[1] == "upload");
    const std::optional<long> group = known ? ParseNumber(args[2]) : std::nullopt;
    const auto usage = [&context](int groups) {
        return UsageError(context,
                          "light group: needs show, save or upload with a group 0.." + std::to_string(groups - 1),
                          LightVerbs());
    };
    // Before the device is known, a bad group is reported against kMaxCustomGroups. Once it is
    // known, the device's own group count is used instead.
    if (!group || *group < 0) return usage(static_cast<int>(light::kMaxCustomGroups));
    const std::string& verb = args[1];
    DeviceSession session(context, NeededPart::kLighting);
    if (!Prepare(context, session)) return kExitFailed;
    const int groups = session.Device().Capabilities().lights.customGroups;
    // A device that reports zero or fewer custom groups has none to show, save or upload.
    if (groups <= 0)
        return Failed(context, "light group: the " + session.DeviceName() + " keeps no custom colour groups");
    if (*group >= groups) return usage(groups);
    if (!Connect(context, session)) return kExitFailed;
    ILightingPart& lighting = *session.Device().Lighting();
    const int number = static_cast<int>(*group);
    // Only the upload path reports why writing failed. Each GroupUpload case other than kSent
    // returns its own message.
    if (verb == "upload") {
        GroupUpload upload = GroupUpload::kFailed;
        session.OnOwner([&] { upload = lighting.UploadGroup(number); });
        switch (upload) {
            case GroupUpload::kSent: break;
            case GroupUpload::kNotOnCable:
                return Failed(context, "the group was not written: groups go to the " + session.DeviceName() +
                                           " on the cable only");
            case GroupUpload::kAway:
                return Failed(context,
                              "the group was not written: the " + session.DeviceName() + " is no longer connected");
            case GroupUpload::kRefused:
                return Failed(context, "group " + std::to_string(number) + " was not written to the " +
                                           session.DeviceName() + ": the " + session.DeviceName() +
                                           " refused it (the group is out of its range)");
            case GroupUpload::kFailed:
                return Failed(context, "the group was not written to the " + session.DeviceName());
        }
        context.Out() << "uploaded group " << number << "\n";
        return kExitDone;
    }
    if (verb == "save") {
        bool done = false;
        // done stays false unless SaveGroupAs reports success inside the owner task.
        session.OnOwner([&] { done = lighting.SaveGroupAs(number); });
        if (!done) return Failed(context, "the group could not be saved to the profile");
        context.Out() << "saved group " << number << "\n";
        return kExitDone;
    }
    // show: each packed 32-bit value is split into an RRGGBB colour and a brightness level, and
    // its index is used as the position. JSON mode collects entries into one array written as a
    // single line at the end. Text mode prints one "position colour level" line per LED.
    std::vector<uint32_t> colours;
    session.OnOwner([&] { colours = lighting.GroupColours(number); });
    Json::Value list(Json::arrayValue);
    for (size_t p = 0; p < colours.size(); ++p) {
        const std::string text = ColourText(light::LedColour(colours[p]));
        const unsigned level = light::LedBrightness(colours[p]);
        if (context.Options().json) {
            Json::Value entry(Json::objectValue);
            entry["position"] = static_cast<int>(p);
            entry["colour"] = text;
            entry["level"] = level;
            list.append(entry);
        } else {
            context.Out() << p << " " << text << " " << level << "\n";
        }
    }
    if (context.Options().json) WriteJsonLine(context.Out(), list);
    return kExitDone;
}

int RunLightAudio(CommandContext& context, const std::vector<std::string>& args) {
    // "show" must stand alone, while "set" may be followed by options.
    const bool set = args.size() >= 2 && args[1] == "set";
    if (!set && !(args.size() == 2 && args[1] == "show")) {
        return UsageError(context, "light audio: needs show, or set with options", LightVerbs());
    }
    std::string error;
    // Options are parsed into a throwaway probe first, so bad input is reported before connecting.
    if (set) {
        light::AudioLightSettings probe;
        if (!ParseAudioOptions({args.begin() + 2, args.end()}, probe, error))
            return UsageError(context, error, LightVerbs());
    }
    DeviceSession session(context, NeededPart::kLighting);
    if (!Connect(context, session)) return kExitFailed;
    ILightingPart& lighting = *session.Device().Lighting();
    light::AudioLightSettings audio;
    // Starts true so that "show", which saves nothing, never reports a save failure.
    bool saved = true;
    // Reading the current settings and parsing the options onto them in one task keeps the fields
    // that were not named. The error from this second parse is ignored because the same options
    // already passed. The settings are read back after ChangeAudioLight, so the printed values are
    // what the part now holds.
    session.OnOwner([&] {
        audio = lighting.AudioLight();
        if (set) {
            ParseAudioOptions({args.begin() + 2, args.end()}, audio, error);
            saved = lighting.ChangeAudioLight(audio).saved;
            audio = lighting.AudioLight();
        }
    });
    Print(context, AudioJson(audio));
    if (!saved) return Failed(context, "the profile could not be saved");
    return kExitDone;
}

}  // namespace ivra::cli
