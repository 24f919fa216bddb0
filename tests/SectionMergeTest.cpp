// A device section saved by this process merged with the one another
// process wrote meanwhile: what this process changed wins, every other part
// keeps the file's newer value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/JsonHelpers.h"
#include "models/profile/SectionMerge.h"

namespace ivra {
namespace {

// Records a test failure naming the text when it does not parse, but still returns the value so
// the case goes on.
Json::Value Json(const std::string& text) {
    bool ok = false;
    Json::Value value = ParseJson(text, &ok);
    EXPECT_TRUE(ok) << text;
    return value;
}

// saved is the section as read earlier, mine is this process's save, and onDisk is the file's
// current content. A changed object member such as LightInfo is one part. KeyList merges element
// by element while its length is unchanged. In the third case, Light changed here, so the whole
// LightInfo is ours and the file's Red 99 is lost, while SystemStages, untouched here, keeps the
// file's Repeat 30. In the fourth, the list grew on disk, so the file's list and its new member
// stay.
TEST(SectionMergeTest, ChangedPartsAreOursTheOthersTheFiles) {
    const std::string saved =
        R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [1, 2, 3], "SystemStages": {"Repeat": 20}})";
    struct Case {
        const char* what;
        std::string mine;
        std::string onDisk;
        std::string merged;
    };
    const std::vector<Case> cases = {
        {"a light changed there, a key here",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [1, 9, 3], "SystemStages": {"Repeat": 20}})",
         R"({"LightInfo": {"Light": 4, "Red": 255}, "KeyList": [1, 2, 3], "SystemStages": {"Repeat": 20}})",
         R"({"LightInfo": {"Light": 4, "Red": 255}, "KeyList": [1, 9, 3], "SystemStages": {"Repeat": 20}})"},
        {"different keys changed on each side",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [7, 2, 3], "SystemStages": {"Repeat": 20}})",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [1, 2, 8], "SystemStages": {"Repeat": 20}})",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [7, 2, 8], "SystemStages": {"Repeat": 20}})"},
        {"the same part changed on both sides: the light record is one part",
         R"({"LightInfo": {"Light": 2, "Red": 0}, "KeyList": [1, 2, 3], "SystemStages": {"Repeat": 20}})",
         R"({"LightInfo": {"Light": 1, "Red": 99}, "KeyList": [1, 2, 3], "SystemStages": {"Repeat": 30}})",
         R"({"LightInfo": {"Light": 2, "Red": 0}, "KeyList": [1, 2, 3], "SystemStages": {"Repeat": 30}})"},
        {"a member only the file has, and a list whose length changed there",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [1, 2, 3], "SystemStages": {"Repeat": 25}})",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [1, 2, 3, 4], "SystemStages": {"Repeat": 20}, "New": 1})",
         R"({"LightInfo": {"Light": 1, "Red": 0}, "KeyList": [1, 2, 3, 4], "SystemStages": {"Repeat": 25}, "New": 1})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeSectionParts(Json(saved), Json(c.mine), Json(c.onDisk)), Json(c.merged)) << c.what;
    }
    // Without a section read before (or a file section that is not an object) the save is ours whole.
    EXPECT_EQ(MergeSectionParts(Json::Value(), Json(saved), Json("{}")), Json(saved));
    // An array on disk is not an object, so mine wins whole even when it is empty.
    EXPECT_EQ(MergeSectionParts(Json(saved), Json("{}"), Json("[]")), Json("{}"));
}

}  // namespace
}  // namespace ivra
