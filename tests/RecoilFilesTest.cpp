// The mouse's recoil pattern files: the bullet layout, growing a short
// pattern, directions read without case, the shipped factory patterns,
// reset, repair, and the checks of import and export.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/JsonHelpers.h"
#include "models/profile/RecoilFiles.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

namespace fs = std::filesystem;

// Factory patterns are read from the DefaultData folder of the source tree, whose path the build
// defines.
const fs::path kFactoryFolder = fs::path(IVRA_SOURCE_DIR) / "DefaultData";

// Reads a whole file as bytes; a missing file gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Replaces the file's contents with exactly these bytes, so tests can set up files that are
    // not valid JSON.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Action, Button, Delay, Type of one element.
Json::Value Element(const char* action, int button, int delay, int type) {
    // Builds an object with the four members a pattern element has, for comparison with saved
    // events.
    Json::Value element(Json::objectValue);
    element["Action"] = action;
    element["Button"] = button;
    element["Delay"] = delay;
    element["Type"] = type;
    return element;
}

class RecoilFilesTest : public ::testing::Test {
protected:
    // Members are built in declaration order: root_, then data_ under it, then files_ from data_
    // and the factory folder. All of this happens before the body creates the mouse folder.
    RecoilFilesTest() : root_("ivra-recoil"), data_(root_.Path() / "mouse"), files_(data_, kFactoryFolder) {
        fs::create_directories(data_);
    }

    sim::TemporaryFolder root_;
    fs::path data_;
    RecoilFiles files_;
};

TEST_F(RecoilFilesTest, FactoryPatternsAreCompleteAndRepairBrokenGuns) {
    // Gun 1 is kept as it is, gun 2 is not JSON, guns 0 and 3 are missing.
    WriteBytes(files_.GunFile(1), R"({"Events": [], "Mine": true})");
    WriteBytes(files_.GunFile(2), "not json");
    // Three guns are repaired: 0 and 3 because their files are missing, 2 because its file does
    // not parse. Gun 1 is valid JSON and is left alone, even though its Events are empty.
    EXPECT_EQ(files_.RepairMissing(), 3);
    EXPECT_EQ(ReadBytes(files_.GunFile(1)), R"({"Events": [], "Mine": true})");

    for (int gun : {0, 2, 3}) {
        SCOPED_TRACE(gun);
        // A repaired gun's file is a byte-for-byte copy of its factory file.
        EXPECT_EQ(ReadBytes(files_.GunFile(gun)), ReadBytes(files_.FactoryFile(gun)));
        const Json::Value events = files_.Events(gun);
        // Each bullet takes six elements, so 180 events means 30 bullets.
        ASSERT_EQ(events.size(), 180u);
        for (int bullet = 0; bullet < kRecoilBullets; ++bullet) {
            const RecoilBullet value = files_.Bullet(gun, bullet);
            // Bullet n starts at element 6n; for example, bullet 2 takes elements 12 to 17.
            const Json::ArrayIndex first = 6 * static_cast<Json::ArrayIndex>(bullet);
            // Every bullet opens with a fixed press and release of button 1. Its third element has
            // Type 4, its fourth Type 5, and its last two carry button 0.
            EXPECT_EQ(events[first], Element("down", 1, 10, 1));
            EXPECT_EQ(events[first + 1], Element("up", 1, 0, 1));
            EXPECT_EQ(events[first + 2]["Type"], 4);
            EXPECT_EQ(events[first + 3]["Type"], 5);
            EXPECT_EQ(events[first + 4]["Button"], 0);
            EXPECT_EQ(events[first + 5]["Button"], 0);
            // Factory values stay small: x is at most 9, y runs from 1 to 9, and the delay is
            // positive.
            EXPECT_LE(value.x, 9);
            EXPECT_GE(value.y, 1);
            EXPECT_LE(value.y, 9);
            EXPECT_GT(value.delay, 0);
        }
    }
    // A second repair finds nothing to do.
    EXPECT_EQ(files_.RepairMissing(), 0);
}

