// ivractl's light same-mode and the music and screen-colour sources of
// light stream, run as a user runs them against simulated devices: a tone
// from a WAV file, the colour of a private X screen, a fixed colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "IvractlRunner.h"
#include "PrivateXvfb.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

// Each test gets its own data folder and scratch folder. Settings saved by one Run are read by the
// next Run in the same test, because data_ lasts for the whole test.
class LightFeedCommandsTest : public ::testing::Test {
protected:
    // Builds an ivractl command line from the simulated kinds, the quoted data folder and the
    // arguments. It runs in the scratch folder with `env` as its environment prefix, and returns
    // the status with the out and err text.
    testing::CommandRun Run(const std::string& simulate, const std::string& args, const std::string& env = "") {
        return testing::RunIvractl("--simulate " + simulate + " --data-dir '" + data_.Path().string() + "' " + args,
                                   scratch_.Path(), env);
    }
    sim::TemporaryFolder data_{"ivra-feed-data"};
    sim::TemporaryFolder scratch_{"ivra-feed-out"};
};

TEST_F(LightFeedCommandsTest, SameModeGivesEveryDeviceTheEffectAndOffShowsEachSavedRecord) {
    // The mouse is given an effect and a colour first, so same-mode has a record to share. The
    // keyboard later shows this colour as its own.
    ASSERT_EQ(Run("keyboard,mouse", "--kind mouse light set --effect 2 --colour 00FF40").status, 0);
    const testing::CommandRun on = Run("keyboard,mouse", "--kind mouse light same-mode on");
    ASSERT_EQ(on.status, 0) << on.err;
    // Each device reports its own effect number: the keyboard shows the shared effect as 3, while
    // the mouse keeps 2.
    EXPECT_EQ(on.out, "keyboard: effect 3, saved and written\nmouse: effect 2, saved and written\n");
    const testing::CommandRun keyboard = Run("keyboard,mouse", "--kind keyboard --json light show");
    EXPECT_NE(keyboard.out.find("\"effect\":3"), std::string::npos) << keyboard.out;
    EXPECT_NE(keyboard.out.find("00FF40"), std::string::npos) << "the mouse's colour: " << keyboard.out;

    // With no --kind, off still reports one line per device, each with the record saved for that
    // device.
    const testing::CommandRun off = Run("keyboard,mouse", "light same-mode off");
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(off.out, "keyboard: effect 3, saved and written\nmouse: effect 2, saved and written\n");

    // Blink is not shared; one device alone has nothing to share with.
    ASSERT_EQ(Run("keyboard,mouse", "--kind mouse light set --effect 4").status, 0);
    // Effect 4 is the one the error calls blink. Since the keyboard cannot show it, same-mode
    // fails with status 1.
    const testing::CommandRun blink = Run("keyboard,mouse", "--kind mouse light same-mode on");
    EXPECT_EQ(blink.status, 1);
    EXPECT_NE(blink.err.find("blink, which the keyboard cannot show"), std::string::npos) << blink.err;
    const testing::CommandRun alone = Run("keyboard", "light same-mode on");
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.err.find("more than one device"), std::string::npos) << alone.err;
}

