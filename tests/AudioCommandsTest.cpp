// ivractl's audio verbs: values out of range are usage errors that reach no
// device, and a kind without sound settings is told so.
#include <gtest/gtest.h>

#include <string>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/DebugLines.h"

namespace ivra {
namespace {

using testing::CommandRun;

class AudioCommandsTest : public ::testing::Test {
protected:
    CommandRun Run(const std::string& args) {
        return testing::RunIvractl("--simulate keyboard --data-dir '" + data_.Path().string() + "' " + args,
                                   scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

TEST_F(AudioCommandsTest, ValuesOutOfRangeAreUsageErrorsThatReachNoDevice) {
    const struct {
        const char* args;
        const char* inErr;
    } kCases[] = {
        {"audio eq 0", "the preset must be 1..12, or 13"},
        {"audio eq 14", "the preset must be 1..12, or 13"},
        {"audio eq --bands 1,2,3", "ten levels are needed"},
        {"audio eq --bands 0,0,0,0,21,0,0,0,0,0", "each level must be -20..20, not \"21\""},
        {"audio eq --bands 0,0,0,0,x,0,0,0,0,0", "each level must be -20..20"},
        {"audio eq save ''", "the curve needs a name"},
        {"audio mic --level 101", "the level must be 0..100"},
        {"audio mic --level -1", "the level must be 0..100"},
        {"audio monitor --mute 2", "--mute takes 0 or 1"},
        {"audio monitor", "give --level N, --mute 0/1 or both"},
        {"audio mic --level", "--level needs a value"},
        {"audio voice 5", "give off or a voice 1..4"},
        {"audio voice 0", "give off or a voice 1..4"},
        {"audio show --all", "unknown argument \"--all\""},
        {"audio tone", "unknown verb \"tone\""},
    };
    for (const auto& c : kCases) {
        const CommandRun run = Run(std::string("--debug ") + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_EQ(run.err.find(debug::kFrameSent), std::string::npos) << c.args;
    }
}

TEST_F(AudioCommandsTest, AKindWithoutSoundSettingsIsRefused) {
    for (const char* args : {"--kind keyboard audio show", "--kind mouse audio mic --level 5"}) {
        const CommandRun run = Run(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.err.find("this device has no sound settings"), std::string::npos) << run.err;
    }
    EXPECT_NE(Run("audio --help").out.find("voice off | 1..4"), std::string::npos);
}

}  // namespace
}  // namespace ivra