TEST_F(RecoilFilesTest, SavedBulletHasTheSixElementsAndKeepsOtherMembers) {
    WriteBytes(files_.GunFile(0), R"({"Name": "mine", "Events": [{"Action": "up", "Note": "kept"}]})");
    // The file's only element holds just an Action and an extra Note. Saving bullet 0 must write
    // all six elements while keeping Note and the document's Name.
    ASSERT_EQ(files_.SetBullet(0, 0, {true, 3, false, 7, 90}), RecoilFileOutcome::kDone);

    const Json::Value document = ReadJson(files_.GunFile(0));
    EXPECT_EQ(document["Name"], "mine");
    Json::Value expected(Json::arrayValue);
    expected.append(Element("down", 1, 10, 1));
    expected[0]["Note"] = "kept";
    expected.append(Element("up", 1, 0, 1));
    // Element 2 carries the x direction and count with Type 4 and a fixed delay of 5. Element 3
    // carries the y direction and count with Type 5 and the bullet's delay. With left true the x
    // element says down; with up false the y element says up.
    expected.append(Element("down", 3, 5, 4));
    expected.append(Element("up", 7, 90, 5));
    expected.append(Element("down", 0, 0, 4));
    expected.append(Element("up", 0, 0, 5));
    EXPECT_EQ(document["Events"], expected);
    // Reading the bullet back gives the same five values.
    EXPECT_EQ(files_.Bullet(0, 0), (RecoilBullet{true, 3, false, 7, 90}));
}

TEST_F(RecoilFilesTest, LastBulletIntoAShortPatternGrowsItWithNulls) {
    Json::Value document(Json::objectValue);
    // Twelve events cover only bullets 0 and 1.
    for (int i = 0; i < 12; ++i) document["Events"].append(Element("up", 0, 0, 4));
    ASSERT_TRUE(WriteJson(files_.GunFile(1), document));

    // Bullet 29, the last, needs elements 174 to 179, so the array grows to 180 and the gap from
    // 12 to 173 is filled with nulls. An x of 255 and a delay of 65535 are the largest values
    // accepted.
    ASSERT_EQ(files_.SetBullet(1, 29, {false, 255, true, 0, 65535}), RecoilFileOutcome::kDone);
    const Json::Value events = files_.Events(1);
    ASSERT_EQ(events.size(), 180u);
    for (Json::ArrayIndex i = 0; i < 180; ++i) EXPECT_EQ(events[i].isNull(), i >= 12 && i <= 173) << i;
    EXPECT_EQ(files_.Bullet(1, 29), (RecoilBullet{false, 255, true, 0, 65535}));
    // Bullet 10 lies wholly in the null gap and reads as the default bullet.
    EXPECT_EQ(files_.Bullet(1, 10), RecoilBullet{});

    // A missing file is created the same way.
    ASSERT_EQ(files_.SetBullet(3, 1, {}), RecoilFileOutcome::kDone);
    // In a missing file, bullet 1 needs elements 6 to 11, so the array has 12 elements, with 0 to
    // 5 null.
    EXPECT_EQ(files_.Events(3).size(), 12u);
    EXPECT_TRUE(files_.Events(3)[5].isNull());
}

