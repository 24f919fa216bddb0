// The headset's filters in a real PulseAudio daemon of the test's own,
// driven through SoundFilterBackend as the program drives them.
#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>

#include "PrivatePulseAudio.h"
#include "audio/AudioPropertyNames.h"
#include "audio/SoundDefaultMemory.h"
#include "audio/SoundFilterBackend.h"
#include "audio/SoundServerOptions.h"
#include "audio/pulse/PulseFilterHost.h"
#include "audio/pulse/PulseLadspaPlugins.h"
#include "audio/pulse/PulseModuleArgument.h"

namespace ivra {
namespace {

namespace prop = audio_property;
using sim::PrivatePulseAudio;

constexpr const char* kDevice = "usb-1-4";
// The user's own default output and input, not the headset's: what the
// filters take over and must give back.
constexpr const char* kSpeakers = "test_speakers";
constexpr const char* kDeskMic = "test_desk_mic";

const AudioPropertyKey kEqualiserSwitch{AudioEndpoint::kPlayback, prop::kEqualiserEnable, std::nullopt};
const AudioPropertyKey kVoiceSwitch{AudioEndpoint::kCapture, prop::kVoiceChangerEnable, std::nullopt};
const AudioPropertyKey kVoiceSelection{AudioEndpoint::kCapture, prop::kVoiceChangerSelection, std::nullopt};

AudioPropertyKey Band(int band) {
    return {AudioEndpoint::kPlayback, prop::EqualiserBand(band), std::nullopt};
}

std::vector<AudioSetting> Curve(const sound_filter::BandLevels& levels) {
    std::vector<AudioSetting> settings{{kEqualiserSwitch, AudioNumber::Int(1)}};
    for (int b = 0; b < sound_filter::kBands; ++b) {
        settings.emplace_back(Band(b), AudioNumber::Int(levels[static_cast<size_t>(b)]));
    }
    return settings;
}

BandGains GainsOf(const sound_filter::BandLevels& levels) {
    BandGains gains{};
    for (size_t b = 0; b < gains.size(); ++b) gains[b] = sound_filter::BandGainDb(levels[b]);
    return gains;
}

std::vector<std::vector<std::string>> Rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::stringstream parts(line);
        std::string cell;
        while (std::getline(parts, cell, '\t')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class PulseFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(daemon_.Started()) << daemon_.Error();
        ASSERT_TRUE(daemon_.Pactl({"load-module", "module-null-sink", std::string("sink_name=") + kSpeakers}));
        ASSERT_TRUE(daemon_.Pactl({"load-module", "module-null-source", std::string("source_name=") + kDeskMic}));
        ASSERT_TRUE(daemon_.Pactl({"set-default-sink", kSpeakers}));
        ASSERT_TRUE(daemon_.Pactl({"set-default-source", kDeskMic}));
    }

    SoundServerOptions Options() const {
        SoundServerOptions options;
        options.matcher = MatchByName(PrivatePulseAudio::kSink, PrivatePulseAudio::kSource);
        options.defaultsFile = daemon_.Folder() / "sound-defaults.json";
        options.ladspaFolders = DefaultLadspaFolders();
        return options;
    }

    std::unique_ptr<SoundFilterBackend> Backend(const SoundServerOptions& options) const {
        std::string why;
        std::unique_ptr<ISoundFilterHost> host = ConnectPulseAudio(options, why);
        if (!host) ADD_FAILURE() << why;
        return std::make_unique<SoundFilterBackend>(std::move(host), options.matcher, options.defaultsFile, true);
    }

