/*
 * Tests LoadDeviceCatalogue, which builds the device catalogue from two places. One is a shipped
 * catalogue file in the program folder's DefaultData; when that file is absent or refused,
 * built-in rows are used. The other is an optional user file in the settings folder, whose rows
 * are appended after the shipped ones. Each test gets a fixture folder holding "program" and
 * "config" trees, and shipped_ holds the source tree's shipped JSON so tests can write altered
 * copies. The tests cover appending and pairing user rows, older spellings, errors named by row
 * and field, table size limits, repeated rows, and one end-to-end ivractl run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/JsonHelpers.h"
#include "discovery/CatalogueFile.h"

namespace ivra {
namespace {

namespace fs = std::filesystem;

// Every field of every row, so a changed or dropped value shows.
void ExpectSameRows(const DeviceCatalogue& a, const DeviceCatalogue& b) {
    // std::tie builds tuples of references, so a single == compares every field of a row at once.
    // A field left out of these lists would go unchecked.
    auto slot = [](const DeviceSlot& s) {
        return std::tie(s.vendorId, s.productId, s.interfaceNumber, s.collectionNumber, s.kind, s.role, s.connected,
                        s.usagePage, s.usage, s.hasPartner, s.partnerIndex, s.path, s.name);
    };
    auto option = [](const DeviceOptionRow& o) {
        return std::tie(o.optionXml, o.tabGroupName, o.powerSwitchName, o.kindName, o.modelIndex, o.vendorId,
                        o.productId, o.kind, o.variant);
    };
    auto page = [](const DevicePageRow& p) {
        return std::tie(p.ledCount, p.keyCount, p.batteryPowered, p.indicatorLed, p.pageXml, p.lightControlName);
    };
    auto update = [](const UpdateItemRow& u) {
        return std::tie(u.versionFormat, u.appKeyNumber, u.currentVersion, u.brand, u.modelCode, u.productName,
                        u.displayName, u.versionLabel);
    };
    // The sizes are asserted before the loops, so the indexing below never reads past the shorter
    // catalogue.
    ASSERT_EQ(a.Slots().size(), b.Slots().size());
    for (size_t i = 0; i < a.Slots().size(); ++i) EXPECT_TRUE(slot(a.Slots()[i]) == slot(b.Slots()[i])) << i;
    ASSERT_EQ(a.Options().size(), b.Options().size());
    for (size_t i = 0; i < a.Options().size(); ++i) {
        EXPECT_TRUE(option(a.Options()[i]) == option(b.Options()[i])) << i;
    }
    ASSERT_EQ(a.Pages().size(), b.Pages().size());
    for (size_t i = 0; i < a.Pages().size(); ++i) EXPECT_TRUE(page(a.Pages()[i]) == page(b.Pages()[i])) << i;
    ASSERT_EQ(a.UpdateItems().size(), b.UpdateItems().size());
    for (size_t i = 0; i < a.UpdateItems().size(); ++i) {
        EXPECT_TRUE(update(a.UpdateItems()[i]) == update(b.UpdateItems()[i])) << i;
    }
}

class CatalogueFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests never share or clobber each other's
        // files.
        root_ = fs::temp_directory_path() /
                ("ivra-catalogue-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears leftovers of an earlier, aborted run before the folders are recreated.
        fs::remove_all(root_);
        fs::create_directories(Program() / "DefaultData");
        fs::create_directories(Config());
        // The real shipped file from the source tree. Tests copy and alter it instead of editing
        // the original.
        shipped_ = ReadJson(fs::path(IVRA_SOURCE_DIR) / "DefaultData" / kCatalogueFileName);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Program() const { return root_ / "program"; }
    fs::path Config() const { return root_ / "config"; }
    // Asserting here stops the test when the write fails, since a helper returning void may use
    // ASSERT.
    void Write(const fs::path& file, const std::string& text) { ASSERT_TRUE(WriteFileAtomically(file, text).ok); }

    fs::path root_;
    Json::Value shipped_;
};

// A second keyboard product, by cable only: its two collections and its
// option row with its own page.
const char* const kUserKeyboard = R"({
  "slots": [
    {"vendorId": "0x320F", "productId": "0x5070", "interface": 1, "collection": 4, "kind": "keyboard",
     "role": "command", "usagePage": "0xFF1C", "usage": "0x0092"},
    {"vendorId": "0x320F", "productId": "0x5070", "interface": 1, "collection": 3, "kind": "keyboard",
     "role": "event", "usagePage": "0x000C", "usage": "0x0001"}
  ],
  "options": [
    {"kindName": "keyboard", "kind": "keyboard", "vendorId": "0x320F", "productId": "0x5070", "variant": 0,
     "modelIndex": 0, "optionXml": "XML\\CustomControlXML\\DeviceOption.xml", "tabGroup": "tab_header_device",
     "powerSwitch": "device_power_switch",
     "page": {"ledCount": 126, "keyCount": 126, "batteryPowered": 0, "indicatorLed": -1,
              "pageXml": "XML\\DeviceXml\\keyboarddevice.xml", "lightControl": "norvo_light"}}
  ]
})";

TEST_F(CatalogueFileTest, ShippedFileHoldsTheBuiltInRowsAndUserRowsFollow) {
    // Empty config path: only the shipped file from the source tree is read, and it must yield
    // exactly the built-in rows.
    const CatalogueLoad shipped = LoadDeviceCatalogue(IVRA_SOURCE_DIR, {});
    EXPECT_TRUE(shipped.errors.empty()) << shipped.errors.front();
    EXPECT_EQ(shipped.shipped, CatalogueSource::kShippedFile);
    ExpectSameRows(shipped.catalogue, DeviceCatalogue::Shipped());

    // Without a file the built-in rows serve.
    const CatalogueLoad none = LoadDeviceCatalogue(Program(), Config());
    EXPECT_TRUE(none.errors.empty());
    EXPECT_EQ(none.shipped, CatalogueSource::kBuiltIn);
    ExpectSameRows(none.catalogue, DeviceCatalogue::Shipped());

    Write(Config() / kCatalogueFileName, kUserKeyboard);
    const CatalogueLoad user = LoadDeviceCatalogue(IVRA_SOURCE_DIR, Config());
    ASSERT_TRUE(user.errors.empty()) << user.errors.front();
    const DeviceCatalogue& c = user.catalogue;
    // The shipped data has 4 slot rows and 5 option rows, so the user's two slots land at 4 and 5
    // and its option at 5.
    EXPECT_EQ(user.firstUserSlot, 4u);
    EXPECT_EQ(user.firstUserOption, 5u);
    ASSERT_EQ(c.Slots().size(), 6u);
    // The user's event collection (collection 3, interface 1) is the second user slot, so it is
    // global row 5.
    EXPECT_EQ(c.FindSlotRowByUsage(0x320F, 0x5070, 3, 1, 0x000C, 0x0001), 5);
    const int option = c.FindOptionRow(0x320F, 0x5070, kind::kKeyboard, 0);
    EXPECT_EQ(option, 5);
    // Option row 5 maps to slot 4, the user's command slot and the first row of the user file, and
    // slot 4 maps back to option 5.
    EXPECT_EQ(c.FindSlotForOption(option), 4);
    EXPECT_EQ(c.OptionRowForSlot(4), 5);
    EXPECT_EQ(c.Pages()[5].pageXml, "XML\\DeviceXml\\keyboarddevice.xml");
    EXPECT_EQ(c.UpdateItems().size(), DeviceCatalogue::Shipped().UpdateItems().size());
    // The shipped rows keep their places.
    EXPECT_EQ(c.FindOptionRow(0x320F, 0x506A, kind::kKeyboard, 0), 1);
    EXPECT_EQ(c.Slots()[0].partnerIndex, 2);
}

// Older files spell kinds differently and pair rows by index: they read
// as the same rows (without names).
TEST_F(CatalogueFileTest, OlderSpellingsAndPartnerRowsReadAsTheSameRows) {
    // Turns the shipped file into the older form. Kinds get their former spellings, and each
    // "partner" name becomes a "partnerRow" index.
    Json::Value older = shipped_;
    const std::pair<const char*, const char*> spellings[] = {{"MousePad", "mousePad"}, {"HD", "headset"}};
    for (Json::Value& option : older["options"]) {
        for (const auto& [now, before] : spellings) {
            if (option["kind"].asString() == now) option["kind"] = before;
        }
    }
    // For each slot, finds the index of the row whose "name" equals its "partner". Rows without a
    // partner get no partnerRow.
    for (Json::Value& slot : older["slots"]) {
        for (Json::ArrayIndex i = 0; i < older["slots"].size(); ++i) {
            if (older["slots"][i]["name"] == slot["partner"]) slot["partnerRow"] = static_cast<int>(i);
        }
    }
    // Names are removed only after every partner has been resolved, because the lookup above still
    // needs them.
    for (Json::Value& slot : older["slots"]) {
        slot.removeMember("partner");
        slot.removeMember("name");
    }
    Write(Program() / "DefaultData" / kCatalogueFileName, StyledJson(older));
    const CatalogueLoad load = LoadDeviceCatalogue(Program(), {});
    ASSERT_TRUE(load.errors.empty()) << load.errors.front();
    EXPECT_EQ(load.shipped, CatalogueSource::kShippedFile);
    // The older form carries no names, so the expected rows are the shipped ones with names
    // cleared.
    std::vector<DeviceSlot> unnamed = DeviceCatalogue::Shipped().Slots();
    for (DeviceSlot& slot : unnamed) slot.name.clear();
    const DeviceCatalogue& shipped = DeviceCatalogue::Shipped();
    ExpectSameRows(load.catalogue, DeviceCatalogue(unnamed, shipped.Options(), shipped.Pages(), shipped.UpdateItems()));

    // Every older kind spelling gives the code of today's.
    const std::pair<const char*, const char*> kinds[] = {{"MousePad", "mousePad"},
                                                         {"MousePad", "pad"},
                                                         {"HD", "headset"},
                                                         {"keyboard-receiver", "keyboardReceiver"},
                                                         {"mouse-receiver", "mouseReceiver"}};
    // For each pair, the user file is loaded twice, once with today's kind spelling and once with
    // the older one, and the two resulting kind codes are compared. The check against 0 means the
    // codes must not be 0, not merely equal to each other.
    for (const auto& [now, before] : kinds) {
        SCOPED_TRACE(before);
        uint16_t codes[2] = {};
        for (int spelling = 0; spelling < 2; ++spelling) {
            Json::Value user = ParseJson(kUserKeyboard);
            user["slots"][0]["kind"] = spelling == 0 ? now : before;
            Write(Config() / kCatalogueFileName, StyledJson(user));
            const CatalogueLoad withUser = LoadDeviceCatalogue(IVRA_SOURCE_DIR, Config());
            ASSERT_TRUE(withUser.errors.empty()) << withUser.errors.front();
            codes[spelling] = withUser.catalogue.Slots()[withUser.firstUserSlot].kind;
        }
        EXPECT_EQ(codes[0], codes[1]);
        EXPECT_NE(codes[0], 0);
    }
}

// A user's receiver rows name the shipped cable rows they pair with; the
// receiver row then takes the cable row's page.
TEST_F(CatalogueFileTest, UserRowsPairWithShippedRowsByName) {
    Json::Value user = ParseJson(kUserKeyboard);
    user.removeMember("options");
    // Every user slot becomes a receiver, and the user file has no option rows of its own.
    for (Json::Value& slot : user["slots"]) slot["kind"] = "keyboard-receiver";
    user["slots"][0]["name"] = "receiver-commands";
    // Names a shipped slot row. That is shipped row 0, so the user row's partnerIndex becomes 0.
    user["slots"][0]["partner"] = "keyboard-commands";
    // Names the user's own row 0, which sits at global index 4 once appended, hence partnerIndex 4
    // for slot 5.
    user["slots"][1]["partner"] = "receiver-commands";  // and a row of its own file
    Write(Config() / kCatalogueFileName, StyledJson(user));
    const CatalogueLoad load = LoadDeviceCatalogue(IVRA_SOURCE_DIR, Config());
    ASSERT_TRUE(load.errors.empty()) << load.errors.front();
    const DeviceCatalogue& c = load.catalogue;
    ASSERT_EQ(c.Slots().size(), 6u);
    EXPECT_EQ(c.Slots()[4].name, "receiver-commands");
    EXPECT_EQ(c.Slots()[4].hasPartner, 1);
    EXPECT_EQ(c.Slots()[4].partnerIndex, 0);
    EXPECT_EQ(c.Slots()[5].partnerIndex, 4);
    // Slot 4 has no option row of its own; through its partner, shipped slot 0, it gets shipped
    // option row 1.
    EXPECT_EQ(c.OptionRowForSlot(4), 1);
}

TEST_F(CatalogueFileTest, UnusableFileIsNamedByRowAndFieldAndTheOtherRowsServe) {
    // user selects which file is broken. For user cases a valid shipped file is written alongside,
    // so the shipped rows still come from the file. For the others the shipped file itself is
    // broken, and the built-in rows must serve.
    struct Case {
        const char* name;
        bool user;
        const char* table;  // row to break, or nullptr to write `text` as is
        int row;
        const char* field;
        Json::Value value;  // null: the field is removed
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"broken JSON", false, nullptr, 0, nullptr, {}, "{\"slots\": [", "catalogue.json: "},
        {"no slots", false, nullptr, 0, nullptr, {}, "{\"options\": []}", "\"slots\": missing or not an array"},
        {"missing field", false, "slots", 1, "usagePage", {}, nullptr, "slots row 1, field \"usagePage\": missing"},
        {"wrong type", false, "options", 3, "kindName", 5, nullptr, "options row 3, field \"kindName\": not a string"},
        {"number text", false, "slots", 2, "interface", "one", nullptr,
         "slots row 2, field \"interface\": not a number"},
        {"id out of range", false, "options", 2, "productId", "0x10000", nullptr,
         "options row 2, field \"productId\": out of range"},
        {"hex without digits", false, "slots", 1, "usage", "0x", nullptr, "slots row 1, field \"usage\": not a number"},
        {"negative id", false, "slots", 0, "vendorId", -1, nullptr, "slots row 0, field \"vendorId\": out of range"},
        {"partner out of range", true, "slots", 1, "partnerRow", 2, nullptr,
         "slots row 1, field \"partnerRow\": out of range"},
        {"partner names no row", false, "slots", 3, "partner", "keyboard-event", nullptr,
         "slots row 3, field \"partner\": no slot row is named \"keyboard-event\""},
        {"partner names itself", false, "slots", 3, "partner", "keyboard_7210-events", nullptr,
         "slots row 3, field \"partner\": the row names itself"},
        {"partner and partnerRow", false, "slots", 1, "partnerRow", 3, nullptr,
         "slots row 1, field \"partnerRow\": give either \"partner\" or \"partnerRow\", not both"},
        {"repeated name", false, "slots", 2, "name", "keyboard-events", nullptr,
         "slots row 2, field \"name\": \"keyboard-events\" is already the name of another slot row"},
        {"user repeats a shipped name", true, "slots", 0, "name", "keyboard-commands", nullptr,
         "slots row 0, field \"name\": \"keyboard-commands\" is already the name of another slot row"},
        {"user partner names no row", true, "slots", 0, "partner", "mouse-commands", nullptr,
         "slots row 0, field \"partner\": no slot row is named \"mouse-commands\""},
        {"unknown kind", false, "slots", 0, "kind", "toaster", nullptr,
         "slots row 0, field \"kind\": unknown name \"toaster\""},
        {"page field", false, "page", 4, "ledCount", "many", nullptr,
         "options row 4, page, field \"ledCount\": not a number"},
        {"update field", false, "updateItems", 1, "brand", {}, nullptr, "updateItems row 1, field \"brand\": missing"},
        {"capabilities", true, "options", 0, "capabilities", "all", nullptr,
         "options row 0, field \"capabilities\": not an object"},
        {"user row", true, "slots", 1, "role", "listener", nullptr,
         "slots row 1, field \"role\": unknown name \"listener\""},
        // Counts the page and the devices cannot have.
        {"key count", true, "page", 0, "keyCount", 2147483647, nullptr,
         "options row 0, page, field \"keyCount\": out of range"},
        {"LED count", true, "page", 0, "ledCount", 127, nullptr,
         "options row 0, page, field \"ledCount\": out of range"},
        {"indicator LED", true, "page", 0, "indicatorLed", 126, nullptr,
         "options row 0, page, field \"indicatorLed\": out of range"},
        {"shipped key count", false, "page", 1, "keyCount", "0x7FFFFFFF", nullptr,
         "options row 1, page, field \"keyCount\": out of range"},
        // Anything after the value.
        {"trailing text", true, nullptr, 0, nullptr, {}, "{\"slots\": []} x", "Extra non-whitespace"},
        {"trailing comment", true, nullptr, 0, nullptr, {}, "{\"slots\": []}\n// more rows\n", "catalogue.json: "},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Both files are removed so that one case's file cannot affect the next case.
        fs::remove(Program() / "DefaultData" / kCatalogueFileName);
        fs::remove(Config() / kCatalogueFileName);
        std::string text = t.text != nullptr ? t.text : "";
        if (t.table != nullptr) {
            Json::Value root = t.user ? ParseJson(kUserKeyboard) : shipped_;
            // "page" is no top-level table: it is the object inside an options row, so such cases
            // address root["options"][row]["page"].
            const bool page = std::string(t.table) == "page";
            Json::Value& row = page ? root["options"][t.row]["page"] : root[t.table][t.row];
            // A non-const Json::Value operator[] creates missing entries, so this check keeps a
            // case from quietly editing a row that does not exist.
            ASSERT_TRUE(row.isObject());
            if (t.value.isNull()) {
                row.removeMember(t.field);
            } else {
                row[t.field] = t.value;
            }
            text = StyledJson(root);
        }
        if (t.user) {
            Write(Program() / "DefaultData" / kCatalogueFileName, StyledJson(shipped_));
            Write(Config() / kCatalogueFileName, text);
        } else {
            Write(Program() / "DefaultData" / kCatalogueFileName, text);
        }
        const CatalogueLoad load = LoadDeviceCatalogue(Program(), Config());
        // Each case must yield exactly one error. The user rows are then dropped whole, so the
        // catalogue equals the built-in rows in every case.
        ASSERT_EQ(load.errors.size(), 1u);
        EXPECT_NE(load.errors[0].find(t.expected), std::string::npos) << load.errors[0];
        // Only a broken shipped file drops to the built-in source. A broken user file still leaves
        // the shipped file in use.
        EXPECT_EQ(load.shipped, t.user ? CatalogueSource::kShippedFile : CatalogueSource::kBuiltIn);
        ExpectSameRows(load.catalogue, DeviceCatalogue::Shipped());
    }
}

// Tables beyond their limits are refused whole, however valid each row:
// every option row would build a page.
TEST_F(CatalogueFileTest, TablesLongerThanTheirLimitsAreRefused) {
    // Each case builds a table of the given length from copies of one valid row. The table must be
    // refused whole, with one error, leaving the built-in rows.
    const Json::Value user = ParseJson(kUserKeyboard);
    struct Case {
        const char* table;
        size_t rows;
        const char* expected;
    };
    // 10,000 rows do not even fit into the file's size limit (1 MiB).
    for (const Case& t : {Case{"options", 10000, "catalogue.json: larger than the size limit"},
                          Case{"options", 17, "\"options\": 17 rows, at most 16 are allowed"},
                          Case{"slots", 65, "\"slots\": 65 rows, at most 64 are allowed"}}) {
        SCOPED_TRACE(t.expected);
        Json::Value root = user;
        Json::Value& table = root[t.table];
        // The row is copied before clear(), because clear() empties the table it came from.
        const Json::Value row = table[0];
        table.clear();
        for (size_t i = 0; i < t.rows; ++i) {
            Json::Value copy = row;
            copy["productId"] = static_cast<int>(i);  // every row a device of its own
            table.append(copy);
        }
        Write(Config() / kCatalogueFileName, StyledJson(root));
        const CatalogueLoad load = LoadDeviceCatalogue(IVRA_SOURCE_DIR, Config());
        ASSERT_EQ(load.errors.size(), 1u);
        EXPECT_NE(load.errors[0].find(t.expected), std::string::npos) << load.errors[0];
        ExpectSameRows(load.catalogue, DeviceCatalogue::Shipped());
    }
    // At the limit the rows serve.
    Json::Value root = user;
    // The user file already has one option row, so starting at 1 makes exactly
    // kMaxCatalogueOptionRows rows. Product ids 0x6001 and up differ from each other and from
    // 0x5070, so no row repeats another.
    for (int i = 1; i < static_cast<int>(kMaxCatalogueOptionRows); ++i) {
        Json::Value copy = root["options"][0];
        copy["productId"] = 0x6000 + i;
        root["options"].append(copy);
    }
    Write(Config() / kCatalogueFileName, StyledJson(root));
    const CatalogueLoad load = LoadDeviceCatalogue(IVRA_SOURCE_DIR, Config());
    EXPECT_TRUE(load.errors.empty()) << load.errors.front();
    // 5 shipped option rows plus the user's full allowance, with no error.
    EXPECT_EQ(load.catalogue.Options().size(), 5u + kMaxCatalogueOptionRows);
}

// A user row that repeats an earlier one is named; the earlier row serves,
// and a repeated option row builds no second page.
TEST_F(CatalogueFileTest, RepeatedUserRowsAreNamedAndTheFirstServes) {
    Json::Value root = ParseJson(kUserKeyboard);
    // The repeated slot row's name is removed, so the load reports a repeat instead of refusing
    // the whole file.
    root["slots"].append(shipped_["slots"][0]);  // user slots row 2: the shipped row 0
    root["slots"][2].removeMember("name");       // (a repeated name alone refuses the file)
    // Row 3 repeats row 1 of the same file, which is reported differently from a repeat of a
    // shipped row.
    root["slots"].append(root["slots"][1]);      // user slots row 3: its own row 1
    // Same device key as the shipped keyboard option but a different page, to show which page
    // wins.
    Json::Value copy = shipped_["options"][1];   // the shipped keyboard, with another page
    copy["page"]["pageXml"] = "elsewhere.xml";
    root["options"].append(copy);
    Write(Config() / kCatalogueFileName, StyledJson(root));
    const CatalogueLoad load = LoadDeviceCatalogue(IVRA_SOURCE_DIR, Config());
    const std::string file = (Config() / kCatalogueFileName).string();
    // Repeats are reported as errors but do not refuse the file, and the order of the messages
    // follows the rows.
    ASSERT_EQ(load.errors.size(), 3u);
    EXPECT_EQ(load.errors[0], file + ": slots row 2 repeats the shipped slots row 0, which is used");
    EXPECT_EQ(load.errors[1], file + ": slots row 3 repeats slots row 1 of this file, which is used");
    EXPECT_EQ(load.errors[2],
              file + ": options row 1 repeats the shipped options row 1, which is used; it is left out");
    const DeviceCatalogue& c = load.catalogue;
    // Repeated slot rows are still appended (4 shipped plus 4 user), but lookups find the earlier
    // row first.
    EXPECT_EQ(c.Slots().size(), 8u);
    EXPECT_EQ(c.FindSlotRowByUsage(0x320F, 0x506A, 4, 1, 0xFF1C, 0x0092), 0);
    EXPECT_EQ(c.FindSlotRowByUsage(0x320F, 0x5070, 3, 1, 0x000C, 0x0001), 5);
    // The repeated option row is left out, so there are 5 shipped rows plus 1 user row, each with
    // one page, and page 1 keeps the shipped XML.
    ASSERT_EQ(c.Options().size(), 6u);
    ASSERT_EQ(c.Pages().size(), 6u);
    EXPECT_EQ(c.Pages()[1].pageXml, "XML\\DeviceXml\\keyboarddevice.xml");
    EXPECT_EQ(c.FindOptionRow(0x320F, 0x5070, kind::kKeyboard, 0), 5);
}

// A keyboard with a product id only the user's catalogue names is served
// once that file is in the settings folder, and only then.
TEST_F(CatalogueFileTest, UserRowsServeASecondKeyboardProduct) {
    // Runs the ivractl program against a simulated keyboard with product id 0x5070. The shipped
    // rows come from IVRA_HOME and the user file from XDG_CONFIG_HOME, both under root_.
    sim::TemporaryFolder data;
    const fs::path keyboard = root_ / "kb5070.json";
    Write(keyboard, R"({"productId": 20592})");  // 0x5070
    const std::string args =
        "--simulate 'keyboard:" + keyboard.string() + "' --data-dir '" + data.Path().string() + "' device sync";
    const std::string env = "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" + root_.string() + "'";
    fs::create_directories(root_ / "Ivra Wireless Manager 1.0");
    const fs::path userFile = root_ / "Ivra Wireless Manager 1.0" / kCatalogueFileName;

    // No user file exists yet, so the product is unknown and the run must fail.
    const testing::CommandRun unknown = testing::RunIvractl(args, root_, env);
    EXPECT_NE(unknown.status, 0) << unknown.out << unknown.err;

    Write(userFile, kUserKeyboard);
    const testing::CommandRun served = testing::RunIvractl(args, root_, env);
    EXPECT_EQ(served.status, 0) << served.out << served.err;
    // With the user file in place, the keyboard is served and its key count appears in the output,
    // with nothing on stderr.
    EXPECT_NE(served.out.find("keys: 108"), std::string::npos) << served.out;
    EXPECT_EQ(served.err, "");

    // A user row without productId must stop the run with the file, row and field named on stderr.
    Json::Value broken = ParseJson(kUserKeyboard);
    broken["options"][0].removeMember("productId");
    Write(userFile, StyledJson(broken));
    const testing::CommandRun refused = testing::RunIvractl(args, root_, env);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("catalogue.json: options row 0, field \"productId\": missing"), std::string::npos)
        << refused.err;

    // A page of 2^31 - 1 keys is refused at once (a run that does not end
    // is killed after 20 s: status 137).
    Json::Value huge = ParseJson(kUserKeyboard);
    huge["options"][0]["page"]["keyCount"] = 2147483647;
    Write(userFile, StyledJson(huge));
    // The timeout prefix kills a run that hangs, so status 1 rather than 137 shows the huge key
    // count was refused at load time.
    const testing::CommandRun bounded = testing::RunIvractl(args, root_, env + " timeout -s KILL 20");
    EXPECT_EQ(bounded.status, 1) << bounded.err;
    EXPECT_NE(bounded.err.find("catalogue.json: options row 0, page, field \"keyCount\": out of range"),
              std::string::npos)
        << bounded.err;
}

}  // namespace
}  // namespace ivra