TEST_F(RecoilFilesTest, DirectionsReadWithoutCaseAndNumbersReadInRange) {
    struct Case {
        const char* element;
        bool towards;  // "down": to the left (x) or upwards (y)
        int number;
    };
    // Action matches down in any case. Button reads from integers or digit strings and is capped
    // at 255. Negatives, letters, fractions and a null element all read as 0 with the up
    // direction.
    const std::vector<Case> cases = {
        {R"({"Action": "down", "Button": 4})", true, 4},
        {R"({"Action": "DOWN", "Button": "12"})", true, 12},
        {R"({"Action": "Down", "Button": 300})", true, 255},
        {R"({"Action": "up", "Button": -3})", false, 0},
        {R"({"Action": "sideways", "Button": "x1"})", false, 0},
        {R"({"Button": 1.5})", false, 0},
        {"null", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string element = c.element;
        // Elements 2 and 3, the x and y elements of bullet 0, get the same text, so left matches
        // up and x matches y.
        WriteBytes(files_.GunFile(2), "{\"Events\": [null, null, " + element + ", " + element + "]}");
        const RecoilBullet read = files_.Bullet(2, 0);
        EXPECT_EQ(read.left, c.towards);
        EXPECT_EQ(read.up, c.towards);
        EXPECT_EQ(read.x, c.number);
        EXPECT_EQ(read.y, c.number);
        // Saving it back writes the lower-case direction.
        ASSERT_EQ(files_.SetBullet(2, 0, read), RecoilFileOutcome::kDone);
        // The direction is written back in lower case, true as down and false as up, so an unknown
        // Action becomes up.
        EXPECT_EQ(files_.Events(2)[2]["Action"], c.towards ? "down" : "up");
    }
}

TEST_F(RecoilFilesTest, RefusedChangesLeaveTheFileAsItWas) {
    const std::string original = R"({"Events": []})";
    WriteBytes(files_.GunFile(0), original);
    struct Case {
        int gun;
        int bullet;
        RecoilBullet value;
        RecoilFileOutcome outcome;
    };
    // Guns run from 0 to 3 and bullets from 0 to 29, and the indices just outside those ranges
    // give kNoSuchGun. An x above 255, a negative y or a delay above 65535 gives kOutOfRange.
    const std::vector<Case> cases = {
        {-1, 0, {}, RecoilFileOutcome::kNoSuchGun},
        {4, 0, {}, RecoilFileOutcome::kNoSuchGun},
        {0, 30, {}, RecoilFileOutcome::kNoSuchGun},
        {0, -1, {}, RecoilFileOutcome::kNoSuchGun},
        {0, 0, {false, 256, false, 0, 0}, RecoilFileOutcome::kOutOfRange},
        {0, 0, {false, 0, false, -1, 0}, RecoilFileOutcome::kOutOfRange},
        {0, 0, {false, 0, false, 0, 65536}, RecoilFileOutcome::kOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gun << "/" << c.bullet);
        EXPECT_EQ(files_.SetBullet(c.gun, c.bullet, c.value), c.outcome);
        EXPECT_EQ(ReadBytes(files_.GunFile(0)), original);
    }
    // Reset, Import and Export refuse a bad gun index too.
    EXPECT_EQ(files_.Reset(4), RecoilFileOutcome::kNoSuchGun);
    EXPECT_EQ(files_.Import(-1, files_.FactoryFile(0)), RecoilFileOutcome::kNoSuchGun);
    EXPECT_EQ(files_.Export(7, root_.Path() / "out.shoot"), RecoilFileOutcome::kNoSuchGun);
}

TEST_F(RecoilFilesTest, ResetReplacesOnlyThatGunFromItsFactoryCopy) {
    // Setting bullet 0 on each gun creates each file with just six events.
    for (int gun = 0; gun < kRecoilGuns; ++gun) ASSERT_EQ(files_.SetBullet(gun, 0, {}), RecoilFileOutcome::kDone);
    const std::string gunZero = ReadBytes(files_.GunFile(0));

    ASSERT_EQ(files_.Reset(2), RecoilFileOutcome::kDone);
    // Reset copies the factory file byte for byte, and the other guns keep their own files.
    EXPECT_EQ(ReadBytes(files_.GunFile(2)), ReadBytes(files_.FactoryFile(2)));
    EXPECT_EQ(ReadBytes(files_.GunFile(0)), gunZero);
    EXPECT_EQ(files_.Events(3).size(), 6u);

    // Without a factory copy the gun's file stays as it is.
    RecoilFiles noFactory(data_, root_.Path() / "nowhere");
    // With no factory copy to read, Reset reports kUnreadable and leaves gun 0's file as it was.
    EXPECT_EQ(noFactory.Reset(0), RecoilFileOutcome::kUnreadable);
    EXPECT_EQ(ReadBytes(files_.GunFile(0)), gunZero);
}

TEST_F(RecoilFilesTest, ImportTakesOnlyARecoilFileAndCopiesItUnchanged) {
    const fs::path offered = root_.Path() / "offered";
    fs::create_directories(offered);
    // Writes a file into the offered folder and returns its path.
    const auto file = [&](const std::string& name, const std::string& bytes) {
        WriteBytes(offered / name, bytes);
        return offered / name;
    };
    const fs::path hugeFile = offered / "huge.shoot";
    {
        std::ofstream huge(hugeFile, std::ios::binary);
        // The padding alone is kMaxRecoilFileBytes long, so with the JSON around it the file is
        // over the limit.
        huge << R"({"Events": [], "Padding": ")" << std::string(kMaxRecoilFileBytes, ' ') << "\"}";
    }
    // One null plus kMaxRecoilEvents more makes the array one element longer than the limit.
    std::string manyEvents = R"({"Events": [null)";
    for (int i = 0; i < kMaxRecoilEvents; ++i) manyEvents += ",null";
    manyEvents += "]}";

    struct Case {
        const char* name;
        fs::path source;
        RecoilFileOutcome outcome;
    };
    // Import is stricter than reading a bullet: a Button of letters, a negative Delay or a Type
    // that is not a number refuses the whole file, where reading would turn such a value into 0.
    const std::vector<Case> cases = {
        {"a folder", offered, RecoilFileOutcome::kNotARegularFile},
        {"a device", "/dev/null", RecoilFileOutcome::kNotARegularFile},
        {"missing", offered / "missing.shoot", RecoilFileOutcome::kUnreadable},
        {"too large", hugeFile, RecoilFileOutcome::kTooLarge},
        {"not JSON", file("text.shoot", "bullets!"), RecoilFileOutcome::kNotARecoilFile},
        {"an array", file("array.shoot", "[]"), RecoilFileOutcome::kNotARecoilFile},
        {"no Events", file("none.shoot", R"({"Guns": []})"), RecoilFileOutcome::kNotARecoilFile},
        {"Events an object", file("object.shoot", R"({"Events": {}})"), RecoilFileOutcome::kNotARecoilFile},
        {"an element a number", file("number.shoot", R"({"Events": [1]})"), RecoilFileOutcome::kNotARecoilFile},
        {"a Button of letters", file("letters.shoot", R"({"Events": [{"Button": "ab"}]})"),
         RecoilFileOutcome::kNotARecoilFile},
        {"a negative Delay", file("negative.shoot", R"({"Events": [{"Delay": -1}]})"),
         RecoilFileOutcome::kNotARecoilFile},
        {"a Type of the wrong type", file("type.shoot", R"({"Events": [{"Type": [4]}]})"),
         RecoilFileOutcome::kNotARecoilFile},
        {"more events than the mouse can take", file("many.shoot", manyEvents), RecoilFileOutcome::kNotARecoilFile},
    };
    const std::string before = R"({"Events": [], "Before": 1})";
    WriteBytes(files_.GunFile(1), before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files_.Import(1, c.source), c.outcome);
        EXPECT_EQ(ReadBytes(files_.GunFile(1)), before);
    }

    // A good file, reached through a link, with digit strings and nulls.
    const std::string good = R"({"Events": [null, {"Action": "down", "Button": "3", "Delay": "20", "Type": 4}],
                                 "Extra": {"kept": true}})";
    const fs::path link = offered / "link.shoot";
    fs::create_symlink(file("good.shoot", good), link);
    // The source is reached through a symbolic link.
    ASSERT_EQ(files_.Import(1, link), RecoilFileOutcome::kDone);
    // The copy keeps the file's bytes exactly, including its line break and spacing, rather than
    // rewriting the JSON.
    EXPECT_EQ(ReadBytes(files_.GunFile(1)), good);
    // The link itself is left in place.
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(RecoilFilesTest, ExportCopiesTheFileButNeverOverASpecialFile) {
    // Resetting gun 0 gives it a file to export.
    ASSERT_EQ(files_.Reset(0), RecoilFileOutcome::kDone);
    const std::string pattern = ReadBytes(files_.GunFile(0));

    const fs::path fifo = root_.Path() / "pipe.shoot";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A fifo as the destination is refused, and it is still a fifo afterwards.
    EXPECT_EQ(files_.Export(0, fifo), RecoilFileOutcome::kNotARegularFile);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(files_.Export(0, root_.Path()), RecoilFileOutcome::kNotARegularFile);
    // Gun 1 has no file in this test, so there is nothing to copy and no destination file is
    // created.
    EXPECT_EQ(files_.Export(1, root_.Path() / "gun1.shoot"), RecoilFileOutcome::kUnreadable);
    EXPECT_FALSE(fs::exists(root_.Path() / "gun1.shoot"));
    // A destination whose folder does not exist gives kNotWritten.
    EXPECT_EQ(files_.Export(0, root_.Path() / "nowhere" / "gun0.shoot"), RecoilFileOutcome::kNotWritten);

    const fs::path existing = root_.Path() / "existing.shoot";
    WriteBytes(existing, "old");
    // An existing regular file is overwritten with the pattern's bytes.
    ASSERT_EQ(files_.Export(0, existing), RecoilFileOutcome::kDone);
    EXPECT_EQ(ReadBytes(existing), pattern);
}

}  // namespace
}  // namespace ivra