    std::string Pactl(const std::vector<std::string>& arguments) const {
        std::string out = daemon_.Pactl(arguments).value_or("(pactl failed)");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The arguments of the module that made the sink or source `name`.
    std::map<std::string, std::string> ModuleOf(const std::string& name) const {
        for (const auto& row : Rows(Pactl({"list", "modules", "short"}))) {
            if (row.size() < 3) continue;
            auto arguments = ParseModuleArgument(row[2]);
            if (arguments["sink_name"] == name || arguments["source_name"] == name) return arguments;
        }
        return {};
    }

    // The module lines that name one of our filters' sinks or sources (but
    // the test's own tone playing into one).
    std::vector<std::string> OurModules() const {
        std::vector<std::string> ours;
        for (const auto& row : Rows(Pactl({"list", "modules", "short"}))) {
            if (row.size() >= 3 && row[1] != "module-sine" && row[2].find("ivra_") != std::string::npos) {
                ours.push_back(row[1] + " " + row[2]);
            }
        }
        return ours;
    }

    // The index of a sink or source by name ("sinks" or "sources").
    std::string IndexOf(const char* kind, const std::string& name) const {
        for (const auto& row : Rows(Pactl({"list", kind, "short"}))) {
            if (row.size() >= 2 && row[1] == name) return row[0];
        }
        return "none";
    }

    // The sinks the streams of `driver` ("module-sine.c") play to, by index.
    std::vector<std::string> SinksOfStreams(const std::string& driver) const {
        std::vector<std::string> sinks;
        for (const auto& row : Rows(Pactl({"list", "sink-inputs", "short"}))) {
            if (row.size() >= 4 && row[3] == driver) sinks.push_back(row[1]);
        }
        return sinks;
    }

    PrivatePulseAudio daemon_;
};

TEST_F(PulseFilterTest, EqualiserFollowsTheCurveWithoutGapAndGivesTheDefaultBack) {
    auto backend = Backend(Options());
    const sound_filter::BandLevels preset = {10, 5, 0, 0, 0, 0, 0, 0, -5, -10};
    ASSERT_TRUE(backend->SetAll(kDevice, Curve(preset)).ok);
    EXPECT_EQ(Pactl({"get-default-sink"}), "ivra_equaliser");
    auto module = ModuleOf("ivra_equaliser");
    EXPECT_EQ(module["sink_master"], PrivatePulseAudio::kSink);
    EXPECT_EQ(module["label"], "mbeq");
    EXPECT_EQ(module["control"], pulse_ladspa::EqualiserControls(GainsOf(preset)));

    // A stream playing through the equaliser, and one slider moved: the
    // filter is reloaded with the new gain under the same name, and the
    // stream plays on through it.
    ASSERT_TRUE(daemon_.Pactl({"load-module", "module-sine", "sink=ivra_equaliser", "frequency=440"}));
    ASSERT_TRUE(backend->Set(kDevice, Band(9), AudioNumber::Int(4)).ok);
    sound_filter::BandLevels moved = preset;
    moved[9] = 4;
    EXPECT_EQ(ModuleOf("ivra_equaliser")["control"], pulse_ladspa::EqualiserControls(GainsOf(moved)));
    EXPECT_EQ(OurModules().size(), 1U);
    EXPECT_EQ(Pactl({"get-default-sink"}), "ivra_equaliser");
    EXPECT_EQ(SinksOfStreams("module-sine.c"), std::vector<std::string>{IndexOf("sinks", "ivra_equaliser")});
    EXPECT_EQ(backend->Get(kDevice, Band(9)).value, 4.0);

    // A flat curve is no filter, and the user's default comes back.
    ASSERT_TRUE(backend->SetAll(kDevice, Curve({})).ok);
    EXPECT_TRUE(OurModules().empty());
    EXPECT_EQ(Pactl({"get-default-sink"}), kSpeakers);

    // So does it when the backend goes with a filter in place.
    ASSERT_TRUE(backend->SetAll(kDevice, Curve(preset)).ok);
    EXPECT_EQ(Pactl({"get-default-sink"}), "ivra_equaliser");
    backend.reset();
    EXPECT_TRUE(OurModules().empty());
    EXPECT_EQ(Pactl({"get-default-sink"}), kSpeakers);
}

TEST_F(PulseFilterTest, ReloadKeepsTheUsersDefaultAndCarriesTheStreamsOnTheEqualiser) {
    auto backend = Backend(Options());
    ASSERT_TRUE(backend->SetAll(kDevice, Curve({0, 0, 0, 0, 6, 0, 0, 0, 0, 0})).ok);
    // The user picks another output, and keeps one stream on the equaliser.
    ASSERT_TRUE(daemon_.Pactl({"set-default-sink", kSpeakers}));
    ASSERT_TRUE(daemon_.Pactl({"load-module", "module-sine", "sink=ivra_equaliser", "frequency=440"}));

    ASSERT_TRUE(backend->Set(kDevice, Band(4), AudioNumber::Int(-6)).ok);
    EXPECT_EQ(ModuleOf("ivra_equaliser")["control"],
              pulse_ladspa::EqualiserControls(GainsOf({0, 0, 0, 0, -6, 0, 0, 0, 0, 0})));
    EXPECT_EQ(Pactl({"get-default-sink"}), kSpeakers);
    EXPECT_EQ(SinksOfStreams("module-sine.c"), std::vector<std::string>{IndexOf("sinks", "ivra_equaliser")});
}

TEST_F(PulseFilterTest, VoiceFilterAppearsAsTheDefaultSourceAndGoes) {
    auto backend = Backend(Options());
    ASSERT_TRUE(
        backend->SetAll(kDevice, {{kVoiceSwitch, AudioNumber::Int(1)}, {kVoiceSelection, AudioNumber::Int(0)}}).ok);
    EXPECT_NE(IndexOf("sources", "ivra_voice"), "none");
    EXPECT_EQ(Pactl({"get-default-source"}), "ivra_voice");
    const std::string pitchBefore = "0,-5,0,3,0,0";  // five semitones down, no dry voice
    bool foundPitch = false;
    for (const auto& row : Rows(Pactl({"list", "modules", "short"}))) {
        if (row.size() < 3) continue;
        auto arguments = ParseModuleArgument(row[2]);
        if (row[1] == "module-loopback") {
            EXPECT_EQ(arguments["source"], PrivatePulseAudio::kSource);
        }
        if (row[1] == "module-ladspa-sink") {
            EXPECT_EQ(arguments["control"], pitchBefore);
            foundPitch = true;
        }
    }
    EXPECT_TRUE(foundPitch);

    // Another voice reloads only the pitch shifter; the microphone's stream
    // goes to the new one and the source stays.
    const std::string voiceSource = IndexOf("sources", "ivra_voice");
    ASSERT_TRUE(backend->Set(kDevice, kVoiceSelection, AudioNumber::Int(3)).ok);
    EXPECT_EQ(IndexOf("sources", "ivra_voice"), voiceSource);
    EXPECT_EQ(Pactl({"get-default-source"}), "ivra_voice");
    std::vector<std::string> pitchSinks;
    for (const auto& row : Rows(Pactl({"list", "modules", "short"}))) {
        if (row.size() >= 3 && row[1] == "module-ladspa-sink") {
            auto arguments = ParseModuleArgument(row[2]);
            EXPECT_EQ(arguments["control"], "0,7,0,3,0,0.6");  // a fifth up over the dry voice
            pitchSinks.push_back(IndexOf("sinks", arguments["sink_name"]));
        }
    }
    ASSERT_EQ(pitchSinks.size(), 1U);
    EXPECT_EQ(SinksOfStreams("module-loopback.c"), pitchSinks);

    ASSERT_TRUE(backend->Set(kDevice, kVoiceSwitch, AudioNumber::Int(0)).ok);
    EXPECT_TRUE(OurModules().empty());
    EXPECT_EQ(Pactl({"get-default-source"}), kDeskMic);
}

TEST_F(PulseFilterTest, FiltersOfACrashedRunAreRemovedAndTheDefaultsPutBack) {
    // What a run that made both filters leaves when it ends without
    // cleaning up: the modules (the server keeps them after their client),
    // the defaults naming them, and the memory of the defaults replaced.
    {
        std::string why;
        std::unique_ptr<ISoundFilterHost> host = ConnectPulseAudio(Options(), why);
        ASSERT_TRUE(host) << why;
        std::string node;
        ASSERT_TRUE(host->SetEqualiser({AudioEndpoint::kPlayback, PrivatePulseAudio::kSink, {}, {}},
                                       GainsOf({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}), node, why))
            << why;
        ASSERT_TRUE(host->SetDefaultNode(AudioEndpoint::kPlayback, node, why)) << why;
        ASSERT_TRUE(host->SetVoice({AudioEndpoint::kCapture, PrivatePulseAudio::kSource, {}, {}},
                                   sound_filter::VoicePitchOf(1), node, why))
            << why;
        ASSERT_TRUE(host->SetDefaultNode(AudioEndpoint::kCapture, node, why)) << why;
        SoundDefaultMemory memory(Options().defaultsFile);
        ASSERT_TRUE(memory.Remember(AudioEndpoint::kPlayback, {"ivra_equaliser", kSpeakers}, why)) << why;
        ASSERT_TRUE(memory.Remember(AudioEndpoint::kCapture, {"ivra_voice", kDeskMic}, why)) << why;
    }
    ASSERT_EQ(Pactl({"get-default-sink"}), "ivra_equaliser");
    ASSERT_EQ(Pactl({"get-default-source"}), "ivra_voice");
    ASSERT_EQ(OurModules().size(), 5U);

    auto backend = Backend(Options());
    EXPECT_EQ(OurModules(), std::vector<std::string>{});
    EXPECT_EQ(Pactl({"get-default-sink"}), kSpeakers);
    EXPECT_EQ(Pactl({"get-default-source"}), kDeskMic);
}

TEST_F(PulseFilterTest, MissingPluginsMakeTheFiltersUnavailableWithAReason) {
    SoundServerOptions options = Options();
    options.ladspaFolders = {daemon_.Folder()};
    auto backend = Backend(options);
    const AudioAvailability equaliser = backend->Serves(kDevice, Band(0));
    EXPECT_FALSE(equaliser.available);
    EXPECT_NE(equaliser.reason.find("mbeq"), std::string::npos) << equaliser.reason;
    const AudioAvailability voice = backend->Serves(kDevice, kVoiceSwitch);
    EXPECT_FALSE(voice.available);
    EXPECT_NE(voice.reason.find("pitch plugin"), std::string::npos) << voice.reason;

    const AudioAvailability served = Backend(Options())->Serves(kDevice, Band(0));
    EXPECT_TRUE(served.available) << served.reason;
    EXPECT_EQ(served.servedBy, "PulseAudio LADSPA sink (mbeq)");
}

TEST(PulseFilterHost, NoServerIsNoHostWithAReason) {
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/ivra-test/native", 1);
    std::string why;
    SoundServerOptions options;
    options.timeoutMs = 2000;
    EXPECT_EQ(ConnectPulseAudio(options, why), nullptr);
    EXPECT_NE(why.find("PulseAudio"), std::string::npos) << why;
    if (old != nullptr) {
        ::setenv("PULSE_SERVER", saved.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
}

TEST(PulseLadspaPlugins, EqualiserControlsMapOurBandsOntoTheFifteen) {
    struct Case {
        sound_filter::BandLevels levels;
        std::string controls;
    };
    const Case cases[] = {
        // Flat is zero everywhere.
        {{}, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        // Every slider at the top: +12 dB everywhere, the ends held.
        {{20, 20, 20, 20, 20, 20, 20, 20, 20, 20}, "12,12,12,12,12,12,12,12,12,12,12,12,12,12,12"},
        // One band: 1 kHz at +6 dB reaches mbeq's bands between 500 Hz and
        // 2 kHz, falling off on a log axis, and none beyond.
        {{0, 0, 0, 0, 0, 10, 0, 0, 0, 0}, "0,0,0,0,0,0,1.89,4.89,4.07,1.16,0,0,0,0,0"},
        // The lowest band reaches 50 Hz; fractions keep a decimal point.
        {{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "-0.19,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pulse_ladspa::EqualiserControls(GainsOf(c.levels)), c.controls);
    }
}

TEST(PulseModuleArgument, QuotedValuesKeepTheirSpaces) {
    const auto values = ParseModuleArgument("sink_name=ivra_equaliser plugin='/opt/my plugins/mbeq_1197.so' "
                                            "sink_properties='device.description=\"Headset equaliser\"' control=1,2");
    EXPECT_EQ(values.at("sink_name"), "ivra_equaliser");
    EXPECT_EQ(values.at("plugin"), "/opt/my plugins/mbeq_1197.so");
    EXPECT_EQ(values.at("sink_properties"), "device.description=\"Headset equaliser\"");
    EXPECT_EQ(values.at("control"), "1,2");
}

}  // namespace
}  // namespace ivra