// A one-channel 16-bit WAV file of a 440 Hz tone.
void WriteTone(const std::filesystem::path& file, int seconds) {
    // Two seconds at 48000 samples a second gives 96000 samples, which is 192000 bytes of data.
    const uint32_t rate = 48000;
    std::vector<int16_t> samples(rate * static_cast<uint32_t>(seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        // An amplitude of 20000 stays inside the int16 range of ±32767.
        samples[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
    }
    const auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(file, std::ios::binary);
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data header make 36, plus the data. Two seconds gives 36 + 192000 = 192036.
    u32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    // The fmt chunk is 16 bytes long, followed by format 1 (PCM) and 1 channel.
    u32(out, 16);
    u16(out, 1);
    u16(out, 1);
    u32(out, rate);
    // The byte rate is 48000 × 2 = 96000 for one 16-bit channel. The block align is 2 and there
    // are 16 bits per sample.
    u32(out, rate * 2);
    u16(out, 2);
    u16(out, 16);
    out.write("data", 4);
    u32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

TEST_F(LightFeedCommandsTest, MusicFromAWavFileReachesTheKeyboardsBands) {
    const auto tone = scratch_.Path() / "tone.wav";
    WriteTone(tone, 2);
    // Ten seconds outlasts the two-second tone, so the stream ends because the file runs out,
    // which the err check below looks for.
    const testing::CommandRun run =
        Run("keyboard", "--json --debug light stream --effect 29 --source '" + tone.string() + "' --for-ms 10000");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("music: stopped: end of"), std::string::npos) << "the file ended the stream";
    // The tone's band is loud on a line while it plays.
    bool loud = false;
    // Walks every "bands":[ array in the output, taking the text up to its closing bracket.
    for (size_t at = run.out.find("\"bands\":["); at != std::string::npos; at = run.out.find("\"bands\":[", at + 1)) {
        const std::string bands = run.out.substr(at, run.out.find(']', at) - at);
        // Steps from one run of digits to the next and reads each number. Any band value above
        // 1000 counts as loud.
        for (size_t p = bands.find_first_of("0123456789"); p != std::string::npos;
             p = bands.find_first_of("0123456789", bands.find_first_not_of("0123456789", p))) {
            loud = loud || std::atoi(bands.c_str() + p) > 1000;
        }
    }
    EXPECT_TRUE(loud) << run.out;
}

TEST_F(LightFeedCommandsTest, ScreenColourComesFromTheScreenOrAFixedColour) {
    sim::PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb is installed with the build's packages";
    xcb_connection_t* xcb = xcb_connect(xvfb.Display().c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    const uint32_t pixel = 0x3366CC;
    // Sets the root window's background to 0x3366CC. Clearing with width and height 0 repaints the
    // whole window.
    xcb_change_window_attributes(xcb, screen->root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(xcb, 0, screen->root, 0, 0, 0, 0);
    // Round-trip request: waiting for its reply means the server has handled the drawing before
    // ivractl starts. The reply is then freed.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));

    // Points DISPLAY at the private server and empties WAYLAND_DISPLAY, so capture takes the X11
    // path.
    const std::string env = "DISPLAY='" + xvfb.Display() + "' WAYLAND_DISPLAY=";
    const testing::CommandRun fromScreen =
        Run("keyboard", "--json --debug light stream --effect 30 --for-ms 1200", env);
    // The connection stays open until the stream has run.
    xcb_disconnect(xcb);
    EXPECT_EQ(fromScreen.status, 0) << fromScreen.err;
    EXPECT_NE(fromScreen.err.find("capturing: X11 screen"), std::string::npos) << fromScreen.err;
    EXPECT_NE(fromScreen.out.find("\"screen\":\"3366CC\""), std::string::npos) << fromScreen.out;

    // A fixed source is given in lower case and reported in upper case. DISPLAY is empty, so the
    // colour cannot come from a screen.
    const testing::CommandRun fixed =
        Run("keyboard", "--json --debug light stream --effect 30 --source c0ffee --for-ms 1200", "DISPLAY=");
    EXPECT_NE(fixed.out.find("\"screen\":\"C0FFEE\""), std::string::npos) << fixed.out;
    // With no source, no X display and no Wayland display, the stream stops with status 2.
    const testing::CommandRun none =
        Run("keyboard", "light stream --effect 30 --for-ms 100", "DISPLAY= WAYLAND_DISPLAY=");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no display"), std::string::npos) << none.err;
    // Here --source comes with effect 3 rather than a stream effect, and the run also ends with
    // status 2.
    const testing::CommandRun misplaced = Run("keyboard", "light stream --effect 3 --source default --for-ms 100");
    EXPECT_EQ(misplaced.status, 2);
}

}  // namespace
}  // namespace ivra
